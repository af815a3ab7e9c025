// A second thread that acts as the user on the engine's own top-level windows
// (message boxes, retry forms) while the GUI thread sits in their modal loops:
// each step waits for its window, acts on it, and waits until it is gone.
// When a window does not come, the robot asks the GUI thread to quit, so that
// a broken test fails instead of hanging.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qm::ui::testing {

struct RobotStep {
  std::function<bool(HWND)> matches;  // a visible top-level window of this process
  std::function<void(HWND)> act;
};

class Robot {
 public:
  explicit Robot(std::vector<RobotStep> steps, DWORD timeoutMs = 10000);
  ~Robot();
  Robot(const Robot&) = delete;
  Robot& operator=(const Robot&) = delete;
  // Waits until every step ran or one timed out.
  void Join();
  size_t Done() const { return done_; }
  bool TimedOut() const { return timedOut_; }

 private:
  void Run();

  std::vector<RobotStep> steps_;
  DWORD timeoutMs_;
  DWORD guiThread_;
  std::atomic<size_t> done_{0};
  std::atomic<bool> timedOut_{false};
  std::thread thread_;
};

// Matchers.
std::function<bool(HWND)> IsMessageBox();
std::function<bool(HWND)> HasCaption(const std::string& caption);

// The message box's text and the ids of its visible buttons (IDOK .. IDNO).
std::string MessageBoxText(HWND box);
std::vector<int> VisibleButtons(HWND box);
// Clicks the child with the id, as the user would.
void Press(HWND window, int id);
// The child window showing text (a button or label), or none.
HWND ChildWithText(HWND window, const std::string& text);
std::string WindowText(HWND window);

}  // namespace qm::ui::testing
