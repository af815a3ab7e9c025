/*
 * Wraps the service control manager calls behind ServiceHandle ownership. Each public call opens
 * the manager, then the service, through the two Open helpers, which put 0 or GetLastError into
 * the error out-parameter, and returns a Win32 code. The manager handle is declared before the
 * service handle, so it is closed after it. NamedServiceState differs: it asks only for connect
 * and query rights, and folds every failure into 0.
 */
#include "win32/services.h"


namespace qm::win32 {

namespace {

// Empty strings become null pointers, which CreateServiceA reads as "not given" rather than as an
// empty name, account or password.
const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The service opened with all access, or the error of the step that failed.
ServiceHandle OpenForControl(const std::string& name, ServiceHandle& manager, DWORD& error) {
  // The manager goes out through the reference, so it stays open for as long as the caller holds
  // the service handle.
  manager = OpenServiceManager(SC_MANAGER_ALL_ACCESS, error);
  if (!manager) return {};
  return OpenNamedService(manager.get(), name, SERVICE_ALL_ACCESS, error);
}

}  // namespace

ServiceHandle OpenServiceManager(DWORD access, DWORD& error) {
  ServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, access));
  // Error is set to 0 on success as well, so callers can read it without checking the handle
  // first.
  error = manager ? 0 : ::GetLastError();
  return manager;
}

ServiceHandle OpenNamedService(SC_HANDLE manager, const std::string& name, DWORD access, DWORD& error) {
  ServiceHandle service(::OpenServiceA(manager, name.c_str(), access));
  error = service ? 0 : ::GetLastError();
  return service;
}

DWORD CreateNamedService(const ServiceDefinition& s) {
  DWORD error = 0;
  ServiceHandle manager = OpenServiceManager(SC_MANAGER_ALL_ACCESS, error);
  if (!manager) return error;
  // Dependencies are passed as their raw bytes, so the string must already hold the NUL-separated,
  // double-NUL-ended layout; the load order group and tag are not set.
  ServiceHandle service(::CreateServiceA(manager.get(), s.name.c_str(), OrNull(s.displayName), SERVICE_ALL_ACCESS,
                                         s.type, s.startType, s.errorControl, s.binaryPath.c_str(), nullptr, nullptr,
                                         s.dependencies.empty() ? nullptr : s.dependencies.data(), OrNull(s.account),
                                         OrNull(s.password)));
  // The new service's handle is closed at once; only whether creation succeeded is reported.
  return service ? 0 : ::GetLastError();
}

DWORD StartNamedService(const std::string& name, const std::string& argument) {
  ServiceHandle manager;
  DWORD error = 0;
  ServiceHandle service = OpenForControl(name, manager, error);
  if (!service) return error;
  // The argument vector points into argument, which outlives the StartServiceA call below.
  const char* args[] = {argument.c_str()};
  // An empty argument starts the service with no arguments at all, not with one empty string.
  BOOL ok = argument.empty() ? ::StartServiceA(service.get(), 0, nullptr) : ::StartServiceA(service.get(), 1, args);
  return ok ? 0 : ::GetLastError();
}

DWORD StopNamedService(const std::string& name) {
  ServiceHandle manager;
  DWORD error = 0;
  ServiceHandle service = OpenForControl(name, manager, error);
  if (!service) return error;
  SERVICE_STATUS status{};
  if (::ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) return 0;
  error = ::GetLastError();
  // ERROR_SERVICE_NOT_ACTIVE counts as success, so stopping a stopped service returns 0.
  return error == ERROR_SERVICE_NOT_ACTIVE ? 0 : error;
}

DWORD DeleteNamedService(const std::string& name) {
  ServiceHandle manager;
  DWORD error = 0;
  ServiceHandle service = OpenForControl(name, manager, error);
  if (!service) return error;
  return ::DeleteService(service.get()) ? 0 : ::GetLastError();
}

DWORD NamedServiceState(const std::string& name) {
  DWORD error = 0;
  ServiceHandle manager = OpenServiceManager(SC_MANAGER_CONNECT, error);
  // Any failure, including a missing service, reads as 0, which is not one of the SERVICE_* state
  // values.
  if (!manager) return 0;
  ServiceHandle service = OpenNamedService(manager.get(), name, SERVICE_QUERY_STATUS, error);
  SERVICE_STATUS status{};
  if (!service || !::QueryServiceStatus(service.get(), &status)) return 0;
  return status.dwCurrentState;
}

}  // namespace qm::win32
