#include "sdk/configuration/core_config/cf_config_file.h"

#include <string>

#include "sdk/configuration/config_helpers/locations.h"
#include "sdk/configuration/disk_persistor.h"

namespace zt {

CFConfigData ReadCFConfigFile(const std::function<void(const Error&)>& warn) {
  CFConfigData data;
  Result<std::string> path = CFConfigFilePath();
  if (!path) {
    warn(path.error());
    return data;
  }
  Result<nlohmann::ordered_json> document = DiskPersistor(*path).Load();
  if (!document) {
    warn(document.error());
    return data;
  }
  // A file holding only null has nothing in it, which is not a fault.
  if (document->is_null()) return data;
  if (Result<void> decoded = FromJSON(*document, data); !decoded) warn(decoded.error());
  return data;
}

}  // namespace zt
