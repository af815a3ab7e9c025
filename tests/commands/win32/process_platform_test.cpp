// The process family's platform under Wine: real programs (a helper built with
// the tests), a real service, the task scheduler, plug-in libraries that
// behave and that misbehave, the registry, and the exception guard.
#include <gtest/gtest.h>
#include <windows.h>

#include <mstask.h>
#include <objbase.h>

#include <fstream>
#include <sstream>

#include "commands/plugin_worker_win32.h"
#include "commands/process_commands.h"
#include "commands/service_query_win32.h"
#include "commands/task_scheduler_win32.h"
#include "script/comma_text.h"
#include "script/variables.h"
#include "ui/mainwindow/main_window.h"
#include "win32/handles.h"
#include "win32/seh_guard.h"
#include "win32/text.h"

namespace qm {
namespace {

// The folder of the running test program. The helper program and the plug-in libraries are built
// next to it, and callers append their file names directly to this folder.
std::string BinFolder() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return ExtractFileDir(path);
}

std::string TempFolder() {
  char path[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, path);
  // Ensures a trailing separator, so file names can be appended to the folder in every case.
  return WithTrailingBackslash(path);
}

// Reads the whole file unchanged. A file that cannot be opened gives an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class ProcessPlatformTest : public ::testing::Test {
 protected:
  // Every test starts with an empty variable store and the cancel flag off. The run and plug-in
  // calls read KUVO_IsCancelled, and the cancel tests set it.
  void SetUp() override {
    TVariableManager& vars = Variables();
    vars.Clear();
    vars.Put("SILENT", "FALSE");
    vars.Put("KUVO_IsCancelled", "FALSE");
  }
  // Turns the cancel flag off again, because the store returned by Variables() outlives each test
  // and a TRUE left behind would cancel the next test's waits.
  void TearDown() override { Variables().Put("KUVO_IsCancelled", "FALSE"); }

  static std::string Helper() { return BinFolder() + "process_helper.exe"; }

  // Runs the helper hidden, from the binary folder. With wait false the call returns while the
  // helper may still be running.
  RunResult Run(const std::string& arguments, bool wait = true) {
    RunJob job;
    job.program = Helper();
    job.arguments = arguments;
    job.folder = BinFolder();
    job.hidden = true;
    job.wait = wait;
    return platform.RunProgram(job, "Win32");
  }

  // Ends every helper still running.
  void EndHelpers() {
    // Matches by executable name regardless of case, so it ends every copy of the helper,
    // including ones started by other tests.
    for (const ProcessEntry& p : platform.Processes())
      if (EqualsNoCase(p.exeName, "process_helper.exe")) platform.EndProcess(p.id);
  }

  ProcessPlatform& platform = SystemProcessPlatform();
};

// --- Programs ------------------------------------------------------------------------------

TEST_F(ProcessPlatformTest, RunProgramReadsTheExitCode) {
  struct Case {
    const char* arguments;
    int32_t code;
  };
  // The crash case expects the access-violation code, because the helper's exception filter ends
  // it with that code. The case "exit -3" checks that a negative code comes back signed. The case
  // that prints a million bytes must still report the helper's own code, 3.
  const Case cases[] = {
      {"exit 42", 42},
      {"exit -3", -3},
      {"crash", static_cast<int32_t>(0xC0000005u)},
      {"print 1000000", 3},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.arguments);
    EXPECT_EQ(r.start, RunStart::Started) << c.arguments;
    EXPECT_FALSE(r.cancelled) << c.arguments;
    EXPECT_EQ(ExitCodeOf(r), c.code) << c.arguments;
  }
}

TEST_F(ProcessPlatformTest, RunProgramOfAMissingProgramFails) {
  RunJob job;
  job.program = BinFolder() + "no such program.exe";
  RunResult r = platform.RunProgram(job, "Win32");
  // A program that cannot be started is reported as a shell failure, with -1 as its exit code.
  EXPECT_EQ(r.start, RunStart::ShellFailed);
  EXPECT_EQ(ExitCodeOf(r), -1);
}

TEST_F(ProcessPlatformTest, RunProgramWithoutWaitingReportsAProgramStillRunning) {
  RunResult r = Run("sleep 3000", false);
  // Without waiting, the exit code reads as still active. The returned process can be waited on
  // later: the helper sleeps for 3 s, well within the 10 s limit.
  EXPECT_EQ(ExitCodeOf(r), run_exit::kStillActive);
  ASSERT_TRUE(r.process);
  EXPECT_FALSE(r.process->Ended());
  EXPECT_TRUE(r.process->WaitForEnd(10000));
  EXPECT_TRUE(r.process->Ended());
}

TEST_F(ProcessPlatformTest, ACancelStopsTheWaitNotTheProgram) {
  // With the flag already set, the wait ends at once with the cancelled code. The helper, which
  // would sleep for a minute, keeps running, and the test ends it through the process list.
  Variables().Put("KUVO_IsCancelled", "TRUE");
  RunResult r = Run("sleep 60000");
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(ExitCodeOf(r), run_exit::kCancelled);
  ASSERT_TRUE(r.process);
  EXPECT_FALSE(r.process->Ended()) << "the program goes on";

  // Terminate Process's way of ending it.
  std::optional<uint32_t> id;
  for (const ProcessEntry& p : platform.Processes())
    if (EqualsNoCase(p.exeName, "process_helper.exe")) id = p.id;
  ASSERT_TRUE(id);
  EXPECT_TRUE(platform.EndProcess(*id));
  EXPECT_TRUE(r.process->Ended());
  // An id a million above the engine's own is taken to belong to no process, so ending it fails.
  EXPECT_FALSE(platform.EndProcess(platform.OwnProcessId() + 1000000)) << "no such process";
}

TEST_F(ProcessPlatformTest, RunProgramAsStartsWithFolderEnvironmentAndQuotedCommandLine) {
  // The report path contains spaces, so the command line must quote it. The expected report holds
  // the working folder without its trailing backslash, then the quoted program and its arguments,
  // then QM_PROBE taken from the CRLF-separated environment block.
  std::string report = TempFolder() + "qm run as report.txt";
  ::DeleteFileA(report.c_str());
  RunAsJob job;
  job.program = Helper();
  job.folder = TempFolder();
  job.arguments = "report \"" + report + "\"";
  job.showMode = 1;
  job.environment = "QM_PROBE=probe value\r\nOTHER=1";
  RunResult r = platform.RunProgramAs(job, "Win32");
  ASSERT_EQ(r.start, RunStart::Started);
  EXPECT_EQ(ExitCodeOf(r), 0);
  std::string text = ReadText(report);
  EXPECT_EQ(text,
            WithoutTrailingBackslash(TempFolder()) + "\n\"" + Helper() + "\" report \"" + report + "\"\nprobe value\n");
  ::DeleteFileA(report.c_str());
}

// A window of the desktop shell's class, made when the system shows none.
class DesktopShellWindow {
 public:
  // Does nothing when a window of that class already exists. Otherwise it registers the class and
  // creates a hidden 1×1 popup, and it remembers only what it made itself, so the destructor
  // undoes just that.
  DesktopShellWindow() {
    if (::FindWindowA(kClass, nullptr)) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = kClass;
    registered_ = ::RegisterClassA(&wc) != 0;
    window_ = ::CreateWindowExA(0, kClass, "Program Manager", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                ::GetModuleHandleA(nullptr), nullptr);
  }
  ~DesktopShellWindow() {
    if (window_) ::DestroyWindow(window_);
    if (registered_) ::UnregisterClassA(kClass, ::GetModuleHandleA(nullptr));
  }
  DesktopShellWindow(const DesktopShellWindow&) = delete;
  DesktopShellWindow& operator=(const DesktopShellWindow&) = delete;

 private:
  static constexpr const char* kClass = "Progman";
  bool registered_ = false;
  HWND window_ = nullptr;
};

// An unknown user with a password containing backslashes cannot be logged on, so the start fails
// with the create-failed code.
TEST_F(ProcessPlatformTest, RunProgramAsReportsWhatItCannotDo) {
  std::string report = TempFolder() + "qm de-elevated report.txt";
  ::DeleteFileA(report.c_str());
  RunAsJob job;
  job.program = Helper();
  job.arguments = "report \"" + report + "\"";
  job.user = "nobody";
  job.password = "pass\\\\word";
  RunResult r = platform.RunProgramAs(job, "Win32");
  EXPECT_EQ(ExitCodeOf(r), run_exit::kCreateFailed) << "the system cannot log the user on";

  job.user = std::string(kDeElevatedUser);
  job.wait = true;
  HANDLE raw = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw));
  win32::UniqueHandle token(raw);
  char buffer[64] = {};
  DWORD size = 0;
  ASSERT_TRUE(::GetTokenInformation(token.get(), TokenIntegrityLevel, buffer, sizeof buffer, &size));
  PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
  // The integrity level is the last sub-authority of the token's label SID. 0x3000 is the high
  // mandatory level, so any level below it means the engine is not elevated.
  DWORD level = *::GetSidSubAuthority(sid, *::GetSidSubAuthorityCount(sid) - 1);
  if (level < 0x3000) {
    r = platform.RunProgramAs(job, "Win32");
    EXPECT_EQ(ExitCodeOf(r), 0) << "an engine that is not elevated runs it itself";
    ::DeleteFileA(report.c_str());
    return;
  }
  // An elevated engine with no desktop shell to take the rights from reports
  // that, and does not start the program with its own rights.
  if (!::FindWindowA("Progman", nullptr)) {
    r = platform.RunProgramAs(job, "Win32");
    EXPECT_EQ(ExitCodeOf(r), run_exit::kShellProcessUnavailable);
    EXPECT_EQ(::GetFileAttributesA(report.c_str()), INVALID_FILE_ATTRIBUTES) << "the program must not run";
  }
  // With a desktop shell the program starts with the shell's rights. When the
  // system has none, a window of its class stands for it: its process, this
  // test's, is then the shell.
  DesktopShellWindow shell;
  ASSERT_TRUE(::FindWindowA("Progman", nullptr));
  r = platform.RunProgramAs(job, "Win32");
  EXPECT_EQ(r.start, RunStart::Started);
  EXPECT_EQ(ExitCodeOf(r), 0);
  EXPECT_NE(ReadText(report).find("report"), std::string::npos) << "the program ran";
  ::DeleteFileA(report.c_str());
}

// --- Services ----------------------------------------------------------------------------

class ServiceHandle {
 public:
  // Closes the handle when it goes out of scope and skips a null one. A service handle declared
  // after its manager is therefore closed before it.
  explicit ServiceHandle(SC_HANDLE h) : h_(h) {}
  ~ServiceHandle() {
    if (h_) ::CloseServiceHandle(h_);
  }
  SC_HANDLE get() const { return h_; }

 private:
  SC_HANDLE h_;
};

// Polls the local service, given by the empty machine name, 100 times at 100 ms intervals, so it
// gives up after about 10 s.
bool AwaitState(const char* service, DWORD state) {
  for (int i = 0; i < 100; ++i) {
    if (QueryServiceState("", service) == state) return true;
    ::Sleep(100);
  }
  return false;
}

TEST_F(ProcessPlatformTest, CheckServiceFollowsAServiceThroughItsStates) {
  const char* name = "QmTestService";
  ServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  ASSERT_TRUE(manager.get());
  // The path is quoted because the binary folder may contain spaces.
  std::string binary = "\"" + BinFolder() + "test_service.exe\"";
  ServiceHandle service(::CreateServiceA(manager.get(), name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                         SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, binary.c_str(), nullptr, nullptr,
                                         nullptr, nullptr, nullptr));
  ASSERT_TRUE(service.get()) << ::GetLastError();
  EXPECT_EQ(ServiceStateName(platform.ServiceState("", name)), "STOPPED");
  ASSERT_TRUE(::StartServiceA(service.get(), 0, nullptr));
  ASSERT_TRUE(AwaitState(name, SERVICE_RUNNING));
  EXPECT_EQ(ServiceStateName(platform.ServiceState("", name)), "RUNNING");
  SERVICE_STATUS status{};
  ASSERT_TRUE(::ControlService(service.get(), SERVICE_CONTROL_PAUSE, &status));
  ASSERT_TRUE(AwaitState(name, SERVICE_PAUSED));
  EXPECT_EQ(ServiceStateName(platform.ServiceState("", name)), "PAUSED");
  ::ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
  ASSERT_TRUE(AwaitState(name, SERVICE_STOPPED));
  EXPECT_EQ(ServiceStateName(platform.ServiceState("", name)), "STOPPED");
  ASSERT_TRUE(::DeleteService(service.get()));
  // Once the service is deleted, a name with no service behind it reads as not installed.
  EXPECT_EQ(ServiceStateName(platform.ServiceState("", "QmNoSuchService")), "NOTINSTALLED");
}

// --- Scheduled tasks -------------------------------------------------------------------------

void StartScheduler() {
  // Starts the scheduler service if it can be opened, then waits for it. A failure here is not
  // reported; the later lookup of the task reveals it.
  ServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  ServiceHandle service(::OpenServiceA(manager.get(), "Schedule", SERVICE_START | SERVICE_QUERY_STATUS));
  if (service.get()) ::StartServiceA(service.get(), 0, nullptr);
  AwaitState("Schedule", SERVICE_RUNNING);
}

// Holds what a stored task contains: whether it exists, its program, its flags, how many triggers
// it has, and the first trigger only.
struct FoundTask {
  bool found = false;
  std::wstring program;
  TASK_TRIGGER trigger{};
  WORD triggers = 0;
  DWORD flags = 0;
};

// Needs COM to be initialized by the caller. If the scheduler cannot be created or no task has
// that name, found stays false.
FoundTask FindTask(const std::wstring& name) {
  FoundTask found;
  win32::ComPtr<ITaskScheduler> scheduler;
  if (FAILED(::CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                scheduler.PutVoid())))
    return found;
  win32::ComPtr<ITask> task;
  if (FAILED(scheduler->Activate(name.c_str(), IID_ITask, reinterpret_cast<IUnknown**>(task.Put())))) return found;
  found.found = true;
  LPWSTR program = nullptr;
  if (SUCCEEDED(task->GetApplicationName(&program))) {
    found.program = program;
    ::CoTaskMemFree(program);
  }
  task->GetFlags(&found.flags);
  task->GetTriggerCount(&found.triggers);
  win32::ComPtr<ITaskTrigger> trigger;
  if (found.triggers && SUCCEEDED(task->GetTrigger(0, trigger.Put()))) {
    // The trigger structure's size field must be set before GetTrigger fills the structure in.
    found.trigger.cbTriggerSize = sizeof found.trigger;
    trigger->GetTrigger(&found.trigger);
  }
  return found;
}

TEST_F(ProcessPlatformTest, ScheduledTasksAreCreatedReplacedAndDeleted) {
  StartScheduler();
  HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string name = "Quillmere Test Task";
  // Removes a task left behind by an earlier run, so the first lookup sees only what this test
  // creates.
  platform.DeleteScheduledTask("", name);

  TaskParameters p;
  p.name = name;
  p.scheduled = "TRUE";
  p.days = "Friday and Monday";
  p.startDate = "6/1/2031";
  // The flag text sets the interactive flag and leaves run-only-if-logged-on clear, as checked
  // below.
  p.interactiveAndLoggedOn = "TRUE|FALSE";
  p.program = Helper();
  p.folder = BinFolder();
  p.arguments = "exit 0";
  {
    TaskPlan plan;
    PlanTask(p, platform.Now(), plan);
    platform.ScheduleTask(plan);
  }
  FoundTask task = FindTask(L"Quillmere Test Task");
  ASSERT_TRUE(task.found);
  EXPECT_EQ(task.triggers, 1);
  EXPECT_EQ(task.trigger.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
  EXPECT_EQ(task.trigger.Type.Weekly.rgfDaysOfTheWeek, TASK_MONDAY);
  EXPECT_EQ(task.trigger.wBeginYear, 2031);
  EXPECT_EQ(task.trigger.wBeginMonth, 6);
  EXPECT_EQ(task.trigger.wBeginDay, 1);
  EXPECT_TRUE(task.flags & TASK_FLAG_INTERACTIVE);
  EXPECT_FALSE(task.flags & TASK_FLAG_RUN_ONLY_IF_LOGGED_ON);

  // Scheduled again with a date that is no date: the same work item, one
  // trigger, starting today.
  p.startDate = "12:00 AM";
  p.days = "every day";
  {
    TaskPlan plan;
    PlanTask(p, platform.Now(), plan);
    platform.ScheduleTask(plan);
  }
  task = FindTask(L"Quillmere Test Task");
  ASSERT_TRUE(task.found);
  EXPECT_EQ(task.triggers, 1);
  EXPECT_EQ(task.trigger.TriggerType, TASK_TIME_TRIGGER_DAILY);
  SYSTEMTIME today{};
  ::GetLocalTime(&today);
  EXPECT_EQ(task.trigger.wBeginYear, today.wYear);
  EXPECT_EQ(task.trigger.wBeginMonth, today.wMonth);
  EXPECT_EQ(task.trigger.wBeginDay, today.wDay);

  platform.DeleteScheduledTask("", name);
  EXPECT_FALSE(FindTask(L"Quillmere Test Task").found);
  // Balances only a successful initialization. S_FALSE, returned when COM was already initialized
  // on this thread, also counts as success.
  if (SUCCEEDED(com)) ::CoUninitialize();
}

TEST_F(ProcessPlatformTest, AWorkItemAlwaysGetsItsAccountTheSystemsWhenEmpty) {
  HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  win32::ComPtr<ITaskScheduler> scheduler;
  ASSERT_TRUE(SUCCEEDED(::CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                           scheduler.PutVoid())));
  // Both an empty account and a named one must be written into the work item, and read back
  // unchanged. A named account is given a password; the empty one is not.
  for (const char* account : {"", "svc"}) {
    // A new work item, never saved: what it holds is what the plan set.
    win32::ComPtr<ITask> task;
    ASSERT_TRUE(SUCCEEDED(scheduler->NewWorkItem(L"Quillmere Account Test", CLSID_CTask, IID_ITask,
                                                 reinterpret_cast<IUnknown**>(task.Put()))));
    TaskPlan plan;
    plan.program = Helper();
    plan.account = account;
    plan.password = *account ? "secret" : "";
    ConfigureWorkItem(task.get(), plan);
    LPWSTR set = nullptr;
    // Returns S_OK only when account information was set on the work item, so a plan that skipped
    // the empty account would fail here.
    ASSERT_EQ(task->GetAccountInformation(&set), S_OK) << "no account was set for \"" << account << "\"";
    EXPECT_EQ(win32::Narrow(set), account);
    ::CoTaskMemFree(set);
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
}

// --- Plug-ins -------------------------------------------------------------------------------

// A main window whose watchdogs can give a plug-in up.
struct NoWizard : ui::MainWindowOwner {
  void RestoreWizard() override {}
  HWND PageWindow() const override { return nullptr; }
};

// The default state is comma text of name,value pairs, which the plug-in receives and may return
// changed.
PluginReply CallPlugin(ProcessPlatform& platform, const std::string& library, const std::string& parameters,
                       const std::string& state = "GREETING,hello,X,1") {
  PluginCall call;
  call.library = library;
  call.parameters = parameters;
  call.state = state;
  call.bitnessMode = "Win32";
  return platform.CallPlugin(call);
}

TEST_F(ProcessPlatformTest, TheSamplePluginTakesAndGivesTheState) {
  std::string library = BinFolder() + "texttools.dll";
  PluginReply reply = CallPlugin(platform, library, "upper GREETING; set NEW=a value; delete X; calls N");
  ASSERT_EQ(reply.kind, PluginReply::Kind::Result);
  TVariableManager state;
  // The reply text is loaded into a separate variable store, so each variable the plug-in changed,
  // added or deleted can be checked by name.
  state.Restore(reply.text);
  EXPECT_EQ(state.Get("GREETING"), "HELLO");
  EXPECT_EQ(state.Get("NEW"), "a value");
  EXPECT_FALSE(state.Exists("X"));
  std::string first = state.Get("N");

  reply = CallPlugin(platform, library, "calls N");
  ASSERT_EQ(reply.kind, PluginReply::Kind::Result);
  state.Restore(reply.text);
  // N must rise by one between calls, so the library's state is kept from one call to the next.
  EXPECT_EQ(std::stoi(state.Get("N")), std::stoi(first) + 1) << "the context value lasts from call to call";

  EXPECT_EQ(CallPlugin(platform, library, "set A=1; raise").kind, PluginReply::Kind::NoResult)
      << "an exception counts as nothing returned";
  EXPECT_EQ(CallPlugin(platform, library, "no such action").kind, PluginReply::Kind::NoResult);
}

TEST_F(ProcessPlatformTest, AMisbehavingPluginCannotHarmTheEngine) {
  using Kind = PluginReply::Kind;
  std::string library = BinFolder() + "misbehaving_plugin.dll";
  struct Case {
    const char* mode;
    Kind kind;
  };
  // Case av1 faults in the call made without a buffer and yields no result; av2 faults in the call
  // made with one and yields a malformed reply. Case odd returns a name without its value and
  // still counts as a result.
  const Case cases[] = {
      {"echo", Kind::Result},        {"minus", Kind::Malformed}, {"huge", Kind::Malformed}, {"noterm", Kind::Malformed},
      {"overflow", Kind::Malformed}, {"av1", Kind::NoResult},    {"av2", Kind::Malformed},  {"odd", Kind::Result},
  };
  for (const Case& c : cases) {
    PluginReply reply = CallPlugin(platform, library, c.mode);
    EXPECT_EQ(reply.kind, c.kind) << c.mode;
  }
  // After every failure above, the same library still echoes the state unchanged.
  EXPECT_EQ(CallPlugin(platform, library, "echo").text, "GREETING,hello,X,1");

  std::string notALibrary = TempFolder() + "qm not a library.dll";
  std::ofstream(notALibrary) << "text";
  // Covers a library with no entry point, a file that does not exist, and a text file with a .dll
  // name. Each one must be reported as not loaded.
  for (const std::string& path : {BinFolder() + "no_entry_plugin.dll", BinFolder() + "missing.dll", notALibrary})
    EXPECT_EQ(CallPlugin(platform, path, "echo").kind, Kind::NotLoaded) << path;
  ::DeleteFileA(notALibrary.c_str());
}

TEST_F(ProcessPlatformTest, ACancelledPluginStopsOrIsGivenUp) {
  std::string library = BinFolder() + "misbehaving_plugin.dll";
  Variables().Put("KUVO_IsCancelled", "TRUE");
  // The busy plug-in's progress callback reports the cancel, so the plug-in returns -1 by itself,
  // with no result, and is not abandoned.
  PluginReply reply = CallPlugin(platform, library, "busy");
  EXPECT_FALSE(reply.abandoned) << "a plug-in that asks stops by itself";
  EXPECT_EQ(reply.kind, PluginReply::Kind::NoResult);

  NoWizard owner;
  // Shortens the watchdog so the hang is given up after 300 ms. The default interval is restored
  // afterwards, because the setting is static and would otherwise affect later tests.
  ui::TImageListPool::SetWatchdogInterval(300);
  ui::TImageListPool main(owner);
  reply = CallPlugin(platform, library, "hang");
  EXPECT_TRUE(reply.abandoned) << "the watchdog gives up a plug-in that never returns";
  ui::TImageListPool::SetWatchdogInterval(ui::kWatchdogIntervalMs);
}

// --- Registry, guard --------------------------------------------------------------------------

TEST_F(ProcessPlatformTest, TheResumeEntryIsWrittenAsGiven) {
  // Data with quotes and a space in it must be stored exactly as given, and the value is deleted
  // afterwards.
  const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
  const std::string data = "\"C:\\Down loads\\setup.exe\" /s";
  ASSERT_TRUE(platform.WriteRegistryString(Hive::CurrentUser, key, "QMTEST01", data));
  char buffer[256] = {};
  DWORD size = sizeof buffer;
  ASSERT_EQ(::RegGetValueA(HKEY_CURRENT_USER, key, "QMTEST01", RRF_RT_REG_SZ, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(buffer), data);
  win32::RegKey k;
  ASSERT_EQ(k.Open(HKEY_CURRENT_USER, key, KEY_SET_VALUE), ERROR_SUCCESS);
  ::RegDeleteValueA(k.get(), "QMTEST01");
}

// Each function matches the guarded-call signature. Fault writes through a null pointer, Raise
// throws a custom code, and Fine only sets the flag it is given.
void Fault(void*) {
  volatile int* nothing = nullptr;
  *nothing = 1;
}
void Raise(void*) { ::RaiseException(0xE0001234, 0, 0, nullptr); }
void Fine(void* flag) { *static_cast<bool*>(flag) = true; }

TEST(SehGuardTest, AnUnhandledExceptionEndsOnlyTheCall) {
  // Repeating the rounds shows that the guard can be used again after it caught a fault, and that
  // it reports each exception's own code every time.
  for (int round = 0; round < 3; ++round) {
    win32::GuardedCallResult r = win32::CallGuarded(Fault, nullptr);
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.exceptionCode, 0xC0000005u);
    r = win32::CallGuarded(Raise, nullptr);
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.exceptionCode, 0xE0001234u);
  }
  bool ran = false;
  EXPECT_TRUE(win32::CallGuarded(Fine, &ran).completed);
  EXPECT_TRUE(ran);
  // The engine's own exceptions still work after the guard was used.
  EXPECT_THROW(throw std::runtime_error("still fine"), std::runtime_error);
}

}  // namespace
}  // namespace qm
