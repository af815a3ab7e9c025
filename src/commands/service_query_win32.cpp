#include "commands/service_query_win32.h"

#include <windows.h>

namespace qm {

namespace {

// A service manager or service handle.
class ServiceHandle {
 public:
  explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
  ~ServiceHandle() {
    if (handle_) ::CloseServiceHandle(handle_);
  }
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
  SC_HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  SC_HANDLE handle_;
};

}  // namespace

unsigned long QueryServiceState(const std::string& computer, const std::string& service) {
  ServiceHandle manager(::OpenSCManagerA(computer.empty() ? nullptr : computer.c_str(), nullptr, SC_MANAGER_CONNECT));
  if (!manager) return 0;
  ServiceHandle handle(::OpenServiceA(manager.get(), service.c_str(), SERVICE_QUERY_STATUS));
  if (!handle) return 0;
  SERVICE_STATUS status{};
  if (!::QueryServiceStatus(handle.get(), &status)) return 0;
  return status.dwCurrentState;
}

}  // namespace qm
