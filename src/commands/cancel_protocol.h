// The end of a command that waited for a worker thread while the user could
// cancel: when the user did cancel, the user is told (unless the run is silent
// or an earlier cancel was told already), and then either the script ends (the
// setup aborts on errors, after the native engine rolled back what it did) or
// the command goes on with ABORTEDONERROR set under the command's own tag.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "script/interpreter.h"

namespace qm {

enum class AfterCancel {
  Continue,    // no cancel, or the script goes on after it
  ScriptEnds,  // the run ends after this command; the command stores no result
};

// showError shows an error box with the setup's caption (the taskbar showing
// the error state while it is open).
AfterCancel FinishCancellableWait(Interpreter& in, std::string_view cancelTag,
                                  const std::function<void(const std::string&)>& showError);

}  // namespace qm
