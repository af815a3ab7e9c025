// A service for the service tests: it runs until it is stopped, and can be
// paused and continued.
#include <windows.h>

namespace {

// Set only by ServiceMain's registration. Report hands it to SetServiceStatus, so every Report
// call must come after that registration succeeds.
SERVICE_STATUS_HANDLE statusHandle = nullptr;
// Zero-initialised. Report fills just three fields, so the exit codes, checkpoint and wait hint
// stay zero in every report.
SERVICE_STATUS status{};
HANDLE stopEvent = nullptr;

void Report(DWORD state) {
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  // No controls are accepted while start is pending. Every other state, including STOP_PENDING and
  // STOPPED, accepts stop and pause/continue.
  status.dwControlsAccepted = state == SERVICE_START_PENDING ? 0 : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
  ::SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI Handler(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
      // STOP_PENDING is reported before the event is set. The wait in ServiceMain then ends and it
      // reports STOPPED last.
      Report(SERVICE_STOP_PENDING);
      ::SetEvent(stopEvent);
      return NO_ERROR;
    case SERVICE_CONTROL_PAUSE:
      // Pausing only changes the reported state. ServiceMain keeps waiting on the same event.
      Report(SERVICE_PAUSED);
      return NO_ERROR;
    case SERVICE_CONTROL_CONTINUE:
      Report(SERVICE_RUNNING);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
  }
  return ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI ServiceMain(DWORD, char**) {
  statusHandle = ::RegisterServiceCtrlHandlerExA("QmTestService", Handler, nullptr);
  if (!statusHandle) return;
  // A manual-reset event that starts unsignalled. Only the stop control sets it.
  stopEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Report(SERVICE_START_PENDING);
  Report(SERVICE_RUNNING);
  ::WaitForSingleObject(stopEvent, INFINITE);
  Report(SERVICE_STOPPED);
}

}  // namespace

int main() {
  char name[] = "QmTestService";
  SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  // StartServiceCtrlDispatcherA blocks until the service stops. It fails when the service control
  // manager did not start the process, and the process then exits with 1.
  return ::StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
