// Windows speaks UTF-16; everything inside the program is UTF-8. These convert at the edges, so
// that a path or an argument with any character survives the way through.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <windows.h>

namespace zt::platform {

// Invalid input is converted with U+FFFD in place of what could not be read.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// A path for std::filesystem from UTF-8 text, and back: never through the ANSI code page.
std::filesystem::path FsPath(std::string_view utf8);
std::string PathText(const std::filesystem::path& path);

// The message the system has for an error code, without the line end it ends with.
std::string SystemMessage(DWORD code);

// The errno value closest to a Windows error code, for messages worded as on POSIX systems.
int ErrnoOf(DWORD code);

}  // namespace zt::platform
