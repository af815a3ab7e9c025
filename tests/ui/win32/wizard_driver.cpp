#include "wizard_driver.h"

#include <map>

namespace qm::ui::testing {

namespace {

constexpr unsigned kTickMs = 30;
std::map<UINT_PTR, Driver*> drivers;

struct Search {
  std::string want;
  HWND found = nullptr;
};

BOOL CALLBACK FindPageProc(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (::IsWindowVisible(window) && AtomProperty(window, "Quillmere.Dialog") == search->want) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CountPagesProc(HWND window, LPARAM data) {
  if (::IsWindowVisible(window) && !AtomProperty(window, "Quillmere.Dialog").empty()) ++*reinterpret_cast<int*>(data);
  return TRUE;
}

// A wizard shows the next page before it hides the last one; until the last one
// has gone, the new page's own loop may not run yet and a click could be lost.
bool OnlyPageShown() {
  int pages = 0;
  ::EnumWindows(CountPagesProc, reinterpret_cast<LPARAM>(&pages));
  return pages == 1;
}

BOOL CALLBACK FindControlProc(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (AtomProperty(window, "Quillmere.Name") == search->want) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

struct BoxSearch {
  HWND owner;  // none: any owner
  HWND found = nullptr;
};

BOOL CALLBACK FindBoxProc(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<BoxSearch*>(data);
  if (ClassOf(window) == "#32770" && ::IsWindowVisible(window) &&
      (!search->owner || ::GetWindow(window, GW_OWNER) == search->owner)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

std::string AtomProperty(HWND window, const char* property) {
  auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(::GetPropA(window, property)));
  if (!atom) return {};
  char text[256] = {};
  ::GlobalGetAtomNameA(atom, text, sizeof text);
  return text;
}

HWND FindPage(const std::string& dialog) {
  Search search{dialog};
  ::EnumWindows(FindPageProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindControl(HWND page, const std::string& name) {
  Search search{name};
  ::EnumChildWindows(page, FindControlProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string ClassOf(HWND window) {
  char name[128] = {};
  ::GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  // Asked of the window itself: GetWindowText does not ask a window of
  // another process, and an edit keeps its text to itself.
  char text[4096] = {};
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &copied);
  return text;
}

bool Click(HWND page, const std::string& name) {
  HWND button = FindControl(page, name);
  if (!button || !::IsWindowEnabled(button)) return false;
  ::SendMessageA(button, BM_CLICK, 0, 0);
  return true;
}

void Type(HWND page, const std::string& name, const std::string& text) {
  HWND edit = FindControl(page, name);
  if (edit) ::SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

HWND FindMessageBox(HWND owner) {
  BoxSearch search{owner};
  ::EnumWindows(FindBoxProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool AnswerMessageBox(HWND owner, int button) {
  HWND box = FindMessageBox(owner);
  if (!box) return false;
  ::PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
  return true;
}

Driver::Driver(std::vector<struct Step> steps, unsigned timeoutMs) : steps_(std::move(steps)), timeoutMs_(timeoutMs) {
  timer_ = ::SetTimer(nullptr, 0, kTickMs, Tick);
  drivers[timer_] = this;
}

Driver::~Driver() {
  ::KillTimer(nullptr, timer_);
  drivers.erase(timer_);
}

void CALLBACK Driver::Tick(HWND, UINT, UINT_PTR id, DWORD) {
  auto it = drivers.find(id);
  if (it != drivers.end()) it->second->Step();
}

void Driver::Step() {
  if (next_ >= steps_.size()) return;
  const struct Step& step = steps_[next_];
  HWND page = step.dialog.empty() ? nullptr : FindPage(step.dialog);
  if (!step.dialog.empty() && (!page || !OnlyPageShown())) {
    Wait();
    return;
  }
  // The step counts as taken before it acts: an action can run a nested message
  // loop (a click that opens a message box), in which the next step answers.
  const size_t index = next_++;
  if (step.act(page)) {
    waitedMs_ = 0;
    return;
  }
  // Nothing happened, so nothing ran in between: try this step again.
  next_ = index;
  Wait();
}

void Driver::Wait() {
  waitedMs_ += kTickMs;
  if (waitedMs_ > timeoutMs_ && !timedOut_) {
    timedOut_ = true;
    ::PostQuitMessage(0);
  }
}

}  // namespace qm::ui::testing
