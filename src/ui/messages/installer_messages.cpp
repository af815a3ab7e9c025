/*
 * Turns Windows Installer messages into boxes and one running progress state. Handle splits each
 * message into its type and box flags. It sends errors, warnings and questions through Box to the
 * show callback, or answers for them in a silent run. It records action texts and folds progress
 * messages into progress_ through ApplyProgressMessage, which reads their numbers with
 * ParseProgressFields. After every message the progress callback sees the current values and can
 * turn the answer into a cancel.
 */
#include "ui/messages/installer_messages.h"

#include <limits>
#include <utility>

#include "script/text.h"
#include "texts/bootstrap_texts.h"
#include "ui/messages/message_box_style.h"

namespace qm::ui {

namespace {

namespace im = installer_message;

constexpr int kFatalErrorText = 43, kErrorText = 44, kWarningText = 45, kFilesInUseText = 47, kOutOfDiskText = 48;
constexpr int kNoPrefix = 0;
constexpr int kCancelAnswer = 2;

// The installer's numbers are not trusted to stay in range: sums saturate.
std::int64_t SaturatedAdd(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  if (b > 0 && a > kMax - b) return kMax;
  if (b < 0 && a < kMin - b) return kMin;
  return a + b;
}

std::int64_t Negated(std::int64_t value) {
  // Negating the minimum would overflow, so that case saturates to the maximum instead.
  return value == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -value;
}

std::int64_t Magnitude(std::int64_t value) { return value < 0 ? Negated(value) : value; }

// The action text of an action-start message: what follows its first full
// stop and the blank after it ("Action 12:00:01: InstallFiles. Copying new
// files" gives "Copying new files").
std::string ActionDescription(std::string_view text) {
  size_t stop = text.find('.');
  if (stop == std::string_view::npos) return std::string(text);
  size_t from = stop + 2;
  // A full stop at the very end, or just before it, gives an empty description.
  return from >= text.size() ? std::string() : std::string(text.substr(from));
}

}  // namespace

std::array<std::int64_t, 4> ParseProgressFields(std::string_view text) {
  std::array<std::int64_t, 4> fields = {0, 0, 0, 0};
  size_t at = 0;
  // Example: "1: 2 2: -300 " fills fields[0] = 2 and fields[1] = -300. A digit outside 1..4 or a
  // missing ": " ends the scan, keeping what was read so far.
  for (int count = 0; count < 4 && at < text.size(); ++count) {
    char digit = text[at];
    if (digit < '1' || digit > '4') break;
    if (at + 2 >= text.size() || text[at + 1] != ':' || text[at + 2] != ' ') break;
    size_t end = at + 3;
    if (end < text.size() && text[end] == '-') ++end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    auto value = ParseInt64(text.substr(at + 3, end - (at + 3)));
    if (!value) break;
    // The digit chooses the slot, so fields may come in any order, and a repeated digit overwrites
    // the earlier value.
    fields[digit - '1'] = *value;
    // Skips exactly one character after the number, whatever that character is.
    at = end + 1;  // the separator
  }
  return fields;
}

void ApplyProgressMessage(InstallerProgress& progress, std::string_view text) {
  auto [kind, value, mode, unused] = ParseProgressFields(text);
  (void)unused;
  switch (kind) {
    case 0:  // reset
      progress.minimum = 0;
      // A reset with total 0 keeps the previous total, and a negative total is stored as its
      // magnitude.
      if (value != 0) progress.total = Magnitude(value);
      progress.position = 0;
      progress.step = 0;
      if (mode == 0) progress.direction = 1;
      else if (mode == 1) progress.direction = -1;
      break;
    case 1:  // action information: the step of every action-data message
      if (mode == 1) progress.step = value;
      else if (mode == 0) progress.step = 0;
      break;
    case 2:  // progress report
      // During rollback (direction -1), a report of 300 moves the position back by 300.
      progress.position = SaturatedAdd(progress.position, progress.direction < 0 ? Negated(value) : value);
      break;
    case 3:  // progress addition
      progress.total = SaturatedAdd(progress.total, Magnitude(value));
      break;
  }
}

InstallerMessageHandler::InstallerMessageHandler(bool silent, ShowBox show, ProgressCallback progress)
    : silent_(silent), show_(std::move(show)), publish_(std::move(progress)) {}

int InstallerMessageHandler::Box(int prefixText, std::string_view text, unsigned flags, unsigned icon,
                                 BoxTaskbar taskbar, int suppressedAnswer, bool neutralLanguage) {
  // Without a show callback, or in a silent run, no box appears and the caller's suppressed answer
  // is returned as if it had been pressed.
  if (silent_ || !show_) return suppressedAnswer;
  InstallerBox box;
  box.text = prefixText == kNoPrefix ? std::string(text) : BootstrapText(prefixText) + "\r\r" + std::string(text);
  // The box shows the icon of its kind, whatever icon the installer asked for.
  box.flags = (flags & ~mb::kIconMask) | icon;
  box.taskbar = taskbar;
  box.neutralLanguage = neutralLanguage;
  return show_(box);
}

int InstallerMessageHandler::Handle(unsigned message, std::string_view text) {
  const unsigned flags = message & im::kFlagsMask;
  int answer = 0;
  switch (message & im::kTypeMask) {
    case im::kFatalExit:
      // Fatal and error messages both keep their text in lastError before the box is shown, so the
      // text is kept even in a silent run.
      progress_.lastError = std::string(text);
      answer = Box(kFatalErrorText, text, flags, mb::kIconError, BoxTaskbar::Error, 0);
      break;
    case im::kError:
      progress_.lastError = std::string(text);
      answer = Box(kErrorText, text, flags, mb::kIconError, BoxTaskbar::Unchanged, 1, true);
      break;
    case im::kWarning:
      answer = Box(kWarningText, text, flags, mb::kIconWarning, BoxTaskbar::Paused, 1);
      break;
    case im::kUser:
      answer = Box(kNoPrefix, text, flags, mb::kIconQuestion, BoxTaskbar::Paused, 1);
      break;
    case im::kFilesInUse:
    case im::kRmFilesInUse:
      answer = Box(kFilesInUseText, text, flags, mb::kIconWarning, BoxTaskbar::Paused, 1);
      break;
    case im::kOutOfDiskSpace:
      answer = Box(kOutOfDiskText, text, flags, mb::kIconError, BoxTaskbar::Error, 1);
      break;
    case im::kActionStart:
      progress_.actionText = ActionDescription(text);
      answer = 1;
      break;
    case im::kActionData:
      progress_.actionText = std::string(text);
      progress_.position = SaturatedAdd(progress_.position, progress_.step);
      answer = 1;
      break;
    case im::kProgress:
      ApplyProgressMessage(progress_, text);
      answer = 1;
      break;
    case im::kInfo:
    case im::kCommonData:
    case im::kInitialize:
      answer = 1;
      break;
    case im::kResolveSource:
    default:  // terminate, show dialog and anything unknown
      answer = 0;
      break;
  }
  // A false from the progress callback overrides any answer, including a box's button, with the
  // cancel answer.
  if (publish_ && !publish_(progress_.actionText, progress_.minimum, progress_.total, progress_.position))
    return kCancelAnswer;
  return answer;
}

}  // namespace qm::ui
