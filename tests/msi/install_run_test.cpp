// One installer run step by step against fakes of msi.dll, the machine and the
// thread: what it hands the installer for each kind of run, how it waits while
// another installation runs, how the outcome and its text come about, the
// properties file and the trace, and what a cancel does. These fakes also stand
// in for what the platform at hand does not reproduce (a cancel answered by the
// handler, error texts, a full disk).
#include "msi/install_run.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fake_installer.h"
#include "script/text.h"

namespace qm::msi {
namespace {

using testing::FakeEditor;
using testing::FakeHost;
using testing::FakeInstallerApi;
using testing::FakeMachine;
namespace im = ui::installer_message;

constexpr const char* kProduct = "{12345678-9ABC-DEF0-1234-56789ABCDEF0}";
constexpr const char* kPropertiesFile = "C:\\Temp\\{12345678-9ABC-DEF0-1234-56789ABCDEF0}";

// Every test starts from a first install of one package whose data folder the fake machine already
// has; a test changes `p` or the fakes before calling `Run`.
class InstallRunTest : public ::testing::Test {
 protected:
  // The data folder is put on the fake machine so that a default run has no "create" step;
  // `AMissingDataFolderIsMadeAndTheProductStateChoosesTheLine` clears it to get one.
  InstallRunTest() {
    p.kind = RunKind::Install;
    p.package = "C:\\Temp\\zyr1\\setup.msi";
    p.target = "C:\\App\\";
    p.productCode = kProduct;
    p.dataFolder = "C:\\Setup\\data\\";
    p.cacheFolder = "C:\\Cache\\{R}\\";
    p.caption = "Demo - Quillmere Wizard";
    machine.folders.insert(p.dataFolder);
  }
  // Every call passes the same fakes, so calls, reports, log lines and shell steps pile up across
  // several runs in one test.
  RunOutcome Run() { return RunInstallation(p, api, editor, machine, host); }
  // The command line of the last install call.
  std::string Line() const {
    // Walks backward so that a test with two runs sees the latest line. Only "install " and "patch
    // " entries count, so the "open" and "action" calls of the package route never match. The line
    // is the text after the first '|', and it is empty when no entry matches.
    for (auto it = api.calls.rbegin(); it != api.calls.rend(); ++it)
      if (it->rfind("install ", 0) == 0 || it->rfind("patch ", 0) == 0) return it->substr(it->find('|') + 1);
    return {};
  }

  RunParameters p;
  FakeInstallerApi api;
  FakeEditor editor;
  FakeMachine machine;
  FakeHost host;
};

// With nothing set up, the fake answers success: the fixture's install yields the temp-packages
// step first, three package edits in order, one install call and progress reports at 0, 50 and 100
// of a 0 to 100 range.
TEST_F(InstallRunTest, AFirstInstallEditsThePackageAndInstallsIt) {
  RunOutcome out = Run();
  EXPECT_FALSE(out.failed);
  EXPECT_EQ(machine.log.front(), "temp packages {12345678-9ABC-DEF0-1234-56789ABCDEF0}");
  EXPECT_EQ(editor.edits, (std::vector<std::string>{"properties C:\\Temp\\zyr1\\setup.msi",
                                                    "platform C:\\Temp\\zyr1\\setup.msi Win32",
                                                    "no elevation C:\\Temp\\zyr1\\setup.msi"}));
  ASSERT_EQ(api.calls.size(), 1u);
  EXPECT_EQ(api.calls[0].substr(0, api.calls[0].find('|')), "install C:\\Temp\\zyr1\\setup.msi");
  // The line starts with ADDLOCAL because the fake's product state is not the installed one and
  // the cache folder has no "__ad" entry.
  EXPECT_EQ(Line().substr(0, 13), "ADDLOCAL=ALL ");
  EXPECT_EQ(api.uiLevel, 258u);
  EXPECT_EQ(host.reports[0], "Windows Installer 0 100 0");
  EXPECT_EQ(host.reports[1], "Windows Installer 0 100 50");
  EXPECT_EQ(host.reports[2], "Windows Installer 0 100 100");
  // The taskbar steps wrap the call: unpin comes before it and pin after a success.
  EXPECT_EQ(host.shell, (std::vector<std::string>{"unpin", "pin"}));
  EXPECT_TRUE(api.logFile.empty()) << "no trace file, no log";
  EXPECT_EQ(api.handler, nullptr) << "the handler is no longer routed to after the call";
}

TEST_F(InstallRunTest, TheInstallersAnswersBecomeTheOutcome) {
  // Each row gives the code the fake installer returns, the text the machine gives for that code
  // and the messages the handler receives during the call, followed by the expected outcome.
  const struct {
    unsigned answer;
    std::string systemMessage;
    std::vector<testing::Message> messages;
    bool failed, restart;
    std::string message;
    int result;
  } cases[] = {
      {0, "", {}, false, false, "", 1},
      {3010, "", {}, false, true, "", 2},
      {1641, "", {}, false, true, "", 2},
      {1603, "Fatal error during installation.  \r\n", {}, true, false, "Fatal error during installation", -1},
      {1603, "", {{im::kError, "Error 1722. The custom action failed."}}, true, false,
       "Error 1722. The custom action failed", -1},
      {1603, "", {}, true, false, "General setup failure", -1},
      // A full disk: the installer says so in a box, then fails.
      {1603, "", {{im::kOutOfDiskSpace, "Out of disk space: 2 MB more are needed."}}, true, false,
       "General setup failure", -1},
  };
  // Each row gets a fresh installer and host so that calls and shell steps of earlier rows do not
  // count. The editor and machine are shared, and `systemMessage` is overwritten each time.
  for (const auto& c : cases) {
    FakeInstallerApi fresh;
    fresh.answers = {c.answer};
    fresh.messages = c.messages;
    FakeHost freshHost;
    machine.systemMessage = c.systemMessage;
    // The message comes from the first source that has text. For 1603 with a system text, that
    // text is trimmed to "Fatal error during installation". Without one, an error message's text
    // is used, losing its final dot. With neither, the fallback "General setup failure" appears.
    // An out-of-disk box does not become the message.
    RunOutcome out = RunInstallation(p, fresh, editor, machine, freshHost);
    EXPECT_EQ(out.failed, c.failed) << c.answer;
    EXPECT_EQ(out.restart, c.restart) << c.answer;
    EXPECT_EQ(out.message, c.message) << c.answer;
    // Without a cancel, success maps to 1, a restart (3010 or 1641 here) to 2 and a failure to -1.
    EXPECT_EQ(RunResult(false, out), c.result) << c.answer;
    EXPECT_EQ(freshHost.shell.back(), c.failed ? "unpin" : "pin") << "pins only after a success";
  }
}

// The first argument of `RunResult` says whether the user cancelled. A cancel only turns a failure
// into 0, while a success stays 1 even with it.
TEST_F(InstallRunTest, ResultsOfTheRunner) {
  RunOutcome ok, restart, failed;
  restart.restart = true;
  failed.failed = true;
  EXPECT_EQ(RunResult(false, ok), 1);
  EXPECT_EQ(RunResult(true, ok), 1) << "a cancel too late to stop the installer";
  EXPECT_EQ(RunResult(false, restart), 2);
  EXPECT_EQ(RunResult(false, failed), -1);
  EXPECT_EQ(RunResult(true, failed), 0);
  EXPECT_STREQ(RunResultText(0), "CANCEL");
  EXPECT_STREQ(RunResultText(-1), "ERROR");
  EXPECT_STREQ(RunResultText(1), "COMPLETE");
  EXPECT_STREQ(RunResultText(2), "REBOOT");
}

TEST_F(InstallRunTest, WhileAnotherInstallationRunsTheRunWaitsWithCyclingDots) {
  // Four answers of 1618 and then success give five calls and four sleeps, one before each retry.
  api.answers = {1618, 1618, 1618, 1618, 0};
  RunOutcome out = Run();
  EXPECT_FALSE(out.failed);
  EXPECT_EQ(api.calls.size(), 5u);
  EXPECT_EQ(machine.sleeps, 4);
  // The three reports of the run's own progress come first. Each wait then adds one more dot,
  // cycling 1, 2, 3 and back to 1, with the bar held at 100 of 100.
  std::vector<std::string> waits(host.reports.begin() + 3, host.reports.begin() + 7);
  EXPECT_EQ(waits, (std::vector<std::string>{"Windows Installer. 0 100 100", "Windows Installer.. 0 100 100",
                                             "Windows Installer... 0 100 100", "Windows Installer. 0 100 100"}));
}

TEST_F(InstallRunTest, AUserWhoStopsWaitingForTheOtherInstallationCancels) {
  api.answers = {1618};
  machine.systemMessage = "Another installation is already in progress.";
  // The host reports a cancel at its fourth look. The run stops retrying after three calls and
  // keeps the system text, minus its dot, as the failure message.
  host.cancelAfter = 4;  // the look before the call, and two turns of waiting
  RunOutcome out = Run();
  EXPECT_TRUE(out.failed);
  EXPECT_EQ(out.message, "Another installation is already in progress");
  EXPECT_EQ(api.calls.size(), 3u);
  EXPECT_EQ(RunResult(true, out), 0);
}

TEST_F(InstallRunTest, ACancelAnsweredByTheHandlerStopsTheInstaller) {
  // The first message resets progress to a total of 1000 with no text. The action start then shows
  // only the part after "InstallFiles. ". Once the cancel is seen, the handler answers 2 instead
  // of 1, so the last message gets 2 as well.
  api.messages = {{im::kProgress, "1: 0 2: 1000 3: 0 "},
                  {im::kActionStart, "Action 12:00:01: InstallFiles. Copying new files"},
                  {im::kProgress, "1: 2 2: 250 "}};
  host.cancelAfter = 3;  // the look before the call, then the first two messages
  RunOutcome out = Run();
  EXPECT_EQ(api.handlerAnswers, (std::vector<int>{1, 2, 2}));
  EXPECT_TRUE(out.failed);
  EXPECT_EQ(RunResult(true, out), 0) << "reported as CANCEL";
  EXPECT_EQ(host.reports[3], " 0 1000 0");
  EXPECT_EQ(host.reports[4], "Copying new files 0 1000 0");
}

TEST_F(InstallRunTest, ACancelBeforeTheInstallerRanIsNoSuccess) {
  // A cancel at the very first look stops the run before any installer call. The outcome is the
  // failure "Setup cancelled", and the properties file written for the run is already removed.
  host.cancelAfter = 1;
  RunOutcome out = Run();
  EXPECT_TRUE(api.calls.empty());
  EXPECT_TRUE(out.failed);
  EXPECT_EQ(out.message, "Setup cancelled");
  EXPECT_EQ(RunResult(true, out), 0);
  EXPECT_TRUE(machine.files.empty()) << "the properties file is gone";
}

TEST_F(InstallRunTest, TheFilesInUseBoxIsShown) {
  // The filter must keep all bits of 32735 and bits 5 and 25 set.
  EXPECT_EQ(kMessageFilter & 32735u, 32735u) << "every type of the original filter";
  EXPECT_NE(kMessageFilter & (1u << 5), 0u);
  EXPECT_NE(kMessageFilter & (1u << 25), 0u);
  // Type flags ORed into the files-in-use type still give a box. Its text is the title, two
  // carriage returns and the message, and the host's answer 4 goes back to the installer for each
  // of the two boxes.
  api.messages = {{im::kFilesInUse | 0x00000005u, "App.exe holds files"},
                  {im::kRmFilesInUse, "App.exe (restart manager) holds files"}};
  host.boxAnswer = 4;  // retry
  Run();
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[0].text, "Files in Use\r\rApp.exe holds files");
  EXPECT_EQ(api.handlerAnswers, (std::vector<int>{4, 4}));
  // The second run reuses the fakes, so the boxes are cleared first and the check sees only what
  // the silent run shows.
  p.silent = true;
  host.boxes.clear();
  Run();
  EXPECT_TRUE(host.boxes.empty()) << "a silent run shows nothing";
}

TEST_F(InstallRunTest, ThePropertiesFileLastsAsLongAsTheRunWhateverTheWayOut) {
  // `InstallProduct` throws, so the exception leaves `RunInstallation`. The file must still have
  // been written exactly once and removed on the way out.
  class ThrowingApi : public FakeInstallerApi {
    unsigned InstallProduct(const std::string&, const std::string&) override { throw std::runtime_error("boom"); }
  };
  ThrowingApi throwing;
  EXPECT_THROW(RunInstallation(p, throwing, editor, machine, host), std::runtime_error);
  EXPECT_EQ(machine.written, std::vector<std::string>{kPropertiesFile});
  EXPECT_TRUE(machine.files.empty());

  machine.written.clear();
  p.properties = {{"AH0000000", "TRUE"}};
  api.answers = {0};
  api.messages = {{im::kInfo, "x"}};
  // Every `Report` reads the properties file as it exists at that moment. `seen` therefore holds
  // its text from while the run was in progress, after which the file is gone.
  class Spy : public FakeHost {
   public:
    FakeMachine* machine = nullptr;
    std::string seen;
    void Report(std::string_view text, std::int64_t a, std::int64_t b, std::int64_t c) override {
      FakeHost::Report(text, a, b, c);
      if (machine->files.count(kPropertiesFile)) seen = machine->files[kPropertiesFile];
    }
  } spy;
  // `machine` must be set before the run, because `Report` dereferences it.
  spy.machine = &machine;
  RunInstallation(p, api, editor, machine, spy);
  // Each entry is written as name, CRLF, value, CRLF, "$ex", CRLF. SourceDir with the data folder
  // comes first, and the run's properties follow.
  EXPECT_EQ(spy.seen.substr(0, 32), "SourceDir\r\nC:\\Setup\\data\\\r\n$ex\r\n");
  EXPECT_NE(spy.seen.find("AH0000000\r\nTRUE\r\n$ex\r\n"), std::string::npos);
  EXPECT_TRUE(machine.files.empty());
}

TEST_F(InstallRunTest, TheTraceGetsAHeaderAndTheInstallersLog) {
  p.traceFile = "C:\\Logs\\setup.log";
  p.variables = {{"TARGETDIR", "C:\\App\\"}};
  p.properties = {{"MSINTEMP", "C:\\Temp\\"}};
  Run();
  // The header carries the caption and the fake machine's clock. Then come the sections in this
  // order: variables, properties, package, product code, data folder, media path derived from the
  // data folder, and package folder. An empty line ends the trace.
  EXPECT_EQ(host.trace, (std::vector<std::string>{
                            "=== Demo - Quillmere Wizard: Applying Changes @01.02.2024 10:11:12 ===",
                            "*** Variables ***", "TARGETDIR,C:\\App\\", "*** Properties ***", "MSINTEMP,C:\\Temp\\",
                            "*** MSI Database ***", "C:\\Temp\\zyr1\\setup.msi", "*** GUID ***", kProduct,
                            "*** Data Directory ***", "C:\\Setup\\data\\", "*** Media Directory ***", "\\Setup\\",
                            "*** MSI Directory ***", "C:\\Temp\\zyr1\\", ""}));
  // The same path becomes the installer's log file, and its folder is created first.
  EXPECT_EQ(api.logFile, "C:\\Logs\\setup.log");
  EXPECT_NE(std::find(machine.log.begin(), machine.log.end(), "create C:\\Logs\\"), machine.log.end());
}

TEST_F(InstallRunTest, ARemovalPointsTheSourceListsAtTheSetup) {
  p.kind = RunKind::Uninstall;
  std::string user = "user:SOFTWARE\\Microsoft\\Installer\\Products\\87654321CBA90FED21436587A9CBED0F\\SourceList\\";
  std::string machineKey = "machine:Installer\\Products\\87654321CBA90FED21436587A9CBED0F\\SourceList\\";
  auto& keys = machine.sourceLists.keys;
  // The user key starts with an old last-used source, an old media path and Net entries numbered
  // up to 3. The machine side has neither its root key nor a Net key.
  keys[user] = {{"LastUsedSource", "n;1;D:\\Old\\"}};
  keys[user + "Media"] = {{"MediaPackage", "\\Old\\"}};
  keys[user + "Net"] = {{"1", "D:\\Old\\"}, {"3", "E:\\"}};
  Run();
  // The "n;1;" prefix is kept and only the path is replaced by the package folder.
  EXPECT_EQ(keys[user]["LastUsedSource"], "n;1;C:\\Temp\\zyr1\\");
  EXPECT_EQ(keys[user + "Media"]["MediaPackage"], "\\Setup\\");
  // New Net entries continue after the highest existing number, so 3 leads to 4 (package folder)
  // and 5 (data folder).
  EXPECT_EQ(keys[user + "Net"]["4"], "C:\\Temp\\zyr1\\");
  EXPECT_EQ(keys[user + "Net"]["5"], "C:\\Setup\\data\\");
  EXPECT_EQ(keys[machineKey + "Net"]["1"], "C:\\Temp\\zyr1\\") << "a new Net key starts at 1";
  EXPECT_EQ(keys[machineKey + "Net"]["2"], "C:\\Setup\\data\\");
  EXPECT_EQ(keys.count(machineKey), 0u) << "a missing key is not created";
  EXPECT_EQ(Line().substr(0, 11), "REMOVE=ALL ");
}

TEST_F(InstallRunTest, ARemovalOutsideTheNtFamilyRunsThroughThePackage) {
  p.kind = RunKind::Uninstall;
  p.allUsers = true;
  machine.nt = false;
  // The first answer of 1618 is retried, so "action INSTALL" appears twice between the open of the
  // package and the close of the fake's handle 7.
  api.answers = {1618, 0};
  api.restartMode = true;
  RunOutcome out = Run();
  EXPECT_EQ(api.calls, (std::vector<std::string>{"open C:\\Temp\\zyr1\\setup.msi", "action INSTALL", "action INSTALL",
                                                 "close 7"}));
  // The properties are set on the opened package in this order. ALLUSERS=1 comes from `allUsers`,
  // and SOURCELIST joins the data folder and the package folder with ';'.
  EXPECT_EQ(api.packageProperties,
            (std::vector<std::pair<std::string, std::string>>{{"ALLUSERS", "1"},
                                                              {"REMOVE", "ALL"},
                                                              {"SRCDIR", "C:\\Setup\\data\\"},
                                                              {"SOURCELIST", "C:\\Setup\\data\\;C:\\Temp\\zyr1\\"},
                                                              {"MEDIAPACKAGEPATH", "\\Setup\\"},
                                                              {"REBOOT", "R"}}));
  EXPECT_TRUE(out.restart);
}

TEST_F(InstallRunTest, APatchRegistersItsSourceAndLeavesThePropertiesAlone) {
  p.kind = RunKind::Patch;
  p.package = "C:\\Temp\\zyr1\\setup.msp";
  // The setup folder contains a space, and the fake maps it to a short path. The patch uses the
  // short form both for the registered sources and for SRCDIR and SRCDIREX.
  p.setupFolder = "C:\\Cache Folder\\{R}\\";
  machine.folders = {p.setupFolder};
  machine.shortPaths[p.setupFolder] = "C:\\CACHEF~1\\{R}\\";
  p.edits.assignments = {{"X", "1", false}};
  Run();
  // The source is registered twice: once with an empty user before the '|' and once for the fake's
  // current user.
  EXPECT_EQ(api.sources, (std::vector<std::string>{"|C:\\CACHEF~1\\{R}\\", "HOST\\alice|C:\\CACHEF~1\\{R}\\"}));
  // `allUsers` is false here, which gives ALLUSERS="".
  EXPECT_EQ(api.calls.back(), "patch C:\\Temp\\zyr1\\setup.msp|ADDLOCAL=ALL ALLUSERS=\"\" SRCDIR=C:\\CACHEF~1\\{R}\\ "
                              "SRCDIREX=C:\\CACHEF~1\\{R}\\ ");
  // A patch ignores `p.edits.assignments`, so the first edit is the platform one and no properties
  // edit is made.
  EXPECT_EQ(editor.edits.front(), "platform C:\\Temp\\zyr1\\setup.msp Win32") << "no property edits";
  // No data folder is created even though the machine's folders now lack it, because the log holds
  // only the temp-packages step.
  EXPECT_EQ(machine.log, std::vector<std::string>{"temp packages {12345678-9ABC-DEF0-1234-56789ABCDEF0}"})
      << "no data folder made";
}

TEST_F(InstallRunTest, AMissingDataFolderIsMadeAndTheProductStateChoosesTheLine) {
  machine.folders.clear();
  api.productState = kProductInstalled;
  Run();
  // Index 1, right after the temp-packages step.
  EXPECT_EQ(machine.log[1], "create C:\\Setup\\data\\");
  // An installed product state leads to the reinstall line.
  EXPECT_EQ(Line().substr(0, 34), "REINSTALL=ALL REINSTALLMODE=vomus ");
  // A "__ad" entry in the cache folder wins over the installed state and gives the advertise line.
  // `Line` sees this second run's call because it reads from the end.
  machine.folders.insert("C:\\Cache\\{R}\\__ad");
  Run();
  EXPECT_EQ(Line().substr(0, 26), "ADDLOCAL=ALL ADVERTISE=\"\" ") << "the product was advertised before";
}

TEST_F(InstallRunTest, DerivedPaths) {
  // The short names equal the long ones, so no quoting is needed.
  machine.shortPaths = {{"C:\\Temp\\zyr1\\", "C:\\Temp\\zyr1\\"}, {"C:\\Setup\\data\\", "C:\\Setup\\data\\"}};
  DerivedPaths paths = DerivePaths(machine, p.package, p.dataFolder);
  EXPECT_EQ(paths.msiFolder, "C:\\Temp\\zyr1\\");
  EXPECT_EQ(paths.mediaPath, "\\Setup\\");
  EXPECT_FALSE(paths.quote);
  // An empty short name is taken as "none available", which makes the path need quotes.
  machine.shortPaths["C:\\My Setup\\data\\"] = "";  // no short names on that volume
  EXPECT_TRUE(DerivePaths(machine, p.package, "C:\\My Setup\\data\\").quote);
  machine.shortPaths["C:\\My Setup\\data\\"] = "C:\\MYSETU~1\\data\\";
  // With a short name, the data folder becomes its short form. The media path is its parent folder
  // without the drive: "C:\\MYSETU~1\\data\\" gives "\\MYSETU~1\\".
  paths = DerivePaths(machine, p.package, "C:\\My Setup\\data\\");
  EXPECT_FALSE(paths.quote);
  EXPECT_EQ(paths.dataFolder, "C:\\MYSETU~1\\data\\");
  EXPECT_EQ(paths.mediaPath, "\\MYSETU~1\\");
  // A UNC server and share are dropped like a drive, and a data folder at the root of a drive
  // gives "\\".
  EXPECT_EQ(MediaPathOf("\\\\server\\share\\Setup\\data\\"), "\\Setup\\");
  EXPECT_EQ(MediaPathOf("C:\\data\\"), "\\");
}

TEST_F(InstallRunTest, SystemMessagesLoseTheirTrailingBlanksControlsAndDots) {
  // Trailing spaces, tabs, CR, LF and dots are removed in any mix. A dot inside the text stays,
  // and text made only of such characters becomes empty.
  EXPECT_EQ(TrimSystemMessage("Fatal error during installation.\r\n"), "Fatal error during installation");
  EXPECT_EQ(TrimSystemMessage("Done... \t"), "Done");
  EXPECT_EQ(TrimSystemMessage("v1.2 ok"), "v1.2 ok");
  EXPECT_EQ(TrimSystemMessage(" . "), "");
}

}  // namespace
}  // namespace qm::msi
