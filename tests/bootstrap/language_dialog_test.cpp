// The language dialog under Wine: a dialog the system will not create is a
// failed start, never taken for the user's cancel.
#include "bootstrap/language_dialog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace qm {
namespace {

// Refuses every window this thread tries to create, as a system out of window
// resources does.
LRESULT CALLBACK RefuseWindows(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) return 1;
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

TEST(LanguageDialogTest, ADialogThatCannotBeCreatedFailsTheStart) {
  HHOOK hook = ::SetWindowsHookExA(WH_CBT, RefuseWindows, nullptr, ::GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  Win32LanguageDialog dialog;
  std::string outcome;
  try {
    std::optional<size_t> chosen = dialog.Choose({"English", "German"}, 1);
    outcome = chosen ? "chose " + std::to_string(*chosen) : "cancelled";
  } catch (const std::exception& e) {
    outcome = e.what();
  }
  ::UnhookWindowsHookEx(hook);
  EXPECT_EQ(outcome.rfind("The language dialog cannot be created", 0), 0u) << outcome;
}

}  // namespace
}  // namespace qm
