// The bitness mode's two effects on a 64-bit Windows (the process runs under WOW64):
// file-system redirection switched off around commands that touch files, and the
// registry view of registry commands.
#pragma once

#include <string>

namespace qm::win32 {

// Switches file-system redirection off for this thread while it lives, when the mode
// is not "Win32" and the process runs under WOW64. A bracket already open on the
// thread is not opened a second time.
class FsRedirectionBracket {
 public:
  explicit FsRedirectionBracket(const std::string& bitnessMode);
  ~FsRedirectionBracket();
  FsRedirectionBracket(const FsRedirectionBracket&) = delete;
  FsRedirectionBracket& operator=(const FsRedirectionBracket&) = delete;
  bool Active() const { return active_; }

 private:
  void* cookie_ = nullptr;
  bool active_ = false;
};

// KEY_WOW64_64KEY when the mode is not "Win32", KEY_WOW64_32KEY when it is; 0 outside
// a 64-bit Windows.
unsigned long RegistryViewFlag(const std::string& bitnessMode);

bool IsWow64Process();

}  // namespace qm::win32
