#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cwctype>
#include <optional>
#include <thread>

#include "platform/child_process.h"
#include "platform/environment.h"
#include "platform/text_stream.h"
#include "platform/wide_text_win32.h"

namespace zt::platform {

int ChildOutcome::ShellStatus() const {
  if (started && exitStatus >= 0) return exitStatus;
  if (started && signal > 0) return 128 + signal;
  return 1;
}

namespace {

void FlushOurOutput() {
  FlushStandardWriters();
  std::fflush(nullptr);
}

void RecordStartFailure(const std::string& program, const std::string& why, ChildOutcome& outcome) {
  outcome.startFailure = why;
  outcome.errorText = "exec: \"" + program + "\": " + why;
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view end) {
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    if (std::towlower(text[text.size() - end.size() + i]) != std::towlower(end[i])) return false;
  }
  return true;
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::vector<std::wstring> Split(const std::wstring& text) {
  std::vector<std::wstring> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(L';', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring piece = text.substr(start, end - start);
    if (piece.size() >= 2 && piece.front() == L'"' && piece.back() == L'"') piece = piece.substr(1, piece.size() - 2);
    if (!piece.empty()) pieces.push_back(piece);
    start = end + 1;
  }
  return pieces;
}

// The file that runs for a program name, the way the command prompt finds it: a name with a
// folder part as it stands, any other in the folders of PATH in their order, trying each extension
// of PATHEXT in its order (the name itself first when it already has one of them). The working
// folder is not searched: a program planted there must not run in place of the user's.
std::optional<std::wstring> FindProgram(const std::string& program) {
  const std::wstring name = Widen(program);
  std::vector<std::wstring> extensions = Split(Widen(GetEnvOrEmpty("PATHEXT")));
  if (extensions.empty()) extensions = {L".COM", L".EXE", L".BAT", L".CMD"};
  bool hasExtension = false;
  for (const std::wstring& extension : extensions) hasExtension = hasExtension || EndsWithNoCase(name, extension);
  auto inFolder = [&](const std::wstring& candidate) -> std::optional<std::wstring> {
    if (hasExtension && IsFile(candidate)) return candidate;
    for (const std::wstring& extension : extensions) {
      if (IsFile(candidate + extension)) return candidate + extension;
    }
    return std::nullopt;
  };
  if (name.find_first_of(L"\\/:") != std::wstring::npos) return inFolder(name);
  for (const std::wstring& folder : Split(Widen(GetEnvOrEmpty("PATH")))) {
    const bool separated = folder.back() == L'\\' || folder.back() == L'/';
    if (auto found = inFolder(folder + (separated ? L"" : L"\\") + name)) return found;
  }
  return std::nullopt;
}

// One argument as the C runtime's parser of a program's command line splits it again: blanks,
// quotes and backslashes reach the program unchanged.
std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

// One argument for a batch file, which cmd.exe reads with rules of its own: always quoted, so that
// & | < > ( ) ^ are plain text; a quote doubled; a percent sign written so that it cannot start a
// variable (cmd reads "%%cd:~,%" as one "%"); backslashes before the closing quote doubled so they
// cannot escape it for the program the batch file starts. False for a line break or a NUL, which
// no quoting carries through cmd.exe.
bool QuoteForBatch(const std::wstring& arg, std::wstring& line) {
  if (arg.find_first_of(L"\r\n", 0) != std::wstring::npos || arg.find(L'\0') != std::wstring::npos) return false;
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      line += c;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes, L'\\');
      line += L"\"\"";
    } else if (c == L'%') {
      line += L"%%cd:~,%";
    } else {
      line += c;
    }
    backslashes = 0;
  }
  line.append(backslashes, L'\\');
  line += L'"';
  return true;
}

std::wstring CommandInterpreter() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return (length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring(L"C:\\Windows\\System32")) +
         L"\\cmd.exe";
}

// The termination request the user made while the child ran. Ctrl-C and Ctrl-Break reach every
// program of the console, the child included: we only stay to wait for it.
std::atomic<int> gConsoleSignal{0};

BOOL WINAPI NoteConsoleSignal(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      gConsoleSignal.store(SIGINT);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      gConsoleSignal.store(SIGTERM);
      return TRUE;
    default:
      return FALSE;
  }
}

class ConsoleSignalsNoted {
 public:
  ConsoleSignalsNoted() {
    gConsoleSignal.store(0);
    SetConsoleCtrlHandler(NoteConsoleSignal, TRUE);
  }
  ~ConsoleSignalsNoted() { SetConsoleCtrlHandler(NoteConsoleSignal, FALSE); }
  ConsoleSignalsNoted(const ConsoleSignalsNoted&) = delete;
  ConsoleSignalsNoted& operator=(const ConsoleSignalsNoted&) = delete;
};

class OwnedHandle {
 public:
  OwnedHandle() = default;
  ~OwnedHandle() { Close(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE* Out() { return &handle_; }
  HANDLE get() const { return handle_; }
  void Reset(HANDLE handle) {
    Close();
    handle_ = handle;
  }
  void Close() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace

// Still one function of ~160 lines: its handles, threads and job share one lifetime; splitting it
// is left to a change of its own that can run it under Wine step by step.
// NOLINTNEXTLINE(readability-function-size)
ChildOutcome RunChild(const ChildCommand& command) {
  ChildOutcome outcome;
  const std::optional<std::wstring> program = FindProgram(command.program);
  if (!program) {
    const bool bare = command.program.find_first_of("\\/:") == std::string::npos;
    RecordStartFailure(command.program, bare ? "executable file not found in %PATH%" : "file does not exist", outcome);
    return outcome;
  }
  std::wstring application = *program;
  std::wstring line;
  if (EndsWithNoCase(*program, L".bat") || EndsWithNoCase(*program, L".cmd")) {
    application = CommandInterpreter();
    line = L"cmd.exe /e:ON /v:OFF /d /c \"";
    QuoteForBatch(*program, line);
    for (const std::string& arg : command.args) {
      line += L' ';
      if (!QuoteForBatch(Widen(arg), line)) {
        RecordStartFailure(command.program, "an argument holds a line break, which a batch file cannot receive",
                           outcome);
        return outcome;
      }
    }
    line += L'"';
  } else {
    line = QuoteArgument(Widen(command.program));
    for (const std::string& arg : command.args) line += L" " + QuoteArgument(Widen(arg));
  }

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle nullIn, nullOut, outRead, outWrite, inRead, inWrite;
  nullIn.Reset(
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));
  nullOut.Reset(
      CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  switch (command.streams) {
    case ChildStreams::kNone:
      startup.hStdInput = nullIn.get();
      startup.hStdOutput = nullOut.get();
      startup.hStdError = nullOut.get();
      break;
    case ChildStreams::kCaptured:
      if (!CreatePipe(outRead.Out(), outWrite.Out(), &inheritable, 0) ||
          (!command.input.empty() && !CreatePipe(inRead.Out(), inWrite.Out(), &inheritable, 0))) {
        outcome.errorText = "pipe: " + SystemMessage(GetLastError());
        return outcome;
      }
      SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0);
      if (inWrite.get() != nullptr) SetHandleInformation(inWrite.get(), HANDLE_FLAG_INHERIT, 0);
      startup.hStdOutput = outWrite.get();
      startup.hStdError = outWrite.get();
      startup.hStdInput = command.input.empty() ? nullIn.get() : inRead.get();
      break;
    case ChildStreams::kToOurOutput:
      startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
      startup.hStdError = GetStdHandle(STD_OUTPUT_HANDLE);
      break;
  }

  // A child with a time limit runs in a job object of its own, which ends every process in it when
  // its last handle closes: when the limit passes, whatever the child started ends with it, and a
  // grandchild left holding a pipe or a file cannot outlive the command that gave up on it.
  OwnedHandle job;
  if (command.timeout.count() > 0) {
    job.Reset(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job.get() != nullptr &&
        !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      job.Close();
    }
  }

  FlushOurOutput();
  ConsoleSignalsNoted signals;
  PROCESS_INFORMATION process{};
  // Started suspended when it joins a job, so that it cannot start anything before it is in it.
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (job.get() != nullptr ? CREATE_SUSPENDED : 0);
  const BOOL created = CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                                      &startup, &process);
  const DWORD startError = GetLastError();
  outWrite.Close();
  inRead.Close();
  nullIn.Close();
  nullOut.Close();
  if (!created) {
    RecordStartFailure(command.program, SystemMessage(startError), outcome);
    return outcome;
  }
  OwnedHandle processHandle, threadHandle;
  processHandle.Reset(process.hProcess);
  threadHandle.Reset(process.hThread);
  if (job.get() != nullptr) {
    // Where jobs cannot nest (before Windows 8, with us in a job already) the child runs without
    // one, as it does when no job could be made: its time limit still holds, only what it started
    // may outlive it.
    if (!AssignProcessToJobObject(job.get(), processHandle.get())) job.Close();
    ResumeThread(threadHandle.get());
  }
  outcome.started = true;

  // The input is written and the output read side by side, so that neither side waits for the
  // other on a full pipe.
  std::thread writer;
  if (inWrite.get() != nullptr) {
    writer = std::thread([&] {
      std::size_t done = 0;
      while (done < command.input.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(command.input.size() - done, 1u << 20));
        if (!::WriteFile(inWrite.get(), command.input.data() + done, chunk, &written, nullptr)) break;
        done += written;
      }
      inWrite.Close();
    });
  }
  std::thread reader;
  if (outRead.get() != nullptr) {
    reader = std::thread([&] {
      char buffer[8192];
      DWORD n = 0;
      while (::ReadFile(outRead.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) {
        const std::size_t room = kCapturedOutputLimit - outcome.output.size();
        outcome.output.append(buffer, n < room ? n : room);
        if (n > room) outcome.droppedBytes += n - room;
      }
    });
  }
  const DWORD limit = command.timeout.count() > 0 ? static_cast<DWORD>(command.timeout.count()) : INFINITE;
  if (WaitForSingleObject(processHandle.get(), limit) == WAIT_TIMEOUT) {
    if (job.get() == nullptr || !TerminateJobObject(job.get(), 1)) TerminateProcess(processHandle.get(), 1);
    WaitForSingleObject(processHandle.get(), INFINITE);
    outcome.timedOut = true;
    // A process the child started may still hold the pipe open: stop waiting for its output.
    if (reader.joinable()) CancelSynchronousIo(pthread_gethandle(reader.native_handle()));
    if (writer.joinable()) CancelSynchronousIo(pthread_gethandle(writer.native_handle()));
  }
  if (!outcome.timedOut && job.get() != nullptr) {
    // A child that ended in time leaves what it started running, as it would without a limit.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION keep{};
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &keep, sizeof keep);
  }
  if (writer.joinable()) writer.join();
  if (reader.joinable()) reader.join();
  DWORD code = 0;
  GetExitCodeProcess(processHandle.get(), &code);
  outcome.exitStatus = static_cast<int>(code);
  if (code != 0) outcome.errorText = "exit status " + std::to_string(code);
  outcome.signalReceived = gConsoleSignal.load();
  if (outcome.timedOut) {
    outcome.exitStatus = -1;
    outcome.errorText = "did not end within " +
                        std::to_string(std::chrono::ceil<std::chrono::seconds>(command.timeout).count()) +
                        " s and was stopped";
  }
  return outcome;
}

}  // namespace zt::platform
