#include "platform/program_arguments.h"
#include "platform/wide_text_win32.h"

// After windows.h (through the line above), which it needs.
#include <shellapi.h>

// The C++ runtime's own names, spelled as it defines them.
extern "C" int __cxa_thread_atexit(void (*function)(void*), void* object,  // NOLINT(readability-identifier-naming)
                                   void* dsoHandle);
extern "C" void* __dso_handle;  // NOLINT(readability-identifier-naming)

namespace zt::platform {

namespace {

// Thread-local objects with destructors, on mingw-w64's emulated thread-local storage (set up
// here because every process runs this file's code from main). Both the C++ runtime's list of thread-local destructors
// and the emulated storage itself are released by thread-key destructors, which winpthread runs in the order the keys
// were made. Left alone, the storage's key is made first (by the first thread-local access), so a thread's storage is
// freed before the destructors of the objects in it run: they read freed memory and crash at the end of every worker
// thread. Registering a thread-exit function at start, before any thread-local is touched, makes the runtime's key
// first, so destructors run while the storage still stands.

void Nothing(void*) {}

const int kThreadExitKeyFirst = __cxa_thread_atexit(Nothing, nullptr, &__dso_handle);

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) args.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace zt::platform
