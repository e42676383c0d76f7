// The options of every command that takes any, each declared once: a struct of the values and the
// function that registers them on a FlagSet. The handler parses with the declaration
// (ParseOptions, flags.h); the command's row in command_table.cpp points at it, so help lists the
// options and the dispatcher knows them without running the handler. The declarations live in the
// command's own file in commands/. The commands whose only option is --format share
// FormatOptions (containers-plugin/output/json_output.h).
#pragma once

#include <stdexcept>
#include <string>

#include "containers-plugin/commands/group/group_create_options.h"
#include "containers-plugin/args/flags.h"
#include "containers-plugin/state/run_context.h"

namespace zt {

// The option values the dispatcher parsed for the run's command, whose row declares Values.
template <class Values>
Values OptionValues(const RunContext& run) {
  const auto* parsed = dynamic_cast<const DeclaredValues<Values>*>(run.options.get());
  if (parsed == nullptr) throw std::logic_error("the command's row declares other options");
  return parsed->values;
}

struct QuietOptions {
  bool quiet = false;
  std::string format;
};
void DeclareIPRequestOptions(FlagSet& flags, QuietOptions& values);

// A listing that also prints its records for scripts (--format json).
struct ListOptions {
  bool quiet = false;
  std::string format;
};
void DeclareGroupListOptions(FlagSet& flags, ListOptions& values);  // groups
void DeclareIPListOptions(FlagSet& flags, ListOptions& values);     // ips

struct ForceOptions {
  bool force = false;
};
void DeclareGroupRemoveOptions(FlagSet& flags, ForceOptions& values);
void DeclareProvisionOptions(FlagSet& flags, ForceOptions& values);  // reprovision, unprovision

void DeclareGroupCreateOptions(FlagSet& flags, CreateOptions& values);
void DeclareGroupUpdateOptions(FlagSet& flags, GroupUpdateOptions& values);

struct RouteOptions {
  std::string domain;
  std::string host;
};
void DeclareRouteOptions(FlagSet& flags, RouteOptions& values);  // route-map, route-unmap

struct VolumeListOptions {
  bool table = false;
  std::string format;
};
void DeclareVolumeListOptions(FlagSet& flags, VolumeListOptions& values);

struct InitOptions {
  std::string host;
  bool force = false;  // accepted for scripts that pass it; a new set is always generated
};
void DeclareInitOptions(FlagSet& flags, InitOptions& values);
// The init of the run's space with these options (Init's own; reprovision's init takes none).
void InitSpace(RunContext& run, const InitOptions& options);

struct DevInitOptions {
  std::string host;
};
void DeclareDevInitOptions(FlagSet& flags, DevInitOptions& values);

}  // namespace zt
