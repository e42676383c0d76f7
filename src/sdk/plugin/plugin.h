// What the host tool drives: the plug-in interface and the self-description records it reads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class PluginContext;

struct VersionType {
  int32_t Major = 0;
  int32_t Minor = 0;
  int32_t Build = 0;
  std::string String() const;  // "%d.%d.%d"
};

struct Flag {
  std::string Name;
  std::string Description;
  bool HasValue = false;
};

struct Command {
  std::string Namespace;
  std::string Name;
  std::string Alias;
  std::string Description;
  std::string Usage;
  std::optional<std::vector<Flag>> Flags;  // absent: written as null

  std::string FullName() const;
  std::vector<std::string> FullNames() const;
};

struct Namespace {
  std::string Name;
  std::string Description;
};

struct PluginMetadata {
  std::string Name;
  VersionType Version;
  VersionType MinCliVersion;
  std::vector<Namespace> Namespaces;
  std::vector<Command> Commands;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual PluginMetadata GetMetadata() = 0;
  virtual void Run(std::shared_ptr<PluginContext> context, const std::vector<std::string>& args) = 0;
};

}  // namespace zt
