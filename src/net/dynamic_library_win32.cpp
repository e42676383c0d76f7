#include <fmt/format.h>

#include <string>

#include "net/dynamic_library.h"
#include "platform/wide_text_win32.h"

namespace zt::net {

namespace {

// The folder of our own executable, with its final separator.
std::wstring OwnFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

}  // namespace

// Only the copy beside the executable is loaded, and the libraries it needs in turn come from
// that folder or the system's: never from the working folder or PATH, where anybody may have put
// a library of the same name.
Result<DynamicLibrary> DynamicLibrary::Open(const std::string& name) {
  const std::wstring path = OwnFolder() + platform::Widen(name);
  HMODULE handle =
      LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (handle == nullptr) {
    const DWORD code = GetLastError();
    return Fail(fmt::format("{}: cannot be loaded: {}", platform::Narrow(path), platform::SystemMessage(code)));
  }
  return DynamicLibrary(reinterpret_cast<void*>(handle), name);
}

void* DynamicLibrary::Symbol(const char* symbol) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), symbol));
}

}  // namespace zt::net
