// The file share list that `volume-fs` reads from the service, decoded on its own so that it can
// be checked with any answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zt {

class UI;

struct FileShareRecord {
  std::int64_t capacity = 0;  // GB
  std::string createdDate;
  std::string fsName;
  std::string hostPath;
  double iops = 0;  // per GB
  std::int64_t orderId = 0;
  std::string spaceGuid;
  std::string state;
  std::string updatedDate;
};

// The file shares' own list: its records are not the volumes' records.
using FileShareRecords = std::vector<FileShareRecord>;

// One element of the answer's list.
FileShareRecord ReadFileShareRecord(const nlohmann::ordered_json& record);
FileShareRecords DecodeShares(const std::string& body, UI& ui);

}  // namespace zt
