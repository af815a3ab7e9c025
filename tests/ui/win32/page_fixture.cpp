/*
 * Runs each test in a fresh temporary support folder with a new dialog system, then tears both
 * down afterwards. SetUp clears the variables, sets TITLE and initialises the dialogs on the
 * folder. Load writes a design with an empty rules file and preloads it, Show binds that key and
 * shows it modeless, and the pump helpers dispatch the queue until a predicate holds or time runs
 * out.
 */
#include "page_fixture.h"

#include <filesystem>
#include <fstream>

#include "script/variables.h"
#include "ui/host/wizard_dialogs.h"

namespace qm::ui::testing {

int PageFixture::counter_ = 0;

void PageFixture::SetUp() {
  char temp[MAX_PATH] = {};
  ::GetTempPathA(sizeof temp, temp);
  // The process id keeps parallel test processes apart, and the counter keeps successive tests of
  // one process apart, for example "qm pages 4120-0\" then "-1\".
  support_ = std::string(temp) + "qm pages " + std::to_string(::GetCurrentProcessId()) + "-" +
             std::to_string(counter_++) + "\\";
  std::filesystem::create_directories(support_);
  Variables().Clear();
  Variables().Put("TITLE", "Widgets");
  dialogs_ = CreateWizardDialogs(session_);
  dialogs_->Initialise(support_);
}

void PageFixture::TearDown() {
  ReleaseWizardDialogs();
  dialogs_.reset();
  MSG msg;
  // Drops any quit left in the queue, such as one a timed-out Robot posts, so that it does not end
  // the next test's message loops.
  while (::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  std::error_code ignored;
  // Errors are ignored, so a file still held open does not fail the teardown.
  std::filesystem::remove_all(support_, ignored);
}

void PageFixture::Write(const std::string& name, const std::string& text) {
  std::filesystem::path path = support_ + name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

void PageFixture::Load(const std::string& key, const std::string& name, const std::string& design) {
  Write(name + ".dfm", design);
  Write(name + ".dfm.zyrf", "");
  dialogs_->Preload(key, support_ + name + ".dfm");
}

HWND PageFixture::Show(const std::string& key) {
  Port().Bind(key);
  return reinterpret_cast<HWND>(Port().Show(key, false).window);
}

std::string PageDesign(const std::string& name, const std::string& controls) {
  return "object " + name + ": T" + name + "\n  BorderStyle = bsDialog\n  Caption = '" + name +
         "'\n  ClientHeight = 300\n  ClientWidth = 420\n  Font.Name = 'Tahoma'\n  Font.Height = -11\n"
         "  PixelsPerInch = 96\n" +
         controls + "end\n";
}

void PumpFor(DWORD ms) {
  // The predicate never holds, so this always runs the full ms.
  PumpUntil(ms, [] { return false; });
}

bool PumpUntil(DWORD ms, const std::function<bool()>& done) {
  DWORD start = ::GetTickCount();
  for (;;) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
    if (done()) return true;
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap; with ms 0 the
    // queue is still pumped and checked once.
    if (::GetTickCount() - start >= ms) return false;
    ::Sleep(10);
  }
}

}  // namespace qm::ui::testing
