/*
 * Answers the engine's questions about its surroundings from the interpreter: its variables, host
 * and services for the bases, and its session for silence.
 */
#include "native/run_surroundings.h"

#include "native/native_log_set.h"
#include "script/interpreter.h"

namespace qm::native {

std::string RunSurroundings::LogBase() {
  // The log base is built over the cache base for the scope that ALLUSERS selects.
  return NativeLogBase(in_.Vars(), in_.Host(), CacheBase(IsTrue(in_.Vars().Get("ALLUSERS"))));
}

std::string RunSurroundings::CacheBase(bool allUsers) { return in_.Services().CacheBase(allUsers); }

bool RunSurroundings::Silent() { return in_.GetSession().silent; }

}  // namespace qm::native
