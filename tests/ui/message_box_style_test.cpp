#include "ui/messages/message_box_style.h"

#include <gtest/gtest.h>

namespace qm::ui {
namespace {

TEST(MessageBoxStyle, ScriptNumbersMapToTheSystemsFlags) {
  const struct {
    std::int64_t icon, buttons;
    unsigned style;
  } cases[] = {
      {0, 0, 0x40 | 0x2},  // information, Abort/Retry/Ignore
      {1, 1, 0x20 | 0x0},  // question, OK
      {2, 2, 0x30 | 0x1},  // warning, OK/Cancel
      {3, 3, 0x10 | 0x5},  // error, Retry/Cancel
      {0, 4, 0x40 | 0x4},  // Yes/No
      {0, 5, 0x40 | 0x3},  // Yes/No/Cancel
      {0, 6, 0x40 | 0x0},  // any other button number: OK
      {0, -1, 0x40 | 0x0},
      {4, 1, 0x0},         // any other icon number: no icon
      {-1, 4, 0x4},
      {1LL << 40, 1LL << 40, 0x0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MessageBoxStyle(c.icon, c.buttons), c.style) << "icon " << c.icon << ", buttons " << c.buttons;
}

TEST(MessageBoxStyle, OnlyAnErrorWithOkAloneTurnsTheTaskbarRed) {
  EXPECT_TRUE(IsErrorBox(MessageBoxStyle(3, 1)));
  EXPECT_FALSE(IsErrorBox(MessageBoxStyle(3, 4))) << "error with Yes/No";
  EXPECT_FALSE(IsErrorBox(MessageBoxStyle(2, 1))) << "warning with OK";
}

TEST(MessageBoxStyle, AnswersAreWords) {
  const char* expected[] = {"", "OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO", ""};
  for (int answer = 0; answer <= 8; ++answer) EXPECT_EQ(MessageBoxResultText(answer), expected[answer]) << answer;
}

TEST(MessageBoxStyle, BalloonIconsAndTimeouts) {
  EXPECT_EQ(BalloonIconOf(0), BalloonIcon::Information);
  EXPECT_EQ(BalloonIconOf(1), BalloonIcon::Warning);
  EXPECT_EQ(BalloonIconOf(2), BalloonIcon::Error);
  EXPECT_EQ(BalloonIconOf(3), BalloonIcon::None);
  const struct {
    std::int64_t given;
    int used;
  } timeouts[] = {{5, 10}, {10, 10}, {20, 20}, {30, 30}, {60, 30}, {-1, 10}, {1LL << 40, 30}};
  for (const auto& t : timeouts) EXPECT_EQ(BalloonTimeoutSeconds(t.given), t.used) << t.given;
}

}  // namespace
}  // namespace qm::ui
