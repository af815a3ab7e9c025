// The script's numbering of message box icons and buttons, and of balloon
// icons and time-outs, mapped to the system's message box flags and answers.
// The flag values are the system's own (MB_*, ID*), kept here so that the
// mapping builds and is tested without the system headers.
#pragma once

#include <cstdint>
#include <string>

namespace qm::ui {

namespace mb {
inline constexpr unsigned kOk = 0x0, kOkCancel = 0x1, kAbortRetryIgnore = 0x2, kYesNoCancel = 0x3, kYesNo = 0x4,
                          kRetryCancel = 0x5;
inline constexpr unsigned kIconError = 0x10, kIconQuestion = 0x20, kIconWarning = 0x30, kIconInformation = 0x40;
inline constexpr unsigned kButtonMask = 0xF, kIconMask = 0xF0;
}  // namespace mb

// Icon 0 information, 1 question, 2 warning, 3 error; buttons 0 Abort/Retry/
// Ignore, 1 OK, 2 OK/Cancel, 3 Retry/Cancel, 4 Yes/No, 5 Yes/No/Cancel. Any
// other button number means OK; any other icon number shows no icon.
unsigned MessageBoxStyle(std::int64_t icon, std::int64_t buttons);

// The error icon with the OK button alone turns the taskbar button red while the
// box is open; every other box shows the paused state.
bool IsErrorBox(unsigned style);

// The answer as the script sees it: 1 "OK", 2 "CANCEL", 3 "ABORT", 4 "RETRY",
// 5 "IGNORE", 6 "YES", 7 "NO"; empty for anything else (a box that could not be
// shown answers 0).
std::string MessageBoxResultText(int answer);

enum class BalloonIcon { None, Information, Warning, Error };
// 0 information, 1 warning, 2 error; other numbers show no icon.
BalloonIcon BalloonIconOf(std::int64_t number);
// The time-out in seconds, kept between 10 and 30.
int BalloonTimeoutSeconds(std::int64_t seconds);

}  // namespace qm::ui
