/*
 * Runs one native work function on a worker thread. Win32NativeThreadHost wraps the function in a
 * TNativeThread, whose owner is the current dialog when there is one, then waits in RunWorker. The
 * thread opens COM and hands itself to the work as its NativeWorker.
 */
#include "native/native_thread_win32.h"

#include "ui/workers/worker_wait.h"
#include "ui/wizard/dialog_port.h"
#include "win32/handles.h"

namespace qm::native {

TNativeThread::TNativeThread(std::function<void(NativeWorker&)> work)
    : TWorkerThread(ui::Watchdog::spoolTimer), work_(std::move(work)) {}

// Both bases declare this; the override sends the NativeWorker call to the worker base's
// implementation.
bool TNativeThread::StopRequested() { return TWorkerThread::StopRequested(); }

void TNativeThread::ReportProgress(std::string_view text, int64_t minimum, int64_t maximum, int64_t position) {
  TWorkerThread::ReportProgress(text, minimum, maximum, position);
}

void TNativeThread::Execute() {
  // Shell links and GUIDs need COM on this thread.
  win32::ComScope com;
  // The work runs inside the COM scope, which closes only after the work returns.
  work_(*this);
}

bool Win32NativeThreadHost::Run(std::function<void(NativeWorker&)> work) {
  auto thread = std::make_shared<TNativeThread>(std::move(work));
  if (ui::DialogPort* port = ui::CurrentDialogPort()) thread->SetOwnerWindow(reinterpret_cast<HWND>(port->DialogWindow()));
  return ui::RunWorker(thread, session_.silent);
}

}  // namespace qm::native
