/*
 * Holds the emulated service's records in memory as JSON and answers each REST call by reading or
 * changing them. Calls with a JSON body parse it first, then take mutex_ and keep it until the
 * Reply is built; the helpers at the top take no lock themselves. The records refer to each other
 * by value: containers carry their group's Id, addresses their container's Id, volumes their
 * share's name in fsId. Seed replaces whole parts of the state, Snapshot gives them back, and
 * Reset returns to the defaults.
 */
#include "service_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <stdexcept>

namespace zt::emulator {
namespace {

using json = nlohmann::ordered_json;

constexpr int kMemoryFlavors[] = {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};
constexpr int kMaxInstancesPerGroup = 20;

// gmtime_r fills a local tm, so concurrent calls do not share a buffer. The text must fit in 32
// bytes with its terminator: the longest format used here gives 20 characters.
std::string UtcNow(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

std::string IsoNow() { return UtcNow("%Y-%m-%dT%H:%M:%SZ"); }

// The whole text must be a decimal number that fits a long: "12" and "-3" pass; "12x", " 12",
// "+12" and an empty text give nullopt.
std::optional<long> ToInteger(const std::string& text) {
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<double> ToNumber(const std::string& text) {
  try {
    size_t used = 0;
    double value = std::stod(text, &used);
    // stod stops at the first character it cannot use, so "4GB" is caught by comparing the count
    // used with the length. An empty or out-of-range text throws and ends as nullopt too.
    if (used != text.size()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Body of a writing call: a JSON object, or nullopt.
std::optional<json> ParseObject(const std::string& body) {
  // The third argument turns exceptions off: malformed text comes back as a discarded value, which
  // is tested next.
  json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

// A missing key, a value of another type and a record that is not an object all read as an empty
// text. Seeded lists are checked only for being arrays, so their entries can have any shape.
std::string Text(const json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Missing or non-numeric values read as 0. A number sent as text, such as "256", therefore counts
// as 0 too.
long Integer(const json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_number() ? it->get<long>() : 0;
}

// Records are tried in list order, and each against all the keys, so the first record that fits by
// any key wins. The pointer leads into the list: it is good only while mutex_ is held and until
// the list grows or shrinks.
json* FindBy(json& list, std::initializer_list<const char*> keys, const std::string& value) {
  for (auto& record : list) {
    for (const char* key : keys) {
      if (Text(record, key) == value) return &record;
    }
  }
  return nullptr;
}

const json* FindBy(const json& list, std::initializer_list<const char*> keys, const std::string& value) {
  // The cast only reuses the search above; nothing is written, and the result is const again.
  return FindBy(const_cast<json&>(list), keys, value);
}

// Moves the records to keep into a new array, in their old order. Pointers and references into the
// list are dead afterwards, so callers copy what they still need beforehand.
void EraseIf(json& list, const auto& predicate) {
  json kept = json::array();
  for (auto& record : list) {
    if (!predicate(record)) kept.push_back(std::move(record));
  }
  list = std::move(kept);
}

// Uuid(10) gives 0000000a-0000-4000-8000-00000000000a: the number appears in the first and the
// last field, and the same number always gives the same id.
std::string Uuid(long n) { return fmt::format("{:08x}-0000-4000-8000-{:012x}", n, n); }

// Engine-style container id: 64 hex digits whose first twelve (what listings show) differ.
std::string ContainerId(long n) {
  // Four mixed words of 16 digits make up the 64. Without the mixing, small consecutive numbers
  // would all begin with the same zeros. Nothing random goes in, so the same n gives the same id.
  std::string id;
  uint64_t x = static_cast<uint64_t>(n);
  for (int part = 0; part < 4; ++part) {
    x += 0x9e3779b97f4a7c15ULL;  // splitmix64
    uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    id += fmt::format("{:016x}", z ^ (z >> 31));
  }
  return id;
}

// CreateGroup enforces "containers" and RequestIp "floating_ips"; the memory and vcpu limits are
// only reported, by Usage.
json DefaultLimits() { return {{"containers", 10}, {"floating_ips", 2}, {"memory_MB", 4096}, {"vcpu", 64}}; }

json DefaultVersion() {
  return {{"ApiVersion", "3.0"},
          {"Arch", "amd64"},
          {"BuildId", "emu-1"},
          {"BuildNumber", "1"},
          {"BuildTime", "2026-01-01T00:00:00Z"},
          {"GitCommit", "0000000"},
          {"GoVersion", ""},
          {"KernelVersion", ""},
          {"Os", "linux"},
          {"Version", "3.0.0"}};
}

json DefaultFlavors() {
  // Sizes are numbers and rates are texts. CreateShare relies on this for sizes, which it compares
  // as JSON integers, but accepts rates in either form.
  return {{"fsSizes", {20, 40, 80, 100, 250, 500, 1000, 2000, 4000}}, {"fsIOPS", {"0.25", "2", "4", "10"}}};
}

}  // namespace

// No lock is needed here, as no other thread can know the object yet.
ServiceState::ServiceState() { ResetLocked(); }

// The caller holds mutex_, except for the constructor. It is apart from Reset so that both can use
// it.
void ServiceState::ResetLocked() {
  token_.clear();
  space_.clear();
  namespace_ = "demo";
  regHost_ = "registry.localhost";
  environment_ = "local";
  groups_ = containers_ = ips_ = volumes_ = shares_ = messages_ = json::array();
  limits_ = DefaultLimits();
  // Null means that no usage was seeded, and Usage then counts the containers and addresses
  // itself.
  usage_ = nullptr;
  version_ = DefaultVersion();
  flavors_ = DefaultFlavors();
  // Numbering starts over, so the same calls after a reset produce the same group and container
  // ids.
  nextId_ = 1;
}

void ServiceState::Reset() {
  std::lock_guard lock(mutex_);
  ResetLocked();
}

// Replaces each named part whole, without merging, and leaves the others as they were. Parts are
// taken in key order; when one throws, those before it stay applied.
void ServiceState::Seed(const nlohmann::json& parts) {
  if (!parts.is_object()) throw std::invalid_argument("seed with a JSON object");
  std::lock_guard lock(mutex_);
  for (const auto& [key, raw] : parts.items()) {
    // Converts to the ordered type the state is kept in; the three helpers below check the type
    // before handing the value out.
    json value = raw;
    auto text = [&]() {
      if (!value.is_string()) throw std::invalid_argument("\"" + key + "\" must be a string");
      return value.get<std::string>();
    };
    auto list = [&]() {
      if (!value.is_array()) throw std::invalid_argument("\"" + key + "\" must be an array");
      return value;
    };
    auto object = [&]() {
      if (!value.is_object()) throw std::invalid_argument("\"" + key + "\" must be an object");
      return value;
    };
    // Only "usage" may also be null, which makes Usage count again. An unknown name throws, so a
    // misspelled part is reported instead of ignored.
    if (key == "token") token_ = text();
    else if (key == "space") space_ = text();
    else if (key == "namespace") namespace_ = text();
    else if (key == "regHost") regHost_ = text();
    else if (key == "environment") environment_ = text();
    else if (key == "groups") groups_ = list();
    else if (key == "containers") containers_ = list();
    else if (key == "ips") ips_ = list();
    else if (key == "volumes") volumes_ = list();
    else if (key == "shares") shares_ = list();
    else if (key == "messages") messages_ = list();
    else if (key == "limits") limits_ = object();
    else if (key == "usage") usage_ = value.is_null() ? json(nullptr) : object();
    else if (key == "version") version_ = object();
    else if (key == "flavors") flavors_ = object();
    else throw std::invalid_argument("unknown state part \"" + key + "\"");
  }
}

// The keys are exactly those Seed accepts, so a snapshot can be seeded again. The id counter is
// not part of it.
json ServiceState::Snapshot() const {
  std::lock_guard lock(mutex_);
  return {{"token", token_},
          {"space", space_},
          {"namespace", namespace_},
          {"regHost", regHost_},
          {"environment", environment_},
          {"groups", groups_},
          {"containers", containers_},
          {"ips", ips_},
          {"volumes", volumes_},
          {"shares", shares_},
          {"messages", messages_},
          {"limits", limits_},
          {"usage", usage_},
          {"version", version_},
          {"flavors", flavors_}};
}

// This and the next three return a copy made under the lock, so the caller can use it while
// another request changes the state.
std::string ServiceState::ExpectedToken() const {
  std::lock_guard lock(mutex_);
  return token_;
}
std::string ServiceState::ExpectedSpace() const {
  std::lock_guard lock(mutex_);
  return space_;
}
std::string ServiceState::Namespace() const {
  std::lock_guard lock(mutex_);
  return namespace_;
}
std::string ServiceState::RegistryHost() const {
  std::lock_guard lock(mutex_);
  return regHost_;
}

// ---- registry namespace ----

Reply ServiceState::GetNamespace() const {
  std::lock_guard lock(mutex_);
  if (namespace_.empty()) return ErrorReply(404, "No namespace is set for this organization.");
  return JsonReply(200, {{"namespace", namespace_}});
}

Reply ServiceState::SetNamespace(const std::string& name) {
  std::lock_guard lock(mutex_);
  // "abc" is too short, "Demo" has a capital; "my_org-1" passes. The form is checked before the
  // conflict, so a bad name gets 400 even if a namespace is set.
  bool valid = name.size() >= 4 && name.size() <= 30 && std::all_of(name.begin(), name.end(), [](char c) {
                 return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
               });
  if (!valid) {
    return ErrorReply(400, "A namespace has 4 to 30 characters: lower-case letters, digits, '-' and '_'.");
  }
  // A namespace can be set once only. As the default state already has one, a call succeeds only
  // after an empty namespace was seeded.
  if (!namespace_.empty()) return ErrorReply(409, "The namespace is already set to '" + namespace_ + "'.");
  namespace_ = name;
  return JsonReply(201, {{"namespace", namespace_}});
}

// ---- groups ----

Reply ServiceState::ListGroups() const {
  std::lock_guard lock(mutex_);
  return JsonReply(200, groups_);
}

Reply ServiceState::GetGroup(const std::string& nameOrId) const {
  std::lock_guard lock(mutex_);
  const json* group = FindBy(groups_, {"Name", "Id"}, nameOrId);
  if (!group) return ErrorReply(404, "Group '" + nameOrId + "' was not found.");
  return JsonReply(200, *group);
}

// An unknown group gives an empty list with status 200, not a 404.
Reply ServiceState::ListContainers(const std::optional<std::string>& group) const {
  std::lock_guard lock(mutex_);
  if (!group) return JsonReply(200, containers_);
  json selected = json::array();
  for (const auto& container : containers_) {
    // On a const object operator[] needs the key to exist, hence the contains test. The
    // conditional yields a temporary, which the const reference keeps alive for this turn of the
    // loop.
    const json& owner = container.contains("Group") ? container["Group"] : json::object();
    if (owner.is_object() && (Text(owner, "Name") == *group || Text(owner, "Id") == *group)) {
      selected.push_back(container);
    }
  }
  return JsonReply(200, selected);
}

// Checks that need only the body come first, then those against the state under the lock. Each of
// them stands before the first change, so a refused request leaves the state as it was.
Reply ServiceState::CreateGroup(const std::string& body) {
  std::optional<json> request = ParseObject(body);
  if (!request) return ErrorReply(400, "The request body is not a JSON object.");
  std::string name = Text(*request, "Name"), image = Text(*request, "Image");
  if (name.empty()) return ErrorReply(400, "A group needs a \"Name\".");
  if (image.empty()) return ErrorReply(400, "A group needs an \"Image\".");
  long memory = Integer(*request, "Memory");
  // A missing "Memory" reads as 0, which is not in the table, so the field is in effect required.
  if (std::find(std::begin(kMemoryFlavors), std::end(kMemoryFlavors), memory) == std::end(kMemoryFlavors)) {
    return ErrorReply(400, fmt::format("Memory {} MB is not an offered size.", memory));
  }
  // One instance unless "Desired" says otherwise as a text: "0" makes a group without containers,
  // "50" is cut to 20, and a JSON number reads as absent and leaves 1.
  long desired = 1;
  if (request->contains("NumberInstances") && (*request)["NumberInstances"].is_object()) {
    std::string text = Text((*request)["NumberInstances"], "Desired");
    if (!text.empty()) {
      auto value = ToInteger(text);
      if (!value || *value < 0) return ErrorReply(400, "\"Desired\" must be a count.");
      desired = std::min<long>(*value, kMaxInstancesPerGroup);
    }
  }

  std::lock_guard lock(mutex_);
  if (FindBy(groups_, {"Name"}, name)) return ErrorReply(409, "A group named '" + name + "' already exists.");
  if (request->contains("Volumes") && (*request)["Volumes"].is_array()) {
    for (const auto& mount : (*request)["Volumes"]) {
      std::string text = mount.is_string() ? mount.get<std::string>() : std::string();
      // The volume is what stands before the first colon: "data:/mnt" gives "data". Without a
      // colon find returns npos and the whole text is the name.
      std::string volume = text.substr(0, text.find(':'));
      if (!FindBy(volumes_, {"volName"}, volume)) return ErrorReply(404, "Volume '" + volume + "' was not found.");
    }
  }
  // A limit that was seeded away reads as -1 and means unlimited. With 8 containers and a limit of
  // 10, two more fit and three are refused.
  long containerLimit = limits_.value("containers", -1L);
  if (containerLimit >= 0 && static_cast<long>(containers_.size()) + desired > containerLimit) {
    return ErrorReply(409, "The container quota of the space would be exceeded.");
  }

  // One counter serves groups, containers and share orders. After a reset, a first group with two
  // instances takes 1 for itself and 2 and 3 for its containers.
  std::string id = Uuid(nextId_++);
  std::string now = IsoNow();
  json routes = json::array();
  if (request->contains("Route") && (*request)["Route"].is_object()) {
    const json& route = (*request)["Route"];
    routes.push_back(Text(route, "host") + "." + Text(route, "domain"));
  }
  json group = {{"Id", id},
                {"Name", name},
                {"Status", "CREATE_COMPLETE"},
                {"Creation_time", now},
                {"Updated_time", now},
                {"Port", Integer(*request, "Port")},
                {"Routes", routes}};
  // Other fields of the request are stored as sent. Those set above win, so a caller cannot choose
  // the Id or Status; "Route" is left out because it already went into "Routes".
  for (const auto& [key, value] : request->items()) {
    if (!group.contains(key) && key != "Route") group[key] = value;
  }
  groups_.push_back(group);

  // Words are joined by single spaces and anything but a text is skipped: ["sh", "-c", "ls"] gives
  // "sh -c ls".
  std::string command;
  if (request->contains("Cmd") && (*request)["Cmd"].is_array()) {
    for (const auto& word : (*request)["Cmd"]) {
      if (word.is_string()) command += (command.empty() ? "" : " ") + word.get<std::string>();
    }
  }
  json ports = json::array();
  if (Integer(*request, "Port") > 0) ports.push_back(Integer(*request, "Port"));
  std::time_t created = std::time(nullptr);
  for (long i = 0; i < desired; ++i) {
    // The number gives both the id and the private address: 2 ends in .0.4 and 251 in .1.3, so the
    // last byte stays between 2 and 251 and addresses repeat only after 250 * 250 = 62500 numbers.
    long n = nextId_++;
    containers_.push_back(
        {{"Command", command},
         {"ContainerState", "Running"},
         {"Created", created},
         {"Group", {{"Id", id}, {"Name", name}}},
         {"Id", ContainerId(n)},
         {"Image", image},
         {"ImageId", fmt::format("sha256:{:064x}", std::hash<std::string>{}(image))},
         {"Memory", memory},
         {"Name", fmt::format("{}-{}", name, i + 1)},
         {"Names", json::array()},
         {"NetworkSettings",
          {{"IpAddress", fmt::format("172.31.{}.{}", n / 250 % 250, n % 250 + 2)}, {"PublicIpAddress", ""}}},
         {"Ports", ports},
         {"SizeRootFs", 0},
         {"SizeRw", 0},
         {"Status", "Running"},
         {"VCPU", memory / 64},
         {"Started", created}});
  }
  return JsonReply(201, {{"Id", id}, {"Warnings", json::array()}});
}

// A request with "SkyloftServices" is taken as a binding change alone, and its other fields are
// ignored. Otherwise instance counts and environment are updated. Only the group's record changes;
// containers_ stays as it was.
Reply ServiceState::UpdateGroup(const std::string& nameOrId, const std::string& body) {
  std::optional<json> request = ParseObject(body);
  if (!request) return ErrorReply(400, "The request body is not a JSON object.");
  std::lock_guard lock(mutex_);
  json* group = FindBy(groups_, {"Name", "Id"}, nameOrId);
  if (!group) return ErrorReply(404, "Group '" + nameOrId + "' was not found.");

  if (request->contains("SkyloftServices")) {
    const json& operation = (*request)["SkyloftServices"];
    std::string action = operation.is_object() ? Text(operation, "Action") : "";
    if ((action != "bind" && action != "unbind") || !operation.contains("Services") ||
        !operation["Services"].is_array() || operation["Services"].empty()) {
      return ErrorReply(400, "\"SkyloftServices\" needs an Action of bind or unbind and Services.");
    }
    // operator[] adds a null for a missing key, which the next line turns into an empty list.
    json& bound = (*group)["SkyloftServices"];
    if (!bound.is_array()) bound = json::array();
    for (const auto& service : operation["Services"]) {
      // Searched again for each service, since push_back and erase invalidate iterators. Binding
      // twice changes nothing, while unbinding something not bound is a 404.
      auto at = std::find(bound.begin(), bound.end(), service);
      if (action == "bind" && at == bound.end()) bound.push_back(service);
      if (action == "unbind") {
        if (at == bound.end()) return ErrorReply(404, "Service " + service.dump() + " is not bound to the group.");
        bound.erase(at);
      }
    }
  } else {
    if (request->contains("NumberInstances")) {
      const json& counts = (*request)["NumberInstances"];
      if (!counts.is_object()) return ErrorReply(400, "\"NumberInstances\" must be an object.");
      json& stored = (*group)["NumberInstances"];
      if (!stored.is_object()) stored = json::object();
      // Counts are merged key by key: a key that is not sent keeps its stored value. The text "3"
      // is accepted, the number 3 is not.
      for (const auto& [key, value] : counts.items()) {
        if (!value.is_string() || !ToInteger(value.get<std::string>())) {
          return ErrorReply(400, "Instance counts are decimal texts.");
        }
        stored[key] = value;
      }
    }
    // The request says "Environment" but the record keeps it as "Env". A null leaves the stored
    // value alone.
    if (request->contains("Environment") && !(*request)["Environment"].is_null()) {
      (*group)["Env"] = (*request)["Environment"];
    }
  }
  (*group)["Updated_time"] = IsoNow();
  return JsonReply(200, *group);
}

Reply ServiceState::DeleteGroup(const std::string& nameOrId) {
  std::lock_guard lock(mutex_);
  const json* group = FindBy(groups_, {"Name", "Id"}, nameOrId);
  if (!group) return ErrorReply(404, "Group '" + nameOrId + "' was not found.");
  // Copied, because EraseIf rebuilds the list that group points into. The caller may have given a
  // name, whereas containers are matched by the Id.
  std::string id = Text(*group, "Id");
  EraseIf(containers_,
          [&](const json& c) { return c.contains("Group") && c["Group"].is_object() && Text(c["Group"], "Id") == id; });
  EraseIf(groups_, [&](const json& g) { return Text(g, "Id") == id; });
  return EmptyReply(204);
}

Reply ServiceState::MapRoute(const std::string& nameOrId, const std::string& body, bool map) {
  std::optional<json> request = ParseObject(body);
  if (!request) return ErrorReply(400, "The request body is not a JSON object.");
  std::string host = Text(*request, "host"), domain = Text(*request, "domain");
  // Unmapping may leave the host out and then names a route that is the bare domain; mapping needs
  // both.
  if (domain.empty() || (map && host.empty())) return ErrorReply(400, "A route needs a host name and a domain.");
  // Host "web" and domain "apps.test" give "web.apps.test", the same form CreateGroup stores, so
  // routes from there can be unmapped here.
  std::string route = host.empty() ? domain : host + "." + domain;
  std::lock_guard lock(mutex_);
  json* group = FindBy(groups_, {"Name", "Id"}, nameOrId);
  if (!group) return ErrorReply(404, "Group '" + nameOrId + "' was not found.");
  json& routes = (*group)["Routes"];
  if (!routes.is_array()) routes = json::array();
  auto at = std::find(routes.begin(), routes.end(), json(route));
  // Mapping a route that is already there succeeds without a second entry. After push_back the
  // iterator is no longer valid, but the branch below runs only when nothing was added.
  if (map && at == routes.end()) routes.push_back(route);
  if (!map) {
    if (at == routes.end()) return ErrorReply(404, "Route '" + route + "' is not mapped to the group.");
    routes.erase(at);
  }
  (*group)["Updated_time"] = IsoNow();
  return JsonReply(200, *group);
}

Reply ServiceState::ContainerStatus(const std::string& nameOrId) const {
  std::lock_guard lock(mutex_);
  const json* container = FindBy(containers_, {"Name", "Id"}, nameOrId);
  if (!container) return ErrorReply(404, "Container '" + nameOrId + "' was not found.");
  // New containers have no "Transient" field, so true can come only from a seeded record.
  bool transient = container->contains("Transient") && (*container)["Transient"].is_boolean() &&
                   (*container)["Transient"].get<bool>();
  return JsonReply(200,
                   {{"NameOrId", nameOrId}, {"Transient", transient}, {"Status", Text(*container, "ContainerState")}});
}

// ---- public IP addresses ----

Reply ServiceState::ListIps(bool all) const {
  std::lock_guard lock(mutex_);
  if (all) return JsonReply(200, ips_);
  json unbound = json::array();
  for (const auto& ip : ips_) {
    // An address counts as unbound if it has no "Bindings" or an empty container id in it.
    if (!ip.contains("Bindings") || Text(ip["Bindings"], "ContainerId").empty()) unbound.push_back(ip);
  }
  return JsonReply(200, unbound);
}

Reply ServiceState::RequestIp() {
  std::lock_guard lock(mutex_);
  // As with containers, a missing limit reads as -1 and means unlimited.
  long limit = limits_.value("floating_ips", -1L);
  if (limit >= 0 && static_cast<long>(ips_.size()) >= limit) {
    return ErrorReply(409, "The public IP address quota of the space is used up.");
  }
  std::string address;
  // Takes the lowest free host number: with 10 and 12 in use the next is 11, so a released address
  // is handed out again.
  for (int host = 10; host < 255; ++host) {
    address = fmt::format("192.0.2.{}", host);
    if (!FindBy(ips_, {"IpAddress"}, address)) break;
  }
  ips_.push_back({{"IpAddress", address}, {"Bindings", {{"ContainerId", ""}}}});
  // The body is a bare JSON text, quotes included, not an object.
  return JsonReply(201, json(address));
}

Reply ServiceState::ReleaseIp(const std::string& address) {
  std::lock_guard lock(mutex_);
  if (!FindBy(ips_, {"IpAddress"}, address)) return ErrorReply(404, "IP address " + address + " was not found.");
  // An address may be released while bound. The containers showing it are cleared, or they would
  // go on listing an address that no longer exists.
  for (auto& container : containers_) {
    if (container.contains("NetworkSettings") && Text(container["NetworkSettings"], "PublicIpAddress") == address) {
      container["NetworkSettings"]["PublicIpAddress"] = "";
    }
  }
  EraseIf(ips_, [&](const json& ip) { return Text(ip, "IpAddress") == address; });
  return EmptyReply(204);
}

// The link is kept on both sides, in the address's "Bindings" and in the container's
// "NetworkSettings". Both are written under one lock, so no other call sees half of it.
Reply ServiceState::BindIp(const std::string& containerName, const std::string& address, bool bind) {
  std::lock_guard lock(mutex_);
  json* container = FindBy(containers_, {"Name", "Id"}, containerName);
  if (!container) return ErrorReply(404, "Container '" + containerName + "' was not found.");
  json* ip = FindBy(ips_, {"IpAddress"}, address);
  if (!ip) return ErrorReply(404, "IP address " + address + " was not found.");
  // The caller may have used the name, but bindings hold the Id.
  std::string containerId = Text(*container, "Id");
  json& binding = (*ip)["Bindings"];
  if (!binding.is_object()) binding = {{"ContainerId", ""}};
  std::string boundTo = Text(binding, "ContainerId");
  if (bind) {
    // Binding again to the same container is accepted and changes nothing; an address held by
    // another has to be unbound first.
    if (!boundTo.empty() && boundTo != containerId) {
      return ErrorReply(409, "IP address " + address + " is bound to another container.");
    }
    binding["ContainerId"] = containerId;
    (*container)["NetworkSettings"]["PublicIpAddress"] = address;
  } else {
    if (boundTo != containerId) return ErrorReply(409, "IP address " + address + " is not bound to the container.");
    binding["ContainerId"] = "";
    (*container)["NetworkSettings"]["PublicIpAddress"] = "";
  }
  return EmptyReply(204);
}

// ---- service information ----

Reply ServiceState::Usage() const {
  std::lock_guard lock(mutex_);
  json sizes = json::array();
  for (int memory : kMemoryFlavors) {
    // Disk and vcpus follow from the memory: 512 MB gives 512 / 64 = 8 vcpus and 8 * 4 = 32 of
    // disk.
    sizes.push_back({{"disk", memory / 64 * 4},
                     {"id", fmt::format("m{}", memory)},
                     {"memory_MB", memory},
                     {"name", fmt::format("{} MB", memory)},
                     {"vcpus", memory / 64}});
  }
  // A seeded usage is reported as it is, even if it disagrees with the records; only a null is
  // worked out here.
  json usage = usage_;
  if (usage.is_null()) {
    long running = 0, memory = 0, vcpu = 0;
    for (const auto& container : containers_) {
      // Only the running count looks at the state. Memory and vcpu are summed over all containers,
      // stopped ones included.
      if (Text(container, "ContainerState") == "Running") ++running;
      memory += Integer(container, "Memory");
      vcpu += Integer(container, "VCPU");
    }
    usage = {{"containers", containers_.size()},
             {"floating_ips", ips_.size()},
             {"memory_MB", memory},
             {"running", running},
             {"vcpu", vcpu}};
  }
  return JsonReply(200,
                   {{"AvailableSizes", sizes}, {"Environment", environment_}, {"Limits", limits_}, {"Usage", usage}});
}

Reply ServiceState::Version() const {
  std::lock_guard lock(mutex_);
  return JsonReply(200, version_);
}

Reply ServiceState::Messages() const {
  std::lock_guard lock(mutex_);
  return JsonReply(200, messages_);
}

// ---- volumes and file shares ----

Reply ServiceState::ListVolumes() const {
  std::lock_guard lock(mutex_);
  return JsonReply(200, volumes_);
}

Reply ServiceState::GetVolume(const std::string& name, const std::optional<std::string>& space) const {
  std::lock_guard lock(mutex_);
  for (const auto& volume : volumes_) {
    if (Text(volume, "volName") != name) continue;
    // With a space given, the volume must belong to it or list it as visible. One that does
    // neither is passed over, and the caller gets the same 404 as for a name that does not exist.
    if (space && Text(volume, "spaceGuid") != *space) {
      const json& others = volume.contains("otherSpaceVisibility") ? volume["otherSpaceVisibility"] : json::array();
      if (!others.is_array() || std::find(others.begin(), others.end(), json(*space)) == others.end()) continue;
    }
    return JsonReply(200, volume);
  }
  return ErrorReply(404, "Volume '" + name + "' was not found.");
}

Reply ServiceState::CreateVolume(const std::string& name, const std::string& share, const Caller& caller) {
  if (name.empty()) return ErrorReply(400, "A volume needs a name.");
  std::lock_guard lock(mutex_);
  if (FindBy(volumes_, {"volName"}, name)) return ErrorReply(409, "A volume named '" + name + "' already exists.");
  // An empty share name means the default one and is not looked up, so it needs no record in
  // shares_.
  if (!share.empty() && !FindBy(shares_, {"fsName"}, share)) {
    return ErrorReply(404, "File share '" + share + "' was not found.");
  }
  std::string fsId = share.empty() ? "default" : share;
  // A volume "data" without a share gets the path "/mnt/zt/default/data". If the caller has no
  // space, the seeded one is recorded.
  json volume = {{"hostPath", "/mnt/zt/" + fsId + "/" + name},
                 {"spaceGuid", caller.space.empty() ? space_ : caller.space},
                 {"volName", name},
                 {"fsId", fsId},
                 {"otherSpaceVisibility", json::array()}};
  volumes_.push_back(volume);
  return JsonReply(201, volume);
}

Reply ServiceState::ModifyVolume(const std::string& name, const std::string& body) {
  std::optional<json> request = ParseObject(body);
  if (!request) return ErrorReply(400, "The request body is not a JSON object.");
  bool add = request->contains("addSpaces"), remove = request->contains("removeSpaces");
  // If neither key is present this is a null, which the checks below refuse. The value is a copy
  // held by the const reference, so it stays valid to the end of the method.
  const json& spaces = add ? (*request)["addSpaces"] : remove ? (*request)["removeSpaces"] : json();
  // Equal flags mean both keys or neither, and exactly one is wanted. An empty list passes and
  // changes nothing.
  if (add == remove || !spaces.is_array() ||
      !std::all_of(spaces.begin(), spaces.end(), [](const json& s) { return s.is_string(); })) {
    return ErrorReply(400, "Send either \"addSpaces\" or \"removeSpaces\" with a list of space ids.");
  }
  std::lock_guard lock(mutex_);
  json* volume = FindBy(volumes_, {"volName"}, name);
  if (!volume) return ErrorReply(404, "Volume '" + name + "' was not found.");
  json& visible = (*volume)["otherSpaceVisibility"];
  if (!visible.is_array()) visible = json::array();
  // Adding a space that is listed and removing one that is not are both accepted silently.
  for (const auto& space : spaces) {
    auto at = std::find(visible.begin(), visible.end(), space);
    if (add && at == visible.end()) visible.push_back(space);
    if (remove && at != visible.end()) visible.erase(at);
  }
  return JsonReply(200, *volume);
}

Reply ServiceState::DeleteVolume(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (!FindBy(volumes_, {"volName"}, name)) return ErrorReply(404, "Volume '" + name + "' was not found.");
  EraseIf(volumes_, [&](const json& v) { return Text(v, "volName") == name; });
  return EmptyReply(204);
}

Reply ServiceState::ListShares() const {
  std::lock_guard lock(mutex_);
  return JsonReply(200, shares_);
}

Reply ServiceState::GetShare(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const json* share = FindBy(shares_, {"fsName"}, name);
  if (!share) return ErrorReply(404, "File share '" + name + "' was not found.");
  return JsonReply(200, *share);
}

Reply ServiceState::ShareFlavors() const {
  std::lock_guard lock(mutex_);
  return JsonReply(200, flavors_);
}

Reply ServiceState::CreateShare(const std::string& body, const Caller& caller) {
  std::optional<json> request = ParseObject(body);
  if (!request) return ErrorReply(400, "The request body is not a JSON object.");
  std::string name = Text(*request, "fsName"), sizeText = Text(*request, "fsSize"), iopsText = Text(*request, "fsIOPS");
  if (name.empty()) return ErrorReply(400, "A file share needs a name.");
  // Locked before the size and rate checks, because the offered values are part of the state and
  // can be seeded.
  std::lock_guard lock(mutex_);
  auto size = ToInteger(sizeText);
  const json& sizes = flavors_.contains("fsSizes") ? flavors_["fsSizes"] : json::array();
  // The text "20" becomes the integer 20 and is looked for among the JSON numbers; "20.5" is no
  // integer and "30" is not in the default list, so both are refused.
  if (!size || std::find(sizes.begin(), sizes.end(), json(*size)) == sizes.end()) {
    return ErrorReply(400, "File share size '" + sizeText + "' is not offered. Sizes in GB: " + sizes.dump());
  }
  auto iops = ToNumber(iopsText);
  const json& rates = flavors_.contains("fsIOPS") ? flavors_["fsIOPS"] : json::array();
  // Rates are compared as numbers, not as texts: "2.0" matches an offered "2" and "0.250" matches
  // "0.25".
  bool rateOffered =
      iops && std::any_of(rates.begin(), rates.end(), [&](const json& rate) {
        auto offered = rate.is_string() ? ToNumber(rate.get<std::string>()) : std::optional<double>(rate.get<double>());
        return offered && *offered == *iops;
      });
  if (!rateOffered) {
    return ErrorReply(400, "File share rate '" + iopsText + "' is not offered. Rates in IOPS/GB: " + rates.dump());
  }
  // Comes after the size and rate checks, so a taken name with a bad size gets 400 rather than
  // 409.
  if (FindBy(shares_, {"fsName"}, name)) return ErrorReply(409, "A file share named '" + name + "' already exists.");
  std::string now = UtcNow("%Y-%m-%d %H:%M:%S");
  shares_.push_back({{"capacity", *size},
                     {"created_date", now},
                     {"fsName", name},
                     {"hostPath", "/mnt/zt/" + name},
                     {"iops", *iops},
                     {"orderId", nextId_++},
                     {"spaceGuid", caller.space.empty() ? space_ : caller.space},
                     {"state", "READY"},
                     {"updated_date", now}});
  // The status is 202, yet the share is stored as READY at once, so a following GetShare finds it
  // finished.
  return JsonReply(202, shares_.back());
}

Reply ServiceState::DeleteShare(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (!FindBy(shares_, {"fsName"}, name)) return ErrorReply(404, "File share '" + name + "' was not found.");
  // Volumes record their share's name in fsId, and deleting the share under them would leave that
  // name pointing at nothing.
  if (FindBy(volumes_, {"fsId"}, name)) return ErrorReply(409, "File share '" + name + "' still holds volumes.");
  EraseIf(shares_, [&](const json& s) { return Text(s, "fsName") == name; });
  return EmptyReply(204);
}

// ---- service instance ----

Reply ServiceState::Reprovision(const std::string& target) {
  // Groups and containers go; addresses, volumes and shares stay.
  std::lock_guard lock(mutex_);
  groups_ = json::array();
  containers_ = json::array();
  // The containers are gone, so each address is kept but unbound, or it would name one that no
  // longer exists.
  for (auto& ip : ips_) ip["Bindings"] = {{"ContainerId", ""}};
  // "default" keeps the current environment; another target becomes the new one, which Usage then
  // reports.
  if (target != "default") environment_ = target;
  return JsonReply(200, {{"status", "reprovisioned"}, {"target", target}, {"location", environment_}});
}

Reply ServiceState::DeleteInstance() {
  std::lock_guard lock(mutex_);
  // Unlike Reprovision this drops the addresses as well. Volumes, shares and the namespace are
  // kept.
  groups_ = containers_ = ips_ = json::array();
  return EmptyReply(204);
}

json ServiceState::Containers() const {
  // The list is copied under the lock, so the caller can walk it while other requests change the
  // state.
  std::lock_guard lock(mutex_);
  return containers_;
}

}  // namespace zt::emulator
