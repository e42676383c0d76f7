// The plug-in object the host drives: one per process. GetMetadata describes the commands of the
// command table; Run (dispatch.cpp) routes one command line to its handler.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/plugin/plugin.h"

namespace zt {

class PluginContext;

class MultiCmd : public Plugin {
 public:
  PluginMetadata GetMetadata() override;
  void Run(std::shared_ptr<PluginContext> context, const std::vector<std::string>& args) override;
};

}  // namespace zt
