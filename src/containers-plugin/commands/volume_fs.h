// The file share list that `volume-fs` reads from the service, decoded on its own so that it can
// be checked with any answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zt {

class UI;

struct FileShareRecord {
  std::int64_t Capacity = 0;  // GB
  std::string CreatedDate;
  std::string Fsname;
  std::string Hostpath;
  double Iops = 0;  // per GB
  std::int64_t Orderid = 0;
  std::string Spaceguid;
  std::string State;
  std::string UpdatedDate;
};

// The file shares' own list: its records are not the volumes' records.
using FileShareRecords = std::vector<FileShareRecord>;

FileShareRecords DecodeShares(const std::string& body, UI& ui);

}  // namespace zt
