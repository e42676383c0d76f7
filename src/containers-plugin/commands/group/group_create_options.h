// The pieces of group-create (its handler is in commands/group.cpp): the options, their checks,
// the request and the answer, and the helpers group-update shares.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "containers-plugin/args/flags.h"
#include "containers-plugin/request/request_client.h"
#include "containers-plugin/state/run_context.h"
#include "base/error.h"

namespace zt {

class UI;

// The memory sizes (MB) a group may have. The first is also the memory per processor.
inline constexpr std::array<int, 9> kMemFlavors = {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};

// Instance counts as decimal texts; an empty count is left out of the JSON object.
struct Instance {
  std::string desired;
  std::string max;
  std::string min;
};
nlohmann::json InstanceJson(const Instance& counts);

// The options of group-update as typed.
struct GroupUpdateOptions {
  Instance counts;
  ArrayFlags env;
};

// A count as the user typed it, normalised: the empty text stays empty; otherwise surrounding
// single quotes, then surrounding double quotes are removed and the rest is read as a decimal
// integer with an optional sign, written back without plus sign or leading zeros ("'07'" -> "7").
// A text that is not an integer fails.
Result<std::string> TrimQuote(std::string_view text);

// Normalises the count in place (TrimQuote); one that is not an integer ends the command with the
// count message.
void NormaliseCount(std::string& count, UI& ui);

// The entries of every environment file, in file and line order, followed by the overrides.
// The first file that cannot be read or holds a malformed line fails the whole lookup.
Result<std::vector<std::string>> ReadKVStrings(const std::vector<std::string>& files,
                                               const std::vector<std::string>& overrides);

// The service's path of the named group.
std::string GroupPath(const std::string& name);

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

// The environment entries to send; null when no environment option was given at all. A file
// that cannot be used ends the command before anything is sent.
nlohmann::json EnvironmentEntries(const CreateOptions& options, UI& ui);

// Normalises the counts in place; the desired count never exceeds the maximum.
void NormaliseCounts(CreateOptions& options, UI& ui);

// The warnings for the ports given with --publish/-p (in the order given) that the request
// drops: all but the last, and the last when it is no port number (the request then publishes
// port 0, that is none).
std::vector<std::string> DroppedPortWarnings(const std::vector<std::string>& given);

// Ends the command when the name, a volume, the memory size or the image is missing or wrong.
void CheckCreateOptions(const CreateOptions& options, const Args& operands, UI& ui);

// The body of the creation request.
nlohmann::json CreationBody(const CreateOptions& options, nlohmann::json env, const std::string& image,
                            const Args& cmd);

// The headers that let the service act for the user when an application is bound.
HeaderMap BindingHeaders(const std::string& bind, const std::string& tok);

// A JSON value in the plain text form of a value list: texts as they are, lists as "[a b]",
// objects as "map[key:value ...]" with the keys in ascending order, null as "<nil>".
std::string PlainValueText(const nlohmann::ordered_json& value);

// The service's answer to a creation request: the new group's id and its warnings. Whatever does
// not decode stays empty.
struct CreateInfo {
  std::string id;
  nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
};
CreateInfo DecodeCreateInfo(const std::string& body);

// Whether the image is one of the service's public images, which live in the registry although
// their names hold no namespace.
bool IsPublicImage(std::string_view image);

// The image as the service must be given it: a name with a namespace, or a public image, is
// prefixed with the registry host unless it already names that host somewhere.
std::string CompleteImageName(const std::string& image, const std::string& registryHost);

}  // namespace zt
