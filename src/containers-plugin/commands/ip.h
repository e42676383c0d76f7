// The address list that `ips` reads from the service, decoded on its own so that it can be
// checked with any answer.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zt {

class UI;

struct IPBindings {
  std::string containerId;  // empty while the address is unbound
};

struct IPAddressRecord {
  std::string ipAddress;
  IPBindings bindings;
};

using IPListStruct = std::vector<IPAddressRecord>;

// One element of the answer's list.
IPAddressRecord ReadIPAddressRecord(const nlohmann::ordered_json& record);
IPListStruct DecodeIPList(const std::string& body, UI& ui);

}  // namespace zt
