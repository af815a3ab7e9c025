// The window messages of the calling thread, run while it waits for something
// else (a program, the shell): windows the thread owns stay responsive, and
// calls that other threads send to it get through.
#pragma once

#include <windows.h>

namespace qm::win32 {

// Runs every message pending for the calling thread, and returns.
inline void RunThreadMessages() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

}  // namespace qm::win32
