// The process family's platform over Win32: programs and plug-ins on worker
// threads that the GUI thread waits for (keeping the wizard alive and the
// watchdogs armed on a cancel), processes, windows, services, the restart and
// its resume entry, the task scheduler and the notification area.
#include <windows.h>

#include <tlhelp32.h>

#include <optional>

#include "bootstrap/stub_size.h"
#include "commands/bracketed_commands_win32.h"
#include "commands/plugin_host.h"
#include "commands/plugin_worker_win32.h"
#include "commands/process_commands.h"
#include "commands/program_workers_win32.h"
#include "commands/service_query_win32.h"
#include "commands/task_scheduler_win32.h"
#include "script/trace_log.h"
#include "script/variables.h"
#include "ui/host/wizard_dialogs.h"
#include "ui/mainwindow/main_window.h"
#include "ui/messages/message_commands.h"
#include "ui/workers/worker_wait.h"
#include "win32/files.h"
#include "win32/fs_redirection.h"
#include "win32/handles.h"
#include "win32/privileges.h"

namespace qm {

namespace {

// The most milliseconds EndProcess waits for a terminated process to be gone; when the wait runs
// out it still counts the process as ended.
constexpr DWORD kEndProcessWaitMs = 3141;
// Passed with the restart request so the system records it as a planned restart for an
// application's installation.
constexpr DWORD kRestartReason =
    SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION | SHTDN_REASON_FLAG_PLANNED;
// The plug-in that runs Windows Installer setups works in the 64-bit view by
// itself from Windows 7 on; on older systems its thread needs the bracket.
constexpr const char* kMsiPluginName = "mMSIExec.dll";

// Passed to ui::RunWorker by both worker runs below, so a silent run changes how the wait for a
// worker is handled.
bool SilentRun() { return IsTrue(Variables().Get("SILENT")); }

// The path of the engine's own executable; the length GetModuleFileNameA returns bounds the
// string, so a failed call (0) gives an empty path.
std::string ModulePath() {
  char path[MAX_PATH * 2] = {};
  DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, n);
}

// Major version times 100 plus minor, so 6.1 gives 601; 0 when the version cannot be read, which
// counts as older than any real version.
DWORD WindowsVersion() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!::GetVersionExA(&version)) return 0;
  return version.dwMajorVersion * 100 + version.dwMinorVersion;
}

// A folder's identity on its volume, for telling whether two paths name it.
std::optional<std::pair<DWORD, ULONGLONG>> FolderIdentity(const std::string& path) {
  // Opened with no access rights and backup semantics, which is enough to open a folder and read
  // its identity without locking it for others.
  win32::UniqueHandle folder(::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  // The volume serial number and the 64-bit file index together identify the folder whatever path
  // spelling led to it.
  if (!folder || !::GetFileInformationByHandle(folder.get(), &info)) return std::nullopt;
  return std::make_pair(info.dwVolumeSerialNumber,
                        (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

// Shared by both program workers: the process is taken even when the worker was given up, so the
// caller can still follow a program that started.
template <typename Worker>
RunResult RunOnWorker(const std::shared_ptr<Worker>& worker) {
  bool finished = ui::RunWorker(worker, SilentRun());
  // A worker that did not finish leaves its result unread, and a default RunResult is answered
  // instead.
  RunResult result = finished ? worker->Result() : RunResult{};
  result.process = worker->Process();
  // Cancelled when the wait gave the worker up or the script's KUVO_IsCancelled variable is true,
  // even if the program itself ended normally.
  result.cancelled = !finished || IsTrue(Variables().Get("KUVO_IsCancelled"));
  return result;
}

// Each method maps one platform request onto Win32 or the engine's UI helpers; the only state it
// keeps is the plug-in context.
class Win32ProcessPlatform : public ProcessPlatform {
 public:
  // --- Programs --------------------------------------------------------------------
  RunResult RunProgram(const RunJob& job, const std::string& bitnessMode) override {
    return RunOnWorker(std::make_shared<TRunApp>(job, bitnessMode));
  }

  RunResult RunProgramAs(const RunAsJob& job, const std::string& bitnessMode) override {
    return RunOnWorker(std::make_shared<TRunAs>(job, bitnessMode));
  }

  std::string CurrentFolder() override {
    char buffer[MAX_PATH + 1] = {};
    DWORD n = ::GetCurrentDirectoryA(sizeof buffer, buffer);
    // GetCurrentDirectoryA answers the needed size when the buffer is too small, so n at or above
    // the buffer size yields an empty folder, as does a failure (0).
    return n < sizeof buffer ? std::string(buffer, n) : std::string();
  }

  void SetCurrentFolder(const std::string& folder) override {
    // An empty folder leaves the current folder unchanged.
    if (!folder.empty()) ::SetCurrentDirectoryA(folder.c_str());
  }

  // --- Files of a light-mode run -------------------------------------------------------
  std::optional<std::string> EngineImage() override {
    std::optional<std::string> file = win32::ReadWholeFile(ModulePath());
    if (!file) return std::nullopt;
    // StubSize finds where the program proper ends inside the file; everything after it is cut off
    // below, and a size beyond the file's length means the file cannot be used.
    std::optional<uint64_t> size = StubSize(*file);
    if (!size || *size > file->size()) return std::nullopt;
    file->resize(static_cast<size_t>(*size));
    return file;
  }

  std::string EngineFolder() override { return ExtractFileDir(ModulePath()); }
  std::optional<std::string> ReadFile(const std::string& path) override { return win32::ReadWholeFile(path); }
  bool CreateNewFile(const std::string& path, const std::string& data) override {
    return win32::CreateNewFile(path, data);
  }
  bool CopyToNewFile(const std::string& from, const std::string& to) override {
    // TRUE makes the copy fail when the target exists, matching the "new file" contract.
    return ::CopyFileA(from.c_str(), to.c_str(), TRUE) != FALSE;
  }
  bool FileExists(const std::string& path) override { return win32::FileExists(path); }
  bool RenameFile(const std::string& from, const std::string& to) override {
    return ::MoveFileA(from.c_str(), to.c_str()) != FALSE;
  }
  bool RemoveFile(const std::string& path) override { return ::DeleteFileA(path.c_str()) != FALSE; }
  void DeleteAtRestart(const std::string& path) override {
    ::MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  bool SameFolder(const std::string& a, const std::string& b) override {
    std::optional<std::pair<DWORD, ULONGLONG>> first = FolderIdentity(a), second = FolderIdentity(b);
    if (first && second) return *first == *second;
    // When either folder cannot be opened, the paths are compared as text, case-insensitively and
    // with a trailing backslash on both, so "C:\A" and "c:\a\" match.
    return EqualsNoCase(WithTrailingBackslash(a), WithTrailingBackslash(b));
  }

  // --- Processes and windows -----------------------------------------------------------
  std::vector<ProcessEntry> Processes() override {
    std::vector<ProcessEntry> processes;
    win32::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    // A snapshot that cannot be taken answers an empty list.
    if (!snapshot) return processes;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32First(snapshot.get(), &entry); more; more = ::Process32Next(snapshot.get(), &entry))
      processes.push_back({entry.th32ProcessID, entry.szExeFile});
    return processes;
  }

  uint32_t OwnProcessId() override { return ::GetCurrentProcessId(); }

  // Ended from outside: a thread started in the process to call ExitProcess
  // cannot end a 64-bit process from this 32-bit one.
  bool EndProcess(uint32_t id) override {
    // The debug privilege lets OpenProcess reach processes of other users; if it cannot be
    // enabled, the open may still fail and false is answered.
    win32::EnablePrivilege("SeDebugPrivilege");
    win32::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
    // Exit code 0 is given to the ended process.
    if (!process || !::TerminateProcess(process.get(), 0)) return false;
    ::WaitForSingleObject(process.get(), kEndProcessWaitMs);
    return true;
  }

  std::vector<TopWindow> TopLevelWindows() override {
    std::vector<TopWindow> windows;
    // The desktop's first child is the top of the Z order and GW_HWNDNEXT walks down it, so the
    // list keeps that order.
    for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
      // Longer class names and titles are cut to fit these buffers.
      char name[256] = {}, title[1024] = {};
      ::GetClassNameA(w, name, sizeof name);
      ::GetWindowTextA(w, title, sizeof title);
      windows.push_back({reinterpret_cast<uintptr_t>(w), name, title});
    }
    return windows;
  }

  // Both messages are posted, so this returns at once without knowing whether the window closes.
  void AskToClose(uintptr_t window) override {
    HWND w = reinterpret_cast<HWND>(window);
    ::PostMessageA(w, WM_CANCELMODE, 0, 0);
    ::PostMessageA(w, WM_CLOSE, 0, 0);
  }

  // --- Services and the restart ----------------------------------------------------------
  int ServiceState(const std::string& computer, const std::string& service) override {
    return static_cast<int>(QueryServiceState(computer, service));
  }

  bool WriteRegistryString(Hive hive, const std::string& key, const std::string& name,
                           const std::string& data) override {
    win32::RegKey k;
    HKEY root = hive == Hive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    if (k.Create(root, key.c_str(), KEY_SET_VALUE) != ERROR_SUCCESS) return false;
    // The size counts the terminating null, as REG_SZ data needs.
    return ::RegSetValueExA(k.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
  }

  bool RequestRestart() override {
    // ExitWindowsEx needs the shutdown privilege in this process's token before it grants a
    // reboot.
    win32::EnablePrivilege("SeShutdownPrivilege");
    return ::ExitWindowsEx(EWX_REBOOT, kRestartReason) != FALSE;
  }

  // --- Scheduled tasks ---------------------------------------------------------------------
  LocalTime Now() override {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // Seconds are dropped; LocalTime carries the date, the hour and the minute.
    return {{now.wYear, now.wMonth, now.wDay}, now.wHour, now.wMinute};
  }
  void ScheduleTask(const TaskPlan& plan) override { SaveWorkItem(plan); }
  void DeleteScheduledTask(const std::string& computer, const std::string& name) override {
    DeleteWorkItem(computer, name);
  }

  // --- Notification area ---------------------------------------------------------------------
  void HideToTray(bool showIcon) override { ui::WizardHideToTray(showIcon); }
  void ShowTrayIcon() override { ui::WizardShowTrayIcon(); }
  void RestoreFromTray() override { ui::WizardRestoreFromTray(); }
  void RemoveTrayIcon() override { ui::WizardRemoveTrayIcon(); }

  // --- Plug-ins -------------------------------------------------------------------------------
  PluginReply CallPlugin(const PluginCall& call) override {
    // The MSI plug-in is recognised by its file name alone, case-insensitively, whatever folder it
    // is loaded from.
    bool msiPlugin = EqualsNoCase(ExtractFileName(call.library), kMsiPluginName);
    bool oldSystem = WindowsVersion() < 601;
    std::optional<win32::FsRedirectionBracket> bracket;
    // Every other plug-in, and the MSI plug-in on systems older than 601, runs inside the bracket
    // of the call's bitness mode, held on this thread until the call returns.
    if (!msiPlugin || oldSystem) bracket.emplace(call.bitnessMode);
    // Without a main window, the plug-in receives a null owner window.
    HWND window = ui::MainWindow() ? ui::MainWindow()->Window() : nullptr;
    // The context is passed by address so a plug-in's changes to it carry over to the next call;
    // the last argument is true only for the MSI plug-in on an older system.
    auto worker = std::make_shared<TScriptThread>(call, window, &pluginContext_, msiPlugin && oldSystem);
    bool finished = ui::RunWorker(worker, SilentRun());
    PluginReply reply = finished ? worker->Reply() : PluginReply{};
    // A given-up call answers a default reply marked abandoned.
    reply.abandoned = !finished;
    return reply;
  }

  // --- Messages --------------------------------------------------------------------------------
  void ShowError(const std::string& caption, const std::string& text) override {
    // When a message port exists, the box goes through it so the wizard owns it.
    if (ui::MessagePort* port = ui::CurrentMessagePort()) {
      port->ShowMessageBox(caption, text, MB_OK | MB_ICONERROR);
      return;
    }
    ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
  }

 private:
  // The plug-ins' own value, kept from one plug-in call to the next.
  uint32_t pluginContext_ = 0;
};

}  // namespace

ProcessPlatform& SystemProcessPlatform() {
  // One platform per process, built on first use; its plug-in context lives as long as the
  // process.
  static Win32ProcessPlatform platform;
  return platform;
}

void RegisterProcessCommands(CommandTable& table) {
  RegisterProcessCommands(table, SystemProcessPlatform());
  // The four commands that start programs or schedule tasks get the extra handling BracketCommands
  // applies to the names listed.
  BracketCommands(table, {"Run Program", "Run Program As", "Run Light Mode Setup", "Schedule Task"});
}

// The plug-in command over the same platform instance, so plug-in calls share one context.
void RunPluginCommand(Interpreter& in) { RunPluginCommand(in, SystemProcessPlatform()); }

void FinishProcessCommands() {
  // No script runs any more to learn it: the trace keeps it.
  for (const std::string& failure : SettleLightModeRuns(SystemProcessPlatform(), true)) Trace().Write(failure);
}

}  // namespace qm
