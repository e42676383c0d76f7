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

// The program CreateProcessW starts and the command line it passes: the program itself, or cmd.exe
// for a batch file.
struct ChildLaunch {
  std::wstring application;
  std::wstring line;
};

bool IsBatchFile(const std::wstring& path) { return EndsWithNoCase(path, L".bat") || EndsWithNoCase(path, L".cmd"); }

// cmd.exe running the batch file with the arguments; false for an argument no quoting carries.
bool BatchCommandLine(const std::wstring& batchFile, const std::vector<std::string>& args, std::wstring& line) {
  line = L"cmd.exe /e:ON /v:OFF /d /c \"";
  (void)QuoteForBatch(batchFile, line);  // a path that was found holds no line break
  for (const std::string& arg : args) {
    line += L' ';
    if (!QuoteForBatch(Widen(arg), line)) return false;
  }
  line += L'"';
  return true;
}

std::wstring ProgramCommandLine(const ChildCommand& command) {
  std::wstring line = QuoteArgument(Widen(command.program));
  for (const std::string& arg : command.args) line += L" " + QuoteArgument(Widen(arg));
  return line;
}

// Finds the program and writes the command line that starts it; false, with the outcome saying
// why, when it cannot be started.
bool PlanLaunch(const ChildCommand& command, ChildLaunch& launch, ChildOutcome& outcome) {
  const std::optional<std::wstring> program = FindProgram(command.program);
  if (!program) {
    const bool bare = command.program.find_first_of("\\/:") == std::string::npos;
    RecordStartFailure(command.program, bare ? "executable file not found in %PATH%" : "file does not exist", outcome);
    return false;
  }
  if (!IsBatchFile(*program)) {
    launch.application = *program;
    launch.line = ProgramCommandLine(command);
    return true;
  }
  launch.application = CommandInterpreter();
  if (!BatchCommandLine(*program, command.args, launch.line)) {
    RecordStartFailure(command.program, "an argument holds a line break, which a batch file cannot receive", outcome);
    return false;
  }
  return true;
}

// The handles one run shares between its steps: the null device and pipe ends of the child's
// standard streams, its job, and the started process and its first thread.
struct ChildHandles {
  OwnedHandle nullIn, nullOut, outRead, outWrite, inRead, inWrite;
  OwnedHandle job;
  OwnedHandle process, thread;
};

// Connects the child's standard streams as the command asks; false when a pipe cannot be made
// (GetLastError says why). Only the ends the child is given are inherited.
bool PlanStreams(const ChildCommand& command, ChildHandles& handles, STARTUPINFOW& startup) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  handles.nullIn.Reset(
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));
  handles.nullOut.Reset(
      CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  switch (command.streams) {
    case ChildStreams::kNone:
      startup.hStdInput = handles.nullIn.get();
      startup.hStdOutput = handles.nullOut.get();
      startup.hStdError = handles.nullOut.get();
      break;
    case ChildStreams::kCaptured:
      if (!CreatePipe(handles.outRead.Out(), handles.outWrite.Out(), &inheritable, 0) ||
          (!command.input.empty() && !CreatePipe(handles.inRead.Out(), handles.inWrite.Out(), &inheritable, 0))) {
        return false;
      }
      SetHandleInformation(handles.outRead.get(), HANDLE_FLAG_INHERIT, 0);
      if (handles.inWrite.get() != nullptr) SetHandleInformation(handles.inWrite.get(), HANDLE_FLAG_INHERIT, 0);
      startup.hStdOutput = handles.outWrite.get();
      startup.hStdError = handles.outWrite.get();
      startup.hStdInput = command.input.empty() ? handles.nullIn.get() : handles.inRead.get();
      break;
    case ChildStreams::kToOurOutput:
      startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
      startup.hStdError = GetStdHandle(STD_OUTPUT_HANDLE);
      break;
  }
  return true;
}

// A job object that ends every process in it when its last handle closes; left empty when none
// can be made.
void MakeKillOnCloseJob(OwnedHandle& job) {
  job.Reset(CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job.get() != nullptr &&
      !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    job.Close();
  }
}

// Starts the child and puts it in its job, if it has one; false, with the outcome saying why,
// when it cannot be started. Our copies of the handles the child was given are closed at once,
// so that the output pipe ends when the child and whatever inherited it have closed theirs.
bool StartChild(const std::string& program, ChildLaunch& launch, STARTUPINFOW& startup, ChildHandles& handles,
                ChildOutcome& outcome) {
  PROCESS_INFORMATION process{};
  // Started suspended when it joins a job, so that it cannot start anything before it is in it.
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (handles.job.get() != nullptr ? CREATE_SUSPENDED : 0);
  const BOOL created = CreateProcessW(launch.application.c_str(), launch.line.data(), nullptr, nullptr, TRUE, flags,
                                      nullptr, nullptr, &startup, &process);
  const DWORD startError = GetLastError();
  handles.outWrite.Close();
  handles.inRead.Close();
  handles.nullIn.Close();
  handles.nullOut.Close();
  if (!created) {
    RecordStartFailure(program, SystemMessage(startError), outcome);
    return false;
  }
  handles.process.Reset(process.hProcess);
  handles.thread.Reset(process.hThread);
  if (handles.job.get() != nullptr) {
    // Where jobs cannot nest (before Windows 8, with us in a job already) the child runs without
    // one, as it does when no job could be made: its time limit still holds, only what it started
    // may outlive it.
    if (!AssignProcessToJobObject(handles.job.get(), handles.process.get())) handles.job.Close();
    ResumeThread(handles.thread.get());
  }
  outcome.started = true;
  return true;
}

// Writes all of the input to the child, as long as it reads, then closes its input.
void WriteInput(OwnedHandle& toChild, const std::string& input) {
  std::size_t done = 0;
  while (done < input.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(input.size() - done, 1u << 20));
    if (!::WriteFile(toChild.get(), input.data() + done, chunk, &written, nullptr)) break;
    done += written;
  }
  toChild.Close();
}

// Reads the child's output to its end, keeping up to kCapturedOutputLimit bytes and counting the rest.
void ReadCapturedOutput(HANDLE fromChild, ChildOutcome& outcome) {
  char buffer[8192];
  DWORD n = 0;
  while (::ReadFile(fromChild, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    const std::size_t room = kCapturedOutputLimit - outcome.output.size();
    outcome.output.append(buffer, n < room ? n : room);
    if (n > room) outcome.droppedBytes += n - room;
  }
}

// The input is written and the output read side by side, each on a thread of its own, so that
// neither side waits for the other on a full pipe.
struct PumpThreads {
  std::thread writer;
  std::thread reader;

  void Start(const std::string& input, ChildHandles& handles, ChildOutcome& outcome) {
    if (handles.inWrite.get() != nullptr) {
      writer = std::thread([&] { WriteInput(handles.inWrite, input); });
    }
    if (handles.outRead.get() != nullptr) {
      reader = std::thread([&] { ReadCapturedOutput(handles.outRead.get(), outcome); });
    }
  }
  // A process the child started may still hold a pipe open: stop waiting on it.
  void Cancel() {
    if (reader.joinable()) CancelSynchronousIo(pthread_gethandle(reader.native_handle()));
    if (writer.joinable()) CancelSynchronousIo(pthread_gethandle(writer.native_handle()));
  }
  void Join() {
    if (writer.joinable()) writer.join();
    if (reader.joinable()) reader.join();
  }
};

// Waits for the child to end, or for its time limit to pass: then it is ended, with its job, and
// the pumps stop waiting. Returns once the pumps are done.
void AwaitEnd(std::chrono::milliseconds timeout, ChildHandles& handles, PumpThreads& pumps, ChildOutcome& outcome) {
  const DWORD limit = timeout.count() > 0 ? static_cast<DWORD>(timeout.count()) : INFINITE;
  if (WaitForSingleObject(handles.process.get(), limit) == WAIT_TIMEOUT) {
    if (handles.job.get() == nullptr || !TerminateJobObject(handles.job.get(), 1)) {
      TerminateProcess(handles.process.get(), 1);
    }
    WaitForSingleObject(handles.process.get(), INFINITE);
    outcome.timedOut = true;
    pumps.Cancel();
  }
  if (!outcome.timedOut && handles.job.get() != nullptr) {
    // A child that ended in time leaves what it started running, as it would without a limit.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION keep{};
    SetInformationJobObject(handles.job.get(), JobObjectExtendedLimitInformation, &keep, sizeof keep);
  }
  pumps.Join();
}

// Records how the ended child ended.
void RecordEnd(HANDLE process, std::chrono::milliseconds timeout, ChildOutcome& outcome) {
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  outcome.exitStatus = static_cast<int>(code);
  if (code != 0) outcome.errorText = "exit status " + std::to_string(code);
  outcome.signalReceived = gConsoleSignal.load();
  if (outcome.timedOut) {
    outcome.exitStatus = -1;
    outcome.errorText = "did not end within " +
                        std::to_string(std::chrono::ceil<std::chrono::seconds>(timeout).count()) + " s and was stopped";
  }
}

}  // namespace

ChildOutcome RunChild(const ChildCommand& command) {
  ChildOutcome outcome;
  ChildLaunch launch;
  if (!PlanLaunch(command, launch, outcome)) return outcome;
  ChildHandles handles;
  STARTUPINFOW startup{};
  if (!PlanStreams(command, handles, startup)) {
    outcome.errorText = "pipe: " + SystemMessage(GetLastError());
    return outcome;
  }
  // A child with a time limit runs in a job object of its own, which ends every process in it when
  // its last handle closes: when the limit passes, whatever the child started ends with it, and a
  // grandchild left holding a pipe or a file cannot outlive the command that gave up on it.
  if (command.timeout.count() > 0) MakeKillOnCloseJob(handles.job);

  FlushOurOutput();
  ConsoleSignalsNoted signals;
  if (!StartChild(command.program, launch, startup, handles, outcome)) return outcome;
  PumpThreads pumps;
  pumps.Start(command.input, handles, outcome);
  AwaitEnd(command.timeout, handles, pumps, outcome);
  RecordEnd(handles.process.get(), command.timeout, outcome);
  return outcome;
}

}  // namespace zt::platform
