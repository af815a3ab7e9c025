#include "ui/messages/installer_messages.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace qm::ui {
namespace {

namespace im = installer_message;

TEST(InstallerMessages, ProgressFieldsParseUntilTheFirstItemThatDoesNotFit) {
  using Fields = std::array<std::int64_t, 4>;
  const struct {
    const char* text;
    Fields fields;
  } cases[] = {
      {"1: 0 2: 1234 3: 0 4: 1 ", {0, 1234, 0, 1}},
      {"1: 2 2: 25", {2, 25, 0, 0}},
      {"1: 2 2: -25 ", {2, -25, 0, 0}},
      {"1: 3 2:25 3: 1", {3, 0, 0, 0}},     // no blank after the colon
      {"1: 1 2: x 3: 1", {1, 0, 0, 0}},     // no number
      {"1: 1 5: 7", {1, 0, 0, 0}},          // no such field
      {"1: 1 2: 5 3: 1 4: 1 1: 9", {1, 5, 1, 1}},  // four fields at most
      {"", {0, 0, 0, 0}},
      {"1: 99999999999999999999", {0, 0, 0, 0}},  // does not fit 64 bits
  };
  for (const auto& c : cases) EXPECT_EQ(ParseProgressFields(c.text), c.fields) << c.text;
}

TEST(InstallerMessages, ProgressMessagesMoveOneRunningPosition) {
  InstallerProgress progress;
  const struct {
    const char* message;
    std::int64_t total, position, step;
    int direction;
  } steps[] = {
      {"1: 0 2: 1000 3: 0 4: 0 ", 1000, 0, 0, 1},   // reset, forward
      {"1: 3 2: -200 ", 1200, 0, 0, 1},             // addition, made positive
      {"1: 2 2: 300 ", 1200, 300, 0, 1},            // report
      {"1: 1 2: 25 3: 1 ", 1200, 300, 25, 1},       // step per action data
      {"1: 1 2: 25 3: 0 ", 1200, 300, 0, 1},        // no step
      {"1: 0 2: 0 3: 1 ", 1200, 0, 0, -1},          // reset keeps a zero total, rolls back
      {"1: 2 2: 40 ", 1200, -40, 0, -1},
      {"1: 0 2: -500 3: 7 ", 500, 0, 0, -1},        // unknown direction keeps the old one
  };
  for (const auto& s : steps) {
    ApplyProgressMessage(progress, s.message);
    EXPECT_EQ(progress.total, s.total) << s.message;
    EXPECT_EQ(progress.position, s.position) << s.message;
    EXPECT_EQ(progress.step, s.step) << s.message;
    EXPECT_EQ(progress.direction, s.direction) << s.message;
    EXPECT_EQ(progress.minimum, 0) << s.message;
  }
}

TEST(InstallerMessages, HugeNumbersSaturateInsteadOfOverflowing) {
  InstallerProgress progress;
  ApplyProgressMessage(progress, "1: 0 2: -9223372036854775808 3: 1 ");
  EXPECT_EQ(progress.total, std::numeric_limits<std::int64_t>::max());
  ApplyProgressMessage(progress, "1: 3 2: 9223372036854775807 ");
  EXPECT_EQ(progress.total, std::numeric_limits<std::int64_t>::max());
  ApplyProgressMessage(progress, "1: 2 2: -9223372036854775808 ");
  EXPECT_EQ(progress.position, std::numeric_limits<std::int64_t>::max());
}

struct Recorder {
  std::vector<InstallerBox> boxes;
  std::vector<std::string> published;
  int button = 6;
  bool goOn = true;

  InstallerMessageHandler Handler(bool silent) {
    return InstallerMessageHandler(
        silent,
        [this](const InstallerBox& box) {
          boxes.push_back(box);
          return button;
        },
        [this](const std::string& text, std::int64_t minimum, std::int64_t total, std::int64_t position) {
          published.push_back(text + "|" + std::to_string(minimum) + "|" + std::to_string(total) + "|" +
                              std::to_string(position));
          return goOn;
        });
  }
};

TEST(InstallerMessages, EachMessageTypeShowsItsBoxOrNone) {
  const unsigned kYesNo = 0x4, kAskedIcon = 0x40;
  const struct {
    const char* what;
    unsigned type;
    bool box;
    std::string text;
    unsigned flags;
    BoxTaskbar taskbar;
    bool neutral;
    int answer, silentAnswer;
  } cases[] = {
      {"fatal exit", im::kFatalExit, true, "Fatal Error\r\rDisk on fire", kYesNo | 0x10, BoxTaskbar::Error, false, 6, 0},
      {"error", im::kError, true, "Error\r\rDisk on fire", kYesNo | 0x10, BoxTaskbar::Unchanged, true, 6, 1},
      {"warning", im::kWarning, true, "Warning\r\rDisk on fire", kYesNo | 0x30, BoxTaskbar::Paused, false, 6, 1},
      {"user", im::kUser, true, "Disk on fire", kYesNo | 0x20, BoxTaskbar::Paused, false, 6, 1},
      {"files in use", im::kFilesInUse, true, "Files in Use\r\rDisk on fire", kYesNo | 0x30, BoxTaskbar::Paused, false,
       6, 1},
      {"restart manager files in use", im::kRmFilesInUse, true, "Files in Use\r\rDisk on fire", kYesNo | 0x30,
       BoxTaskbar::Paused, false, 6, 1},
      {"out of disk space", im::kOutOfDiskSpace, true, "Out of Disk Space\r\rDisk on fire", kYesNo | 0x10,
       BoxTaskbar::Error, false, 6, 1},
      {"info", im::kInfo, false, "", 0, BoxTaskbar::Unchanged, false, 1, 1},
      {"resolve source", im::kResolveSource, false, "", 0, BoxTaskbar::Unchanged, false, 0, 0},
      {"common data", im::kCommonData, false, "", 0, BoxTaskbar::Unchanged, false, 1, 1},
      {"initialize", im::kInitialize, false, "", 0, BoxTaskbar::Unchanged, false, 1, 1},
      {"terminate", im::kTerminate, false, "", 0, BoxTaskbar::Unchanged, false, 0, 0},
      {"show dialog", im::kShowDialog, false, "", 0, BoxTaskbar::Unchanged, false, 0, 0},
      {"unknown", 0x42000000, false, "", 0, BoxTaskbar::Unchanged, false, 0, 0},
  };
  for (const auto& c : cases) {
    for (bool silent : {false, true}) {
      Recorder recorder;
      InstallerMessageHandler handler = recorder.Handler(silent);
      int answer = handler.Handle(c.type | kYesNo | kAskedIcon, "Disk on fire");
      EXPECT_EQ(answer, silent ? c.silentAnswer : c.answer) << c.what << (silent ? " (silent)" : "");
      EXPECT_EQ(recorder.published.size(), 1u) << c.what << ": every message publishes the progress";
      if (silent || !c.box) {
        EXPECT_TRUE(recorder.boxes.empty()) << c.what;
        continue;
      }
      ASSERT_EQ(recorder.boxes.size(), 1u) << c.what;
      EXPECT_EQ(recorder.boxes[0].text, c.text) << c.what;
      EXPECT_EQ(recorder.boxes[0].flags, c.flags) << c.what << ": the kind's icon replaces the one asked for";
      EXPECT_EQ(recorder.boxes[0].taskbar, c.taskbar) << c.what;
      EXPECT_EQ(recorder.boxes[0].neutralLanguage, c.neutral) << c.what;
    }
  }
}

TEST(InstallerMessages, ActionsNameTheCurrentOperationAndStepThePosition) {
  Recorder recorder;
  InstallerMessageHandler handler = recorder.Handler(false);
  handler.Handle(im::kProgress, "1: 0 2: 100 3: 0 ");
  handler.Handle(im::kProgress, "1: 1 2: 10 3: 1 ");
  handler.Handle(im::kActionStart, "Action 12:00:01: InstallFiles. Copying new files");
  handler.Handle(im::kActionData, "File: a.txt");
  handler.Handle(im::kActionData, "File: b.txt");
  handler.Handle(im::kActionStart, "No full stop here");
  handler.Handle(im::kActionStart, "Ends with a stop.");
  EXPECT_EQ(recorder.published, (std::vector<std::string>{"|0|100|0", "|0|100|0", "Copying new files|0|100|0",
                                                          "File: a.txt|0|100|10", "File: b.txt|0|100|20",
                                                          "No full stop here|0|100|20", "|0|100|20"}));
}

TEST(InstallerMessages, TheActionTextFollowsTheTimePrefixWhateverItsSeparators) {
  const struct {
    const char* message;
    const char* text;
  } cases[] = {
      {"Action 12:00:01: InstallFiles. Copying new files", "Copying new files"},
      {"Aktion 12.00.01: InstallFiles. Neue Dateien werden kopiert", "Neue Dateien werden kopiert"},
      {"Action 9.05.33: WriteRegistryValues. Writing system registry values", "Writing system registry values"},
      {"Action 12:00:01: CostInitialize. ", ""},
      {"Action 12:00:01: Name without stop", "Action 12:00:01: Name without stop"},
      {"Plain text. Second part", "Second part"},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    InstallerMessageHandler handler = recorder.Handler(false);
    handler.Handle(im::kActionStart, c.message);
    EXPECT_EQ(handler.Progress().actionText, c.text) << c.message;
  }
}

TEST(InstallerMessages, ErrorsAreRememberedAndAStopAnswersCancel) {
  Recorder recorder;
  InstallerMessageHandler handler = recorder.Handler(true);
  handler.Handle(im::kError, "Error 1603");
  EXPECT_EQ(handler.Progress().lastError, "Error 1603") << "also when no box is shown";
  handler.Handle(im::kWarning, "Only a warning");
  EXPECT_EQ(handler.Progress().lastError, "Error 1603");
  recorder.goOn = false;
  EXPECT_EQ(handler.Handle(im::kProgress, "1: 2 2: 1 "), 2);
  EXPECT_EQ(handler.Handle(im::kTerminate, ""), 2);
}

}  // namespace
}  // namespace qm::ui
