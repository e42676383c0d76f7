#include "net/dynamic_library.h"

#include <fmt/format.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zt::net {

Result<DynamicLibrary> DynamicLibrary::Open(const std::string& name) {
#ifdef _WIN32
  HMODULE handle = LoadLibraryA(name.c_str());
  if (handle == nullptr) {
    return Fail(fmt::format("cannot load {} (error {})", name, GetLastError()), ErrorKind::kLibraryMissing);
  }
  return DynamicLibrary(reinterpret_cast<void*>(handle), name);
#else
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror() usually names the file already ("libx.so: cannot open shared object file ...").
    const char* reported = dlerror();
    const std::string why = reported != nullptr ? reported : "";
    if (why.find(name) != std::string::npos) return Fail(why, ErrorKind::kLibraryMissing);
    return Fail(fmt::format("{}: {}", name, why.empty() ? "cannot be loaded" : why), ErrorKind::kLibraryMissing);
  }
  return DynamicLibrary(handle, name);
#endif
}

void* DynamicLibrary::Symbol(const char* symbol) const {
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), symbol));
#else
  return dlsym(handle_, symbol);
#endif
}

}  // namespace zt::net
