// Drives wizard pages from inside the test program: finds windows by the
// properties the hosts publish, and runs a list of steps from a timer while a
// modal page waits in its message loop.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qm::ui::testing {

// The text of a window's global-atom property, empty when it has none.
std::string AtomProperty(HWND window, const char* property);

// The visible page whose dialog identifier is dialog; none when not shown.
HWND FindPage(const std::string& dialog);
// A control window of a page by its design Name.
HWND FindControl(HWND page, const std::string& name);
std::string ClassOf(HWND window);
std::string TextOf(HWND window);

// Clicks a button (a disabled button refuses, as real input would).
bool Click(HWND page, const std::string& name);
// Replaces an edit's text as typing would (the edit reports the change).
void Type(HWND page, const std::string& name, const std::string& text);

// The first open message box owned by owner (none: any owner).
HWND FindMessageBox(HWND owner);
// Answers the first message box owned by owner with the button id; false
// when none is open.
bool AnswerMessageBox(HWND owner, int button);

struct Step {
  std::string dialog;                  // the page that must be on screen
  std::function<bool(HWND page)> act;  // what the user does on it; false when it
                                       // could not act yet (tried again)

  // An action that returns nothing always counts as done.
  template <class Act>
  Step(std::string page, Act action) : dialog(std::move(page)) {
    if constexpr (std::is_void_v<std::invoke_result_t<Act&, HWND>>) {
      act = [action](HWND window) mutable {
        action(window);
        return true;
      };
    } else {
      act = std::move(action);
    }
  }
};

// Runs the steps, one per tick, each once its page is the only page shown; a step whose action
// could not act yet (a message box not open yet, a button still disabled) is
// tried again on the next tick. When a step waits longer than the time-out, the
// driver asks the message loop to quit, which ends a waiting page as cancelled,
// so a broken test fails instead of hanging.
class Driver {
 public:
  explicit Driver(std::vector<Step> steps, unsigned timeoutMs = 10000);
  ~Driver();
  size_t Done() const { return next_; }
  bool TimedOut() const { return timedOut_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void Step();
  void Wait();

  std::vector<struct Step> steps_;
  size_t next_ = 0;
  unsigned waitedMs_ = 0;
  unsigned timeoutMs_;
  bool timedOut_ = false;
  UINT_PTR timer_ = 0;
};

}  // namespace qm::ui::testing
