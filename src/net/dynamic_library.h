// A shared library opened at run time. The plug-in links neither libcurl nor OpenSSL (they cost
// start-up time in every process); the few places that need them open them here on first use.
#pragma once

#include <string>

#include "base/error.h"

namespace zt::net {

class DynamicLibrary {
 public:
  // Opens the library by its file name (searched the usual way); the error names the library.
  static Result<DynamicLibrary> Open(const std::string& name);

  // The address of an exported symbol, or nullptr.
  void* Symbol(const char* name) const;
  const std::string& Name() const { return name_; }

 private:
  DynamicLibrary(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  // Libraries stay loaded for the life of the process: the function tables point into them.
  void* handle_ = nullptr;
  std::string name_;
};

// Resolves `symbol` into the function pointer `target`; false when the library lacks it.
template <class Fn>
[[nodiscard]] bool Resolve(const DynamicLibrary& library, const char* symbol, Fn& target) {
  target = reinterpret_cast<Fn>(library.Symbol(symbol));
  return target != nullptr;
}

}  // namespace zt::net
