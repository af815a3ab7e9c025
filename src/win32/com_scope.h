// COM for the calling thread for the life of a scope, in whatever apartment the
// thread already has: every successful initialisation (S_FALSE too) is undone,
// a thread already in another apartment is left as it is.
#pragma once

#include <objbase.h>

namespace qm::win32 {

class ComScope {
 public:
  explicit ComScope(DWORD model = COINIT_APARTMENTTHREADED) : owned_(SUCCEEDED(::CoInitializeEx(nullptr, model))) {}
  ~ComScope() {
    if (owned_) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool owned_;
};

}  // namespace qm::win32
