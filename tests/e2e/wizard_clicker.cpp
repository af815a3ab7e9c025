// Walks a running setup's wizard from outside, for the end-to-end tests:
//   wizard_clicker STEP...
// where each STEP is DIALOG|ACTION|CONTROL|TEXT (TEXT optional) and ACTION is
//   click          press the button (a disabled one fails the step)
//   type           replace the edit's text
//   enabled        the control must be enabled
//   disabled       the control must be disabled
//   text           the control's text must be TEXT
//   answer-yes     answer the open message box with Yes (CONTROL unused)
//   answer-no      answer it with No
// Each step waits up to 30 seconds for its dialog. The exit code is 0 when
// every step passed; a failure prints the step and ends with 1.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "wizard_driver.h"

using namespace qm::ui::testing;

namespace {

std::vector<std::string> Split(const std::string& step) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    size_t bar = step.find('|', start);
    if (bar == std::string::npos) break;
    parts.push_back(step.substr(start, bar - start));
    start = bar + 1;
  }
  parts.push_back(step.substr(start));
  while (parts.size() < 4) parts.emplace_back();
  return parts;
}

bool Run(const std::string& step) {
  std::vector<std::string> p = Split(step);
  const std::string &dialog = p[0], &action = p[1], &name = p[2], &text = p[3];
  // A check that does not hold yet is tried again until the deadline: under load
  // the page may still be handling the click the last step sent.
  std::string mismatch;
  for (int waited = 0; waited < 30000; waited += 50, ::Sleep(50)) {
    if (action == "answer-yes" || action == "answer-no") {
      if (AnswerMessageBox(nullptr, action == "answer-yes" ? IDYES : IDNO)) return true;
      continue;
    }
    HWND page = FindPage(dialog);
    if (!page) continue;
    HWND control = FindControl(page, name);
    if (!control) {
      std::printf("no control %s on %s\n", name.c_str(), dialog.c_str());
      return false;
    }
    if (action == "click") {
      if (!::IsWindowEnabled(control)) {
        std::printf("%s is disabled\n", name.c_str());
        return false;
      }
      // Sent, so the next step sees what the click did; a click that opens a
      // message box does not return until the box closes, so the wait is
      // cut short and the page goes on with the box open.
      DWORD_PTR ignored = 0;
      ::SendMessageTimeoutA(control, BM_CLICK, 0, 0, SMTO_NORMAL, 1000, &ignored);
      return true;
    }
    if (action == "type") {
      ::SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      return true;
    }
    if (action == "enabled" || action == "disabled") {
      bool enabled = ::IsWindowEnabled(control) != 0;
      if (enabled == (action == "enabled")) return true;
      mismatch = name + " is " + (enabled ? "enabled" : "disabled");
      continue;
    }
    if (action == "text") {
      std::string shown = TextOf(control);
      if (shown == text) return true;
      mismatch = name + " shows [" + shown + "]";
      continue;
    }
    std::printf("unknown action %s\n", action.c_str());
    return false;
  }
  if (!mismatch.empty())
    std::printf("%s\n", mismatch.c_str());
  else
    std::printf("timed out waiting for %s\n", dialog.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!Run(argv[i])) {
      std::printf("step failed: %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
