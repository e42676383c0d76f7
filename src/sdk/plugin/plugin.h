// What the host tool drives: the plug-in interface and the self-description records it reads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

// A forward declaration is enough, since Run only takes a shared pointer to it.
class PluginContext;

struct VersionType {
  int32_t major = 0;
  int32_t minor = 0;
  int32_t build = 0;
  std::string String() const;  // "%d.%d.%d"
};

struct Flag {
  std::string name;
  std::string description;
  bool hasValue = false;
};

struct Command {
  std::string namespaceName;
  std::string name;
  // When empty, FullNames returns the full name alone.
  std::string alias;
  std::string description;
  std::string usage;
  // An engaged but empty list differs from an absent one: it is written as [].
  std::optional<std::vector<Flag>> flags;  // absent: written as null

  std::string FullName() const;
  // The full name comes first, followed by the alias under the same namespace.
  std::vector<std::string> FullNames() const;
};

struct Namespace {
  std::string name;
  std::string description;
};

struct PluginMetadata {
  std::string name;
  VersionType version;
  VersionType minCliVersion;
  std::vector<Namespace> namespaces;
  std::vector<Command> commands;
};

class Plugin {
 public:
  // Virtual so that deleting an implementation through a Plugin pointer runs its own destructor.
  virtual ~Plugin() = default;
  virtual PluginMetadata GetMetadata() = 0;
  virtual void Run(std::shared_ptr<PluginContext> context, const std::vector<std::string>& args) = 0;
};

}  // namespace zt
