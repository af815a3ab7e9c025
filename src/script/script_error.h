#pragma once

#include <stdexcept>
#include <string>

namespace qm {

// A failure inside the engine that ends the current step: the loader reports it to
// start-up, a command handler to the interpreter's run-time error message. The
// message is the text the user sees.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qm
