// A stand-in for docker.exe in the Windows checks: prints every argument it received, one per line
// in brackets (UTF-8), and exits with the status ZT_FAKE_DOCKER_STATUS names (0 by default).
// With ZT_FAKE_DOCKER_GRANDCHILD=FILE it instead starts a copy of itself that never ends, writes
// that copy's process id to FILE and never ends either: a docker that hangs and has started
// something of its own (with ZT_FAKE_DOCKER_LEAVE=1 as well, it ends at once, leaving that copy
// running). With ZT_FAKE_DOCKER_ECHO=1 it copies its standard input to its standard output.
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>

namespace {

void Print(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string Utf8(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  return out;
}

void EchoInput() {
  static char buffer[65536];
  DWORD got = 0;
  DWORD written = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), buffer, got, &written, nullptr)) return;
  }
}

void StartGrandchild(const wchar_t* pidFile) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  SetEnvironmentVariableW(L"ZT_FAKE_DOCKER_GRANDCHILD", nullptr);
  SetEnvironmentVariableW(L"ZT_FAKE_DOCKER_HANG", L"1");
  std::wstring line = L"\"" + std::wstring(self) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ExitProcess(99);
  }
  const std::string pid = std::to_string(process.dwProcessId);
  HANDLE file = CreateFileW(pidFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

int main() {
  wchar_t value[MAX_PATH];
  if (GetEnvironmentVariableW(L"ZT_FAKE_DOCKER_HANG", value, MAX_PATH) > 0) Sleep(INFINITE);
  if (GetEnvironmentVariableW(L"ZT_FAKE_DOCKER_GRANDCHILD", value, MAX_PATH) > 0) {
    StartGrandchild(value);
    if (GetEnvironmentVariableW(L"ZT_FAKE_DOCKER_LEAVE", value, MAX_PATH) > 0) return 0;
    Sleep(INFINITE);
  }
  if (GetEnvironmentVariableW(L"ZT_FAKE_DOCKER_ECHO", value, MAX_PATH) > 0) {
    EchoInput();
    return 0;
  }
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; i < count; ++i) {
    std::string line = "[";
    line += Utf8(args[i]);
    line += "]\n";
    Print(line);
  }
  if (GetEnvironmentVariableW(L"ZT_FAKE_DOCKER_STATUS", value, MAX_PATH) > 0) return _wtoi(value);
  return 0;
}
