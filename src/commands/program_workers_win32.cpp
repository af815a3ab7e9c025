/*
 * Worker threads that start a program and, when asked, wait for it while still handling this
 * thread's window messages. TRunApp goes through ShellExecuteEx; TRunAs goes through a de-elevated
 * start, CreateProcessWithLogonW for another user, or plain CreateProcessA. Both hand the process
 * handle to TProgramThread::Finish, which publishes it under a lock before waiting, so the GUI
 * thread can keep following the program even after giving the worker up. The wait ends when the
 * program ends, the wait fails or a stop is requested.
 */
#include "commands/program_workers_win32.h"

#include <objbase.h>
#include <shellapi.h>

#include "commands/deelevated_start_win32.h"
#include "win32/handles.h"
#include "win32/fs_redirection.h"
#include "win32/text.h"

namespace qm {

namespace {

// How often the wait wakes to check for a stop request when neither the process nor a message
// wakes it.
constexpr DWORD kPollMs = 1000;

using CreateProcessWithLogonFn = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID,
                                               LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION);

// The shell may create windows of its own on this thread: their messages run
// while the thread waits.
void RunThreadMessages() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

bool IsNtPlatform() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return ::GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

}  // namespace

// --- TProgramThread -------------------------------------------------------------------------

std::shared_ptr<RunningProgram> TProgramThread::Process() const {
  std::lock_guard<std::mutex> guard(lock_);
  return process_;
}

void TProgramThread::Finish(win32::UniqueHandle process, bool wait) {
  // Counted as started even without a process handle; then neither the process nor an exit code is
  // known.
  result_.start = RunStart::Started;
  if (!process) return;  // the shell handed the document to a program already running
  HANDLE handle = process.get();
  auto running = std::make_shared<Win32RunningProgram>(std::move(process));
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Published before the wait so a caller that gives up the worker still holds the running
    // program.
    process_ = running;
  }
  while (wait && !StopRequested()) {
    // Wakes when the process ends, a message arrives or the poll interval passes; WAIT_FAILED also
    // ends the loop, so a bad handle cannot spin it.
    DWORD woke = ::MsgWaitForMultipleObjects(1, &handle, FALSE, kPollMs, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) break;
    RunThreadMessages();
  }
  DWORD code = 0;
  // Without a wait, or after a stop, a program still running reports STILL_ACTIVE as its exit
  // code.
  if (::GetExitCodeProcess(handle, &code)) result_.exitCode = static_cast<int32_t>(code);
}

// --- TRunApp ---------------------------------------------------------------------------------

TRunApp::TRunApp(RunJob job, std::string bitnessMode)
    : TProgramThread(ui::Watchdog::traTimer), job_(std::move(job)), bitnessMode_(std::move(bitnessMode)) {}

void TRunApp::Execute() {
  // The bracket is held for the whole start, so the shell resolves the program under the job's
  // bitness mode.
  win32::FsRedirectionBracket bracket(bitnessMode_);
  // COM for the shell's sake.
  win32::ComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // NOCLOSEPROCESS returns the process handle for Finish; NO_UI keeps the shell from showing its
  // own error dialogs on this worker thread.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = "open";
  info.lpFile = job_.program.c_str();
  info.lpParameters = job_.arguments.empty() ? nullptr : job_.arguments.c_str();
  info.lpDirectory = job_.folder.empty() ? nullptr : job_.folder.c_str();
  info.nShow = ShowCommandOf(job_.hidden ? 1 : 0);
  if (!::ShellExecuteExA(&info)) {
    // A document whose type has no "open" verb opens with its default verb.
    info.lpVerb = nullptr;
    if (!::ShellExecuteExA(&info)) {
      result_.start = RunStart::ShellFailed;
      return;
    }
  }
  // The handle may be null when no new process was created, which Finish treats as a start with
  // nothing to wait for.
  Finish(win32::UniqueHandle(info.hProcess), job_.wait);
}

// --- TRunAs ----------------------------------------------------------------------------------

TRunAs::TRunAs(const RunAsJob& job, std::string bitnessMode)
    : TProgramThread(ui::Watchdog::traxTimer),
      program_(job.program),
      folder_(job.folder),
      arguments_(job.arguments),
      user_(job.user),
      password_(job.password),
      domain_(job.domain),
      environment_(EnvironmentBlock(job.environment)),
      showMode_(job.showMode),
      wait_(job.wait),
      bitnessMode_(std::move(bitnessMode)) {}

// Wipes the password again in case Execute never ran.
TRunAs::~TRunAs() { WipeSecret(password_); }

win32::UniqueHandle TRunAs::Start() {
  std::string commandLine = QuotedCommandLine(program_, arguments_);
  int show = ShowCommandOf(showMode_);
  void* block = environment_.empty() ? nullptr : environment_.data();
  const char* directory = folder_.empty() ? nullptr : folder_.c_str();

  // When StartDeElevated reports the de-elevated start is not needed, control falls through to the
  // plain CreateProcessA start below.
  if (user_ == kDeElevatedUser) {
    DeElevatedStart started = StartDeElevated(commandLine, folder_, environment_, show);
    if (!started.notNeeded) {
      result_.start = started.start;
      return std::move(started.process);
    }
  } else if (!user_.empty() && IsNtPlatform()) {
    // Looked up at run time, so a system without this export answers LogonStartMissing instead of
    // failing to load.
    auto createWithLogon = reinterpret_cast<CreateProcessWithLogonFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("advapi32.dll"), "CreateProcessWithLogonW")));
    if (!createWithLogon) {
      result_.start = RunStart::LogonStartMissing;
      return {};
    }
    std::wstring user = win32::Widen(user_), domain = win32::Widen(domain_), password = win32::Widen(password_);
    std::wstring line = win32::Widen(commandLine), folder = win32::Widen(folder_);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION info{};
    BOOL created = createWithLogon(user.c_str(), domain.empty() ? nullptr : domain.c_str(), password.c_str(),
                                   LOGON_WITH_PROFILE, nullptr, line.data(), CREATE_NEW_CONSOLE, block,
                                   folder.empty() ? nullptr : folder.c_str(), &startup, &info);
    // The wide copy of the password is wiped as soon as the call has used it.
    WipeSecret(password);
    if (!created) {
      result_.start = RunStart::CreateFailed;
      return {};
    }
    ::CloseHandle(info.hThread);
    result_.start = RunStart::Started;
    return win32::UniqueHandle(info.hProcess);
  }

  // Reached with no user, on a non-NT system, or when de-elevation was not needed: the program
  // runs with this process's own rights.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, block, directory,
                        &startup, &info)) {
    result_.start = RunStart::CreateFailed;
    return {};
  }
  ::CloseHandle(info.hThread);
  result_.start = RunStart::Started;
  return win32::UniqueHandle(info.hProcess);
}

void TRunAs::Execute() {
  win32::FsRedirectionBracket bracket(bitnessMode_);
  win32::UniqueHandle process = Start();
  // Wiped whether or not the start succeeded, before any wait, so the password is not held while
  // the program runs.
  WipeSecret(password_);
  if (result_.start != RunStart::Started) return;
  Finish(std::move(process), wait_);
}

}  // namespace qm
