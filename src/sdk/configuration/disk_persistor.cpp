#include "sdk/configuration/disk_persistor.h"

#include <fmt/format.h>

#include "platform/filesystem.h"
#include "sdk/common/bounded_json.h"
#include "sdk/common/file_helpers.h"
#include "sdk/configuration/config_helpers/locations.h"

namespace zt {

std::string IndentedJSON(const nlohmann::ordered_json& document) {
  // Invalid UTF-8 in a stored text is replaced rather than making the whole file unwritable.
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<void> WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode,
                                 ExistingFileMode existing) {
  if (!FileExists(path)) {
    if (BelowMissingHome(path)) {
      return Fail(fmt::format("open {}: the home folder {} does not exist", path, UserHomeDir()), ErrorKind::kNotExist);
    }
    if (auto made = platform::MakeDirs(platform::DirName(path), 0700); !made) return made;
  }
  return platform::WriteFileAtomically(path, bytes, mode, existing);
}

Result<nlohmann::ordered_json> DiskPersistor::Load() {
  auto bytes = platform::ReadFile(filePath_);
  if (!bytes) return std::unexpected(bytes.error());
  // Hand-edited files are outside input too: a tree nested too deep would overflow the stack when
  // copied or printed, so it is refused like any other text that is not JSON.
  if (auto problem = JsonBoundsProblem(*bytes)) return Fail("the JSON " + *problem);
  try {
    return nlohmann::ordered_json::parse(*bytes);
  } catch (const nlohmann::json::exception& failure) {
    return Fail(failure.what());
  }
}

Result<void> DiskPersistor::Save(const nlohmann::ordered_json& document) {
  return WriteFileAtomically(filePath_, IndentedJSON(document), 0600);
}

}  // namespace zt
