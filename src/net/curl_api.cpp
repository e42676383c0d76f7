/*
 * Opens libcurl at run time, fills a table of its functions and keeps the outcome in one static
 * slot. LoadCurl runs Load under the mutex when the slot is empty, then hands out a pointer to the
 * stored table. A failure is stored too, so later calls return the same error without another try
 * until the library name is set again.
 */
#include "net/curl_api.h"

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "net/dynamic_library.h"

namespace zt::net {
namespace {

struct LoaderState {
  std::mutex mutex;
  std::string libraryName = kCurlLibraryName;
  std::optional<Result<CurlApi>> loaded;  // outcome for libraryName
};

LoaderState& State() {
  static LoaderState state;
  return state;
}

Result<CurlApi> Load(const std::string& name) {
  auto library = DynamicLibrary::Open(name);
  if (!library) {
    return Fail(fmt::format("The HTTP library could not be loaded: {}", library.error().message));
  }
  CurlApi api{};
  // The chain stops at the first missing function, and a partly filled table never leaves Load.
  bool complete =
      Resolve(*library, "curl_global_init", api.globalInit) && Resolve(*library, "curl_easy_init", api.easyInit) &&
      Resolve(*library, "curl_easy_setopt", api.easySetopt) &&
      Resolve(*library, "curl_easy_perform", api.easyPerform) &&
      Resolve(*library, "curl_easy_getinfo", api.easyGetinfo) &&
      Resolve(*library, "curl_easy_cleanup", api.easyCleanup) && Resolve(*library, "curl_easy_reset", api.easyReset) &&
      Resolve(*library, "curl_easy_strerror", api.easyStrerror) &&
      Resolve(*library, "curl_slist_append", api.slistAppend) &&
      Resolve(*library, "curl_slist_free_all", api.slistFreeAll) &&
      Resolve(*library, "curl_version_info", api.versionInfo) && Resolve(*library, "curl_url", api.url) &&
      Resolve(*library, "curl_url_cleanup", api.urlCleanup) && Resolve(*library, "curl_url_set", api.urlSet) &&
      Resolve(*library, "curl_url_get", api.urlGet) && Resolve(*library, "curl_free", api.free);
  if (!complete) {
    return Fail(fmt::format("The HTTP library could not be loaded: {} lacks a required function", name));
  }
  const curl_version_info_data* info = api.versionInfo(CURLVERSION_NOW);
  // Only the start of the text counts: "OpenSSL/3.0.2" passes, "OpenSSL/1.1.1" does not.
  if (info == nullptr || info->ssl_version == nullptr ||
      std::string_view(info->ssl_version).rfind("OpenSSL/3", 0) != 0) {
    return Fail(fmt::format("The HTTP library could not be loaded: {} does not use OpenSSL 3 for TLS", name));
  }
  // Comes last, so a library refused above is never initialised.
  if (api.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    return Fail(fmt::format("The HTTP library could not be loaded: {} failed to initialise", name));
  }
  return api;
}

}  // namespace

Result<const CurlApi*> LoadCurl() {
  LoaderState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.loaded) state.loaded = Load(state.libraryName);
  if (!*state.loaded) return std::unexpected(state.loaded->error());
  // Points into the static slot, so it stays valid after the lock is released, until the slot is
  // reset.
  return &**state.loaded;
}

void SetCurlLibraryNameForTesting(std::string name) {
  LoaderState& state = State();
  std::lock_guard lock(state.mutex);
  state.libraryName = name.empty() ? std::string(kCurlLibraryName) : std::move(name);
  // Ends the life of the stored table: pointers from earlier LoadCurl calls must no longer be
  // used.
  state.loaded.reset();
}

}  // namespace zt::net
