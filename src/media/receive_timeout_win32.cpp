// The receive time-out of the user's Internet settings.
#include <windows.h>

#include "media/media_services_win32.h"
#include "media/receive_timeout.h"
#include "win32/handles.h"

namespace qm::media {

namespace {

constexpr const char* kKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* kValue = "ReceiveTimeout";

class InternetSettingsValue : public ReceiveTimeoutValue {
 public:
  bool Read(std::optional<uint32_t>& value) override {
    win32::RegKey key;
    if (key.Create(HKEY_CURRENT_USER, kKey, KEY_QUERY_VALUE | KEY_SET_VALUE) != ERROR_SUCCESS) return false;
    DWORD data = 0, size = sizeof data, type = 0;
    LONG result = ::RegQueryValueExA(key.get(), kValue, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    if (result == ERROR_FILE_NOT_FOUND) {
      value.reset();
      return true;
    }
    if (result != ERROR_SUCCESS || type != REG_DWORD) return false;
    value = data;
    return true;
  }
  bool Write(uint32_t milliseconds) override {
    win32::RegKey key;
    if (key.Create(HKEY_CURRENT_USER, kKey, KEY_SET_VALUE) != ERROR_SUCCESS) return false;
    DWORD data = milliseconds;
    return ::RegSetValueExA(key.get(), kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
           ERROR_SUCCESS;
  }
  void Delete() override {
    win32::RegKey key;
    if (key.Open(HKEY_CURRENT_USER, kKey, KEY_SET_VALUE) == ERROR_SUCCESS) ::RegDeleteValueA(key.get(), kValue);
  }
};

}  // namespace

ReceiveTimeoutValue& InternetSettingsTimeout() {
  static InternetSettingsValue value;
  return value;
}

}  // namespace qm::media
