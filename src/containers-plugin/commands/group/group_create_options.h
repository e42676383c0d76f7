// The options of group-create and group-update (their handlers are in commands/group.cpp): the
// values as typed, their declarations, checks and normalisation, and the creation request's body.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "containers-plugin/args/flags.h"
#include "containers-plugin/commands/group/instance_counts.h"
#include "containers-plugin/state/run_context.h"
#include "base/error.h"

namespace zt {

class UI;

// The memory sizes (MB) a group may have. The first is also the memory per processor.
inline constexpr std::array<int, 9> kMemFlavors = {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};

// The options of group-update as typed.
struct GroupUpdateOptions {
  Instance counts;
  ArrayFlags env;
};
void DeclareGroupUpdateOptions(FlagSet& flags, GroupUpdateOptions& values);

// The options of group-create as typed.
struct CreateOptions {
  std::string name;
  std::string hostname;
  std::string domain;
  int memory = 256;
  ArrayFlags env;
  ArrayFlags envFiles;
  std::string publish;
  ArrayFlags volumes;
  std::string min = "1";
  std::string max;
  std::string desired = "2";
  bool autoRecovery = false;
  bool antiAffinity = false;
  bool publishAll = false;
  std::string bind;
  std::string format;
};
void DeclareGroupCreateOptions(FlagSet& flags, CreateOptions& values);

// The environment entries to send; null when no environment option was given at all. A file
// that cannot be used ends the command before anything is sent.
nlohmann::json EnvironmentEntries(const RunContext& run, const CreateOptions& options);

// Normalises the counts in place; the desired count never exceeds the maximum.
void NormaliseCounts(CreateOptions& options, UI& ui);

// The warnings for the ports given with --publish/-p (in the order given) that the request
// drops: all but the last, and the last when it is no port number (the request then publishes
// port 0, that is none).
std::vector<std::string> DroppedPortWarnings(const std::vector<std::string>& given);

// Ends the command when the name, a volume, the memory size or the image is missing or wrong.
void CheckCreateOptions(const CreateOptions& options, const Args& operands, UI& ui);

// The body of the creation request.
nlohmann::json CreationBody(const RunContext& run, const CreateOptions& options, nlohmann::json env,
                            const std::string& image, const Args& cmd);

}  // namespace zt
