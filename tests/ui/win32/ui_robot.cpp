/*
 * Runs scripted user actions on a second thread. That thread finds a visible top-level window of
 * this process by polling every 20 ms, acts on it, and waits for it to hide or close before moving
 * on. If no window comes within the timeout, it posts a quit to the thread that built the Robot.
 * The helpers read window texts through WM_GETTEXT with a time limit and click dialog children by
 * id.
 */
#include "ui_robot.h"

#include <chrono>

namespace qm::ui::testing {

namespace {

constexpr DWORD kPollMs = 20;

struct Search {
  const std::function<bool(HWND)>* matches;
  HWND found = nullptr;
};

BOOL CALLBACK FindProc(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  // Returning FALSE stops the enumeration at the first match.
  if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window) && (*search->matches)(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

std::string ClassName(HWND window) {
  char name[128] = {};
  ::GetClassNameA(window, name, sizeof name);
  return name;
}

struct TextSearch {
  std::string text;
  HWND found = nullptr;
};

BOOL CALLBACK FindTextProc(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<TextSearch*>(data);
  if (WindowText(window) == search->text) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

Robot::Robot(std::vector<RobotStep> steps, DWORD timeoutMs)
    : steps_(std::move(steps)), timeoutMs_(timeoutMs), guiThread_(::GetCurrentThreadId()) {
  // Started in the body, once every member Run reads is set. The destructor joins, so the steps'
  // captures must outlive the Robot.
  thread_ = std::thread([this] { Run(); });
}

Robot::~Robot() { Join(); }

void Robot::Join() {
  if (thread_.joinable()) thread_.join();
}

void Robot::Run() {
  for (RobotStep& step : steps_) {
    HWND window = nullptr;
    for (DWORD waited = 0; !window; waited += kPollMs) {
      // Only the sleeps count: with 10000 ms, the search runs at waited 0, 20, … 10000, that is
      // 501 tries, before giving up.
      if (waited > timeoutMs_) {
        timedOut_ = true;
        ::PostThreadMessageA(guiThread_, WM_QUIT, 0, 0);
        return;
      }
      Search search{&step.matches};
      ::EnumWindows(FindProc, reinterpret_cast<LPARAM>(&search));
      window = search.found;
      if (!window) ::Sleep(kPollMs);
    }
    step.act(window);
    // The next step must not find this window again.
    for (DWORD waited = 0; ::IsWindow(window) && ::IsWindowVisible(window) && waited < timeoutMs_; waited += kPollMs)
      ::Sleep(kPollMs);
    ++done_;
  }
}

std::function<bool(HWND)> IsMessageBox() {
  // The class is that of any standard dialog, so other dialog windows match too.
  return [](HWND window) { return ClassName(window) == "#32770"; };
}

std::function<bool(HWND)> HasCaption(const std::string& caption) {
  return [caption](HWND window) { return WindowText(window) == caption; };
}

std::string WindowText(HWND window) {
  char text[4096] = {};
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &copied);
  return text;
}

std::string MessageBoxText(HWND box) {
  // The text of a message box is its static control with id 0xFFFF.
  HWND label = ::GetDlgItem(box, 0xFFFF);
  return label ? WindowText(label) : std::string();
}

std::vector<int> VisibleButtons(HWND box) {
  std::vector<int> ids;
  // Checks ids 1 through 7, from IDOK to IDNO.
  for (int id = IDOK; id <= IDNO; ++id) {
    HWND button = ::GetDlgItem(box, id);
    if (button && ::IsWindowVisible(button)) ids.push_back(id);
  }
  return ids;
}

void Press(HWND window, int id) {
  HWND child = ::GetDlgItem(window, id);
  // An id with no child does nothing.
  if (child) ::SendMessageA(child, BM_CLICK, 0, 0);
}

HWND ChildWithText(HWND window, const std::string& text) {
  TextSearch search{text};
  ::EnumChildWindows(window, FindTextProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace qm::ui::testing
