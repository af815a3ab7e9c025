// The command lines handed to Windows Installer: every kind of run, the
// installed and advertised states, the switches of the script, the quoting of
// the source folders and the properties that carry secrets.
#include "msi/command_line.h"

#include <gtest/gtest.h>

namespace qm::msi {
namespace {

CommandLineInput Base(RunKind kind) {
  CommandLineInput in;
  in.kind = kind;
  in.target = "C:\\Program Files\\App\\";
  in.dataFolder = "C:\\Setup\\data\\";
  in.msiFolder = "C:\\Temp\\zyr1\\";
  in.mediaPath = "\\Setup\\";
  in.setupFolder = "C:\\Cache\\{R}\\";
  return in;
}

constexpr const char* kArp =
    "ARPSYSTEMCOMPONENT=1 ARPNOREMOVE=1 ARPNOMODIFY=1 ARPNOREPAIR=1 ARPINSTALLLOCATION=\"C:\\Program Files\\App\\\" ";
constexpr const char* kSources = "SRCDIR=C:\\Setup\\data\\ SOURCELIST=C:\\Setup\\data\\;C:\\Temp\\zyr1\\ "
                                 "MEDIAPACKAGEPATH=\\Setup\\ REBOOT=R ";

TEST(CommandLine, EveryKindOfRun) {
  const struct {
    const char* what;
    std::function<void(CommandLineInput&)> set;
    std::string expected;
  } cases[] = {
      {"first install", [](CommandLineInput& in) { in.kind = RunKind::Install; },
       std::string("ADDLOCAL=ALL ALLUSERS=\"\" ") + kArp + kSources},
      {"first install for all users", [](CommandLineInput& in) { in.allUsers = true; },
       std::string("ADDLOCAL=ALL ALLUSERS=1 ") + kArp + kSources},
      {"install over the installed product",
       [](CommandLineInput& in) { in.installed = true; },
       std::string("REINSTALL=ALL REINSTALLMODE=vomus ALLUSERS=\"\" ") + kArp + kSources},
      {"install over an advertised product",
       [](CommandLineInput& in) { in.installed = in.advertised = true; },
       std::string("ADDLOCAL=ALL ADVERTISE=\"\" ALLUSERS=\"\" ") + kArp + kSources},
      {"neither flag, not installed: advertise",
       [](CommandLineInput& in) { in.kind = RunKind::Neither; },
       std::string("ADVERTISE=ALL ALLUSERS=\"\" ") + kArp + kSources},
      {"neither flag, installed: reinstall everything",
       [](CommandLineInput& in) { in.kind = RunKind::Neither, in.installed = in.advertised = true; },
       std::string("REINSTALL=ALL REINSTALLMODE=vomus ALLUSERS=\"\" ") + kArp + kSources},
      {"uninstall", [](CommandLineInput& in) { in.kind = RunKind::Uninstall, in.allUsers = true; },
       std::string("REMOVE=ALL ALLUSERS=1 ALLUSERS=1 REMOVE=ALL ") + kSources},
      {"rollback and restart manager off",
       [](CommandLineInput& in) { in.disableRollback = in.disableRestartManager = true; },
       std::string("ADDLOCAL=ALL ALLUSERS=\"\" DISABLEROLLBACK=1 MSIRESTARTMANAGERCONTROL=Disable ") + kArp +
           kSources},
      {"patch", [](CommandLineInput& in) { in.kind = RunKind::Patch; },
       "ADDLOCAL=ALL ALLUSERS=\"\" SRCDIR=C:\\Cache\\{R}\\ SRCDIREX=C:\\Cache\\{R}\\ "},
      {"patch from a folder with a blank",
       [](CommandLineInput& in) {
         in.kind = RunKind::Patch, in.setupFolder = "C:\\My Cache\\", in.quoteSetupFolder = true;
       },
       "ADDLOCAL=ALL ALLUSERS=\"\" SRCDIR=\"C:\\My Cache\\\" SRCDIREX=\"C:\\My Cache\\\" "},
      {"source folders whose short forms still have a blank",
       [](CommandLineInput& in) {
         in.dataFolder = "C:\\My Setup\\data\\", in.msiFolder = "C:\\Temp\\zyr 1\\", in.mediaPath = "\\My Setup\\",
         in.quote = true;
       },
       std::string("ADDLOCAL=ALL ALLUSERS=\"\" ") + kArp +
           "SRCDIR=\"C:\\My Setup\\data\\\" SOURCELIST=\"C:\\My Setup\\data\\;C:\\Temp\\zyr 1\\\" "
           "MEDIAPACKAGEPATH=\"\\My Setup\\\" REBOOT=R "},
      {"secrets go on the command line, quotes doubled",
       [](CommandLineInput& in) { in.secretProperties = {{"PH0000001_5", "pa\"ss'word", true}}; },
       std::string("ADDLOCAL=ALL ALLUSERS=\"\" ") + kArp + kSources + "PH0000001_5=\"pa\"\"ss$QUOTE$word\" "},
  };
  for (const auto& c : cases) {
    CommandLineInput in = Base(RunKind::Install);
    c.set(in);
    EXPECT_EQ(BuildCommandLine(in), c.expected) << c.what;
  }
}

TEST(CommandLine, OnlyARemovalOutsideTheNtFamilyGoesThroughThePackageHandle) {
  for (RunKind kind : {RunKind::Install, RunKind::Neither, RunKind::Uninstall, RunKind::Patch})
    for (bool nt : {true, false}) {
      CommandLineInput in = Base(kind);
      in.ntFamily = nt;
      EXPECT_EQ(UsesPackageHandle(in), kind == RunKind::Uninstall && !nt);
    }
}

}  // namespace
}  // namespace qm::msi
