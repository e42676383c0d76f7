// A stand-in for docker.exe in the Windows end-to-end checks: prints every argument it received,
// one per line in brackets (UTF-8), then its standard input's first line when asked, and exits
// with the status ZT_FAKE_DOCKER_STATUS names (0 by default).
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

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; i < count; ++i) {
    std::string line = "[";
    line += Utf8(args[i]);
    line += "]\n";
    Print(line);
  }
  wchar_t status[16];
  if (GetEnvironmentVariableW(L"ZT_FAKE_DOCKER_STATUS", status, 16) > 0) return _wtoi(status);
  return 0;
}
