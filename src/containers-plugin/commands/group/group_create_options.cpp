// The pieces of group-create (commands/group.cpp): its options, their checks, the request body
// and the creation request, and the helpers group-update shares.
#include "containers-plugin/commands/group/group_create_options.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include <fmt/format.h>

#include "base/integer.h"
#include "base/operator_settings.h"
#include "base/trim.h"
#include "containers-plugin/commands/group/envfile.h"
#include "containers-plugin/commands/options.h"
#include "containers-plugin/args/flags.h"
#include "containers-plugin/i18n/i18n.h"
#include "containers-plugin/output/json_output.h"
#include "containers-plugin/state/run_context.h"
#include "containers-plugin/request/escape.h"
#include "containers-plugin/state/debug_log.h"
#include "platform/environment.h"
#include "sdk/common/bounded_json.h"
#include "sdk/configuration/config_helpers/json_fields.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable_text.h"
#include "sdk/terminal/ui.h"

namespace zt {

namespace {

// Goes out as CpuShares in the body CreationBody builds, whatever memory size is chosen; only
// NumberCpus follows the memory.
constexpr int kCpuShares = 1024;

// The sizes as one bracketed text, "[64 128 256 ...]", for the message CheckCreateOptions shows
// when the memory size is refused.
std::string FlavorList() {
  std::string list = "[";
  for (std::size_t i = 0; i < kMemFlavors.size(); ++i) {
    if (i > 0) list += ' ';
    list += std::to_string(kMemFlavors[i]);
  }
  return list + "]";
}

// A volume is NAME:PATH with a name and a path that are not empty.
bool IsVolumeSpec(std::string_view volume) {
  // Only the first colon counts: "data:/mnt" passes, ":/mnt" fails for want of a name and "data:"
  // for want of a path. Later colons belong to the path part and are not looked at.
  const std::size_t colon = volume.find(':');
  return colon != std::string_view::npos && colon >= 1 && colon + 1 < volume.size();
}

}  // namespace

std::string GroupPath(const std::string& name) { return "/containers/groups/" + EscapePathSegment(name); }

// Ties each option to its field and checks nothing; CheckCreateOptions and NormaliseCounts do that
// on the filled options. The publish field is a single text, so it has room for one port, and
// DroppedPortWarnings tells the user about the others.
void DeclareGroupCreateOptions(FlagSet& flags, CreateOptions& o) {
  flags.Var(o.name, "name", T("Group Name"));
  flags.Var(o.hostname, "hostname", T("Host Name"), "n", T("Host Name (shorthand)"));
  flags.Var(o.domain, "domain", T("Domain"), "d", T("Domain"));
  flags.Var(o.memory, "memory", T("Memory"), "m", T("Memory (shorthand)"));
  flags.Var(o.env, "env", T("Environment Variables"), "e", T("Environment Variables (shorthand)"));
  flags.Var(o.envFiles, "env-file", T("Environment Variables File"));
  flags.Var(o.publish, "publish", T("publish port"), "p", T("publish port (shorthand)"));
  flags.Var(o.volumes, "volume", T("Volume"), "v", T("Volume (shorthand)"));
  flags.Var(o.min, "min", T("Minimum Instances"));
  flags.Var(o.max, "max", T("Maximum Instances"));
  flags.Var(o.desired, "desired", T("Desired Instances"));
  flags.Var(o.autoRecovery, "auto", T("Auto Recovery"));
  flags.VarTakingTruthWord(o.antiAffinity, "anti", T("Anti Affinity"));
  flags.VarTakingTruthWord(o.publishAll, "P", T("Publish All Ports"));
  flags.Var(o.bind, "bind", T("App"));
  flags.Var(o.format, "format", FormatOptionHelp());
}

// Unlike the creation options, the counts here start out empty, so a count the user does not give
// is left out by InstanceJson instead of being sent as a default.
void DeclareGroupUpdateOptions(FlagSet& flags, GroupUpdateOptions& o) {
  flags.Var(o.counts.min, "min", T("Minimum Instances"));
  flags.Var(o.counts.max, "max", T("Maximum Instances"));
  flags.Var(o.counts.desired, "desired", T("Desired Instances"));
  flags.Var(o.env, "e", T("Environment Variables (shorthand)"));
}

// The environment entries to send; null when no environment option was given at all. A file
// that cannot be used ends the command before anything is sent: a group created without the
// variables the user asked for would be reported as a success.
nlohmann::json EnvironmentEntries(const CreateOptions& o, UI& ui) {
  // Null and an empty list are different answers here: null stands for no environment option at
  // all.
  nlohmann::json entries = o.env.empty() ? nlohmann::json(nullptr) : nlohmann::json(o.env);
  if (!o.envFiles.empty()) {
    DebugLog("env-files:", o.envFiles);
    // The -e entries go in as the overrides, so the combined list can replace the one built above
    // without losing them.
    Result<std::vector<std::string>> fromFiles = ReadKVStrings(o.envFiles, o.env);
    // Failed has to end the command: the next line reads the result's value, which a failure does
    // not have.
    if (!fromFiles) ui.Failed(PrintableText(fromFiles.error().Text()));
    entries = *fromFiles;
  }
  DebugLog("env-files:", o.envFiles);
  return entries;
}

// Normalises the counts in place; the desired count never exceeds the maximum.
void NormaliseCounts(CreateOptions& o, UI& ui) {
  for (std::string* count : {&o.desired, &o.max, &o.min}) NormaliseCount(*count, ui);
  // Has to come before the comparison below. An empty maximum would count as 0 there, and the
  // default desired "2" would be replaced by the empty text.
  if (o.max.empty()) o.max = o.desired;
  // Compared as numbers, since as texts "10" would sort before "9". With desired 5 and maximum 3
  // the group asks for 3. The minimum is not compared with either.
  if (ParseDecimal(o.desired).value_or(0) > ParseDecimal(o.max).value_or(0)) o.desired = o.max;
}

// Expects options that have been through CheckCreateOptions and NormaliseCounts: the memory is
// divided without a check, and the counts are sent as the texts they are.
nlohmann::json CreationBody(const CreateOptions& o, nlohmann::json env, const std::string& image, const Args& cmd) {
  // The smallest flavor is the memory per processor, so 256 MB gives 256 / 64 = 4 processors. The
  // two switches are sent as the texts "true" and "false", not as JSON truth values, and no
  // volumes are sent as null, not as an empty list.
  nlohmann::json body = {
      {"Name", o.name},
      {"Memory", o.memory},
      {"CpuShares", kCpuShares},
      {"NumberCpus", o.memory / kMemFlavors.front()},
      {"Env", std::move(env)},
      {"Cmd", cmd},
      {"Image", image},
      {"WorkingDir", ""},
      {"NumberInstances", InstanceJson({o.desired, o.max, o.min})},
      {"Autorecovery", o.autoRecovery ? "true" : "false"},
      {"AntiAffinity", o.antiAffinity ? "true" : "false"},
      {"Volumes", o.volumes.empty() ? nlohmann::json(nullptr) : nlohmann::json(o.volumes)},
  };
  // A text that is no number becomes port 0; DroppedPortWarnings uses the same parse, so its
  // warning matches what is sent here.
  if (!o.publish.empty()) body["Port"] = ParseDecimal(o.publish).value_or(0);
  if (o.publishAll) body["PublishAllPorts"] = "true";
  DebugLog("Requesting route map:", "True");
  DebugLog("HostName:", o.hostname);
  DebugLog("Domain:", o.domain);
  // A route needs both halves; with only a host or only a domain the member is left out. The
  // nested braces make a JSON object because each inner pair starts with a text.
  if (!o.hostname.empty() && !o.domain.empty()) body["Route"] = {{"domain", o.domain}, {"host", o.hostname}};
  if (!o.bind.empty()) body["SkyloftApp"] = o.bind;
  return body;
}

// Binding an application lets the service act for the user, so it gets the user's token and the
// application key, but only when both an application and a key are there.
HeaderMap BindingHeaders(const std::string& bind, const std::string& tok) {
  // An unset API_KEY and an empty one are treated alike: neither yields headers, so the token is
  // not sent without a key.
  const std::string apiKey = platform::GetEnv("API_KEY").value_or("");
  if (bind.empty() || apiKey.empty()) return {};
  return {{"X-API-Key", apiKey}, {"X-CF-Token", tok}};
}

// A JSON value in the plain text form of a value list: texts as they are, lists as
// "[a b]", objects as "map[key:value ...]" with the keys in ascending order, null as "<nil>".
std::string PlainValueText(const nlohmann::ordered_json& value) {
  // Returned without quotes or escapes, which dump() at the end would add.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "<nil>";
  if (value.is_array()) {
    std::string text = "[";
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) text += ' ';
      text += PlainValueText(value[i]);
    }
    return text + "]";
  }
  if (value.is_object()) {
    // The ordered JSON type keeps members in the order they arrived, so they are collected and
    // sorted first. {"b":1,"a":[true,null]} becomes "map[a:[true <nil>] b:1]".
    std::vector<std::pair<std::string, std::string>> members;
    for (auto member = value.begin(); member != value.end(); ++member) {
      members.emplace_back(member.key(), PlainValueText(member.value()));
    }
    std::sort(members.begin(), members.end());
    std::string text = "map[";
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) text += ' ';
      text += members[i].first + ":" + members[i].second;
    }
    return text + "]";
  }
  return value.dump();  // numbers and truth values
}

std::vector<std::string> DroppedPortWarnings(const std::vector<std::string>& given) {
  std::vector<std::string> warnings;
  // The last element is read next, which an empty list does not have.
  if (given.empty()) return warnings;
  const std::string& used = given.back();
  if (given.size() > 1) {
    std::string dropped;
    // Stops before the last port, the one used. For 80, 443 and 8080 the text is "'80', '443'".
    for (std::size_t i = 0; i + 1 < given.size(); ++i) dropped += (i > 0 ? ", '" : "'") + given[i] + "'";
    warnings.push_back(T("Only one port is published: '{{.Used}}', the last one given. Ignored: {{.Dropped}}.",
                         {{"Used", used}, {"Dropped", dropped}}));
  }
  // Independent of the check above, so "-p 80 -p web" gives both warnings: 80 is ignored, and
  // "web" is no number.
  if (!ParseDecimal(used)) {
    warnings.push_back(T("'{{.Value}}' is not a port number: no port is published. Give one port, for example -p 80.",
                         {{"Value", used}}));
  }
  return warnings;
}

// The checks run in a fixed order and Failed ends the command, so the user sees only the first
// problem.
void CheckCreateOptions(const CreateOptions& options, const Args& operands, UI& ui) {
  if (options.name.empty()) {
    ui.Failed(
        T("Specify a name for your group by using the '{{.Option}}' option and try again.", {{"Option", "--name"}}));
  }
  // True for an empty list, so a group without volumes passes.
  if (!std::all_of(options.volumes.begin(), options.volumes.end(), IsVolumeSpec)) {
    ui.Failed(T("Invalid '{{.Option}}' or '{{.ShortOption}}' option syntax. Try again.",
                {{"Option", "--volume"}, {"ShortOption", "-v"}}));
  }
  // Only an exact flavor passes; 300 is refused, not rounded. This also keeps the processor count
  // in CreationBody a whole division of at least 1.
  if (std::find(kMemFlavors.begin(), kMemFlavors.end(), options.memory) == kMemFlavors.end()) {
    ui.Failed(
        T("The configuration request was not valid. Allowed memory configurations in MB are:\n{{.Flavors}}\nTry again.",
          {{"Flavors", FlavorList()}}));
  }
  if (operands.empty()) ui.Failed(T("Specify an image for your group and try again."));
}

CreateInfo DecodeCreateInfo(const std::string& body) {
  CreateInfo info;
  std::optional<nlohmann::ordered_json> parsed = ParseBoundedOrderedJson(body);
  // A body that does not parse is replaced by JSON null, so the lookups below need no separate
  // failure path.
  const nlohmann::ordered_json answer = parsed ? std::move(*parsed) : nlohmann::ordered_json();
  (void)ReadField(answer, "Id", info.id);
  // Warnings of another type are ignored and the empty array stays, so callers can rely on an
  // array.
  if (const auto* warnings = FindMember(answer, "Warnings"); warnings && warnings->is_array())
    info.warnings = *warnings;
  return info;
}

nlohmann::json InstanceJson(const Instance& counts) {
  // Starts as an object so that three empty counts give {} and not null. Counts stay texts: "2" is
  // sent as "2", not as the number 2.
  nlohmann::json object = nlohmann::json::object();
  if (!counts.desired.empty()) object["Desired"] = counts.desired;
  if (!counts.max.empty()) object["Max"] = counts.max;
  if (!counts.min.empty()) object["Min"] = counts.min;
  return object;
}

Result<std::string> TrimQuote(std::string_view text) {
  // Lets an omitted count through; the number parse below would refuse an empty text.
  if (text.empty()) return "";
  // The order matters: single quotes around double quotes come off completely, but double quotes
  // around single ones leave the single quotes in place, and the parse then fails.
  const std::string_view bare = Trim(Trim(text, "'"), "\"");
  const std::optional<std::int64_t> number = ParseDecimal(bare);
  if (!number) return Fail(fmt::format("\"{}\" is not an integer", bare), ErrorKind::kNotANumber);
  return std::to_string(*number);
}

void NormaliseCount(std::string& count, UI& ui) {
  Result<std::string> normalised = TrimQuote(count);
  if (!normalised) ui.Failed(T("max, min, desired value has to be a number"));
  // Reached only with a value, since Failed ends the command otherwise.
  count = std::move(*normalised);
}

// Entries are not merged by name: FOO=1 in a file and FOO=2 as an override both stay, the override
// later. Overrides are added as given, so a bare name among them is not looked up in the
// environment as one in a file is.
Result<std::vector<std::string>> ReadKVStrings(const std::vector<std::string>& files,
                                               const std::vector<std::string>& overrides) {
  std::vector<std::string> entries;
  for (const std::string& file : files) {
    Result<std::vector<std::string>> lines = ParseEnvFile(file);
    if (!lines) return std::unexpected(lines.error());
    entries.insert(entries.end(), lines->begin(), lines->end());
  }
  entries.insert(entries.end(), overrides.begin(), overrides.end());
  return entries;
}

// The whole text must match an entry of the list, including case and any tag.
bool IsPublicImage(std::string_view image) {
  return std::find(settings::kPublicImages.begin(), settings::kPublicImages.end(), image) !=
         settings::kPublicImages.end();
}

std::string CompleteImageName(const std::string& image, const std::string& registryHost) {
  // Avoids adding the host twice. An empty registry host is found in any text, so the image then
  // stays as given too.
  if (image.find(registryHost) != std::string::npos) return image;
  if (image.find('/') != std::string::npos || IsPublicImage(image)) return registryHost + "/" + image;
  // A plain name that is not a public image goes out unchanged.
  return image;
}
}  // namespace zt
