#include "ui/workers/worker_thread.h"

#include <process.h>

#include "script/script_error.h"
#include "script/variables.h"
#include "ui/mainwindow/main_window.h"
#include "ui/progress/progress_report.h"
#include "win32/text.h"

namespace qm::ui {

void TWorkerThread::Start() {
  // The thread owns a reference of its own, so that an abandoned worker lives
  // as long as its thread does.
  auto self = std::make_unique<std::shared_ptr<TWorkerThread>>(shared_from_this());
  uintptr_t handle = ::_beginthreadex(nullptr, 0, Entry, self.get(), 0, nullptr);
  if (!handle) throw ScriptError("Failed to start a worker thread: " + win32::ErrorText(::GetLastError()));
  self.release();
  thread_.reset(reinterpret_cast<HANDLE>(handle));
}

unsigned __stdcall TWorkerThread::Entry(void* start) {
  std::unique_ptr<std::shared_ptr<TWorkerThread>> self(static_cast<std::shared_ptr<TWorkerThread>*>(start));
  (*self)->Run();
  return 0;
}

void TWorkerThread::Run() {
  try {
    Execute();
  } catch (const std::exception& e) {
    failure_ = e.what();
  } catch (...) {
    failure_ = "Unknown failure in a worker thread";
  }
  OnGuiThread([this] {
    try {
      Completed();
    } catch (...) {
      // A result that cannot be stored must not keep the wait going.
    }
    finished_ = true;
  });
  WakeGuiThread();
  if (owner_) ::PostMessageA(owner_, WM_NULL, 0, 0);
}

void TWorkerThread::Abandon() {
  abandoned_ = true;
  stop_ = true;
  finished_ = true;
  WakeGuiThread();
}

void TWorkerThread::NoteThreadEnded() { finished_ = true; }

void TWorkerThread::ReportProgress(std::string_view text, std::int64_t minimum, std::int64_t maximum,
                                   std::int64_t position) {
  if (abandoned_) return;
  ui::ReportProgress(Variables(), ::GetTickCount(), text, minimum, maximum, position);
}

bool TWorkerThread::OnGuiThread(const std::function<void()>& call) {
  bool ran = false;
  // The abandoned flag is set on the GUI thread, so testing it there is exact.
  CallOnGuiThread([&] {
    if (abandoned_) return;
    call();
    ran = true;
  });
  return ran;
}

}  // namespace qm::ui
