// The messages of a Windows Installer run, as its external user interface
// handler receives them: boxes for errors, warnings and questions (not in a
// silent run), the current action's text, and the progress messages folded
// into one running position and total. After every message the installer
// thread's progress callback publishes the values and may stop the run.
//
// Progress message grammar (fields in order, each item separated by one
// character; parsing stops at the first item that does not fit):
//   message := field { sep field }      at most four fields
//   field   := digit ':' ' ' number      digit 1..4 names the field
//   number  := ['-'] decimal-digits
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qm::ui {

// Message types: the top byte of the handler's first argument (the system's
// INSTALLMESSAGE_* values); the lower 24 bits are message box flags.
namespace installer_message {
inline constexpr unsigned kFatalExit = 0x00000000, kError = 0x01000000, kWarning = 0x02000000, kUser = 0x03000000,
                          kInfo = 0x04000000, kFilesInUse = 0x05000000, kResolveSource = 0x06000000,
                          kOutOfDiskSpace = 0x07000000, kActionStart = 0x08000000, kActionData = 0x09000000,
                          kProgress = 0x0A000000, kCommonData = 0x0B000000, kInitialize = 0x0C000000,
                          kTerminate = 0x0D000000, kShowDialog = 0x0E000000, kRmFilesInUse = 0x19000000;
inline constexpr unsigned kTypeMask = 0xFF000000, kFlagsMask = 0x00FFFFFF;
}  // namespace installer_message

// The running state of one installer run.
struct InstallerProgress {
  std::string actionText;
  std::int64_t minimum = 0;  // always 0
  std::int64_t total = 0;
  std::int64_t position = 0;
  std::int64_t step = 0;  // added to the position by every action-data message
  int direction = 1;      // +1, or -1 while the installer rolls back
  std::string lastError;  // text of the last fatal or error message
};

// The fields of a progress message; absent fields read as 0.
std::array<std::int64_t, 4> ParseProgressFields(std::string_view text);
void ApplyProgressMessage(InstallerProgress& progress, std::string_view text);

enum class BoxTaskbar { Unchanged, Paused, Error };

// A box the handler wants on screen.
struct InstallerBox {
  std::string text;  // prefix text, two carriage returns, message text
  unsigned flags = 0;
  BoxTaskbar taskbar = BoxTaskbar::Unchanged;
  bool neutralLanguage = false;  // shown with language 0 (errors)
};

class InstallerMessageHandler {
 public:
  // Shows a box and returns the button pressed.
  using ShowBox = std::function<int(const InstallerBox&)>;
  // Publishes (action text, minimum, total, position); false asks the run to stop.
  using ProgressCallback = std::function<bool(const std::string&, std::int64_t, std::int64_t, std::int64_t)>;

  InstallerMessageHandler(bool silent, ShowBox show, ProgressCallback progress);

  // The handler's answer to one message (a button id, 0 or 1, or 2 to cancel).
  int Handle(unsigned message, std::string_view text);
  const InstallerProgress& Progress() const { return progress_; }

 private:
  int Box(int prefixText, std::string_view text, unsigned flags, unsigned icon, BoxTaskbar taskbar,
          int suppressedAnswer, bool neutralLanguage = false);

  bool silent_;
  ShowBox show_;
  ProgressCallback publish_;
  InstallerProgress progress_;
};

}  // namespace qm::ui
