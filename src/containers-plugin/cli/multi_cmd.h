// The plug-in object the host drives: one per process. GetMetadata describes the commands of the
// command table; Run (dispatch.cpp) runs one command line: the one read when the process started,
// or, made without one, the arguments it is given.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "containers-plugin/cli/dispatch.h"
#include "sdk/plugin/plugin.h"

namespace zt {

class PluginContext;

class MultiCmd : public Plugin {
 public:
  MultiCmd() = default;
  explicit MultiCmd(CommandLine line) : line_(std::move(line)) {}
  PluginMetadata GetMetadata() override;
  void Run(std::shared_ptr<PluginContext> context, const std::vector<std::string>& args) override;

 private:
  std::optional<CommandLine> line_;
};

}  // namespace zt
