// The volume list that `volumes` reads from the service, decoded on its own so that it can be
// checked with any answer.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zt {

class UI;

struct VolumeRecord {
  std::string hostPath;
  std::string spaceGuid;
  std::string volName;
  std::string fsId;
  std::vector<std::string> otherSpaceVisibility;  // the other spaces that can see the volume
};

using VolumeRecords = std::vector<VolumeRecord>;

// One element of the answer's list.
VolumeRecord ReadVolumeRecord(const nlohmann::ordered_json& record);
VolumeRecords DecodeVolumes(const std::string& body, UI& ui);

}  // namespace zt
