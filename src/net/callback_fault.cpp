/*
 * Holds one caught exception per thread until the code that called the library rethrows or clears
 * it.
 */
#include "net/callback_fault.h"

#include <utility>

namespace zt::net {
namespace {

thread_local std::exception_ptr parked;

}  // namespace

void ParkCallbackFault(std::exception_ptr fault) noexcept {
  if (!parked) parked = std::move(fault);
}

void RethrowParkedCallbackFault() {
  if (!parked) return;
  // Emptied before the throw, so it is thrown only once.
  std::exception_ptr fault = std::exchange(parked, nullptr);
  std::rethrow_exception(fault);
}

void ClearParkedCallbackFault() noexcept { parked = nullptr; }

}  // namespace zt::net
