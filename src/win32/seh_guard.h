// A guard around a call into foreign code (a plug-in library): a structured
// exception that the foreign code raises and does not handle itself (an access
// violation, an exception of its own language's runtime) ends the call instead
// of the process. The frames the exception passes are unwound first, so their
// clean-up handlers run, and the call returns to its caller as failed.
//
// The guard is a frame-based handler at the bottom of the foreign frames, so
// exceptions the foreign code handles itself never reach it.
#pragma once

namespace qm::win32 {

struct GuardedCallResult {
  bool completed = false;           // call returned normally
  unsigned long exceptionCode = 0;  // the exception that ended it otherwise
};

// Runs call(context). The callback must not hold objects that need destroying
// across the foreign call: an exception leaves its frame without running C++
// destructors.
GuardedCallResult CallGuarded(void (*call)(void*), void* context);

}  // namespace qm::win32
