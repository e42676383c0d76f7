#include "net/dynamic_library.h"

#include <fmt/format.h>

#include <dlfcn.h>

namespace zt::net {

Result<DynamicLibrary> DynamicLibrary::Open(const std::string& name) {
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror() usually names the file already ("libx.so: cannot open shared object file ...").
    const char* reported = dlerror();
    const std::string why = reported != nullptr ? reported : "";
    if (why.find(name) != std::string::npos) return Fail(why);
    return Fail(fmt::format("{}: {}", name, why.empty() ? "cannot be loaded" : why));
  }
  return DynamicLibrary(handle, name);
}

void* DynamicLibrary::Symbol(const char* symbol) const { return dlsym(handle_, symbol); }

}  // namespace zt::net
