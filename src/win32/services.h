// Services through the service control manager: handles owned once, and the
// calls the engine makes (create, start, stop, delete, query), each answering a
// Win32 error code (0 for success).
#pragma once

#include <windows.h>

#include <string>
#include <utility>

namespace qm::win32 {

// A service manager or service handle, closed with CloseServiceHandle.
class ServiceHandle {
 public:
  ServiceHandle() = default;
  explicit ServiceHandle(SC_HANDLE h) : h_(h) {}
  ServiceHandle(ServiceHandle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  ServiceHandle& operator=(ServiceHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
  ~ServiceHandle() { Reset(); }
  SC_HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void Reset() {
    if (h_) ::CloseServiceHandle(h_);
    h_ = nullptr;
  }

 private:
  SC_HANDLE h_ = nullptr;
};

// Opens the manager (all access unless asked for less); error receives the
// failure's code.
ServiceHandle OpenServiceManager(DWORD access, DWORD& error);
ServiceHandle OpenNamedService(SC_HANDLE manager, const std::string& name, DWORD access, DWORD& error);

struct ServiceDefinition {
  std::string name;
  std::string displayName;
  DWORD type = SERVICE_WIN32_OWN_PROCESS;
  DWORD startType = SERVICE_DEMAND_START;
  DWORD errorControl = SERVICE_ERROR_NORMAL;
  std::string binaryPath;
  std::string dependencies;  // NUL-separated, two NULs at the end; empty for none
  std::string account;       // empty: the local system account
  std::string password;
};

DWORD CreateNamedService(const ServiceDefinition& service);
// Starts a service with one argument (none when empty).
DWORD StartNamedService(const std::string& name, const std::string& argument);
// Sends the stop control; a service that is not running counts as stopped.
DWORD StopNamedService(const std::string& name);
DWORD DeleteNamedService(const std::string& name);
// The current state (SERVICE_RUNNING ...), or 0 when it cannot be read.
DWORD NamedServiceState(const std::string& name);

}  // namespace qm::win32
