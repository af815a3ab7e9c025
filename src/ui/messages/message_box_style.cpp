/*
 * Maps the script's icon, button and balloon numbers onto system values by table lookup; bounds
 * checks send out-of-range numbers to a default.
 */
#include "ui/messages/message_box_style.h"

#include <algorithm>
#include <iterator>

namespace qm::ui {

namespace {

constexpr unsigned kIcons[] = {mb::kIconInformation, mb::kIconQuestion, mb::kIconWarning, mb::kIconError};
constexpr unsigned kButtons[] = {mb::kAbortRetryIgnore, mb::kOk, mb::kOkCancel, mb::kRetryCancel, mb::kYesNo,
                                 mb::kYesNoCancel};
constexpr const char* kAnswers[] = {"OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO"};

}  // namespace

unsigned MessageBoxStyle(std::int64_t icon, std::int64_t buttons) {
  unsigned style = 0;
  if (icon >= 0 && icon < static_cast<std::int64_t>(std::size(kIcons))) style |= kIcons[icon];
  // Example: icon 2 with buttons 4 gives 0x30 | 0x4 = 0x34, and buttons 9 gives OK.
  style |= buttons >= 0 && buttons < static_cast<std::int64_t>(std::size(kButtons)) ? kButtons[buttons] : mb::kOk;
  return style;
}

// The check is exact equality, so the error icon with any button set other than OK alone does not
// count.
bool IsErrorBox(unsigned style) { return style == (mb::kIconError | mb::kOk); }

std::string MessageBoxResultText(int answer) {
  if (answer < 1 || answer > static_cast<int>(std::size(kAnswers))) return {};
  return kAnswers[answer - 1];
}

BalloonIcon BalloonIconOf(std::int64_t number) {
  switch (number) {
    case 0: return BalloonIcon::Information;
    case 1: return BalloonIcon::Warning;
    case 2: return BalloonIcon::Error;
  }
  return BalloonIcon::None;
}

int BalloonTimeoutSeconds(std::int64_t seconds) {
  // Example: 5 gives 10, 60 gives 30, and 20 stays 20.
  return static_cast<int>(std::clamp<std::int64_t>(seconds, 10, 30));
}

}  // namespace qm::ui
