// A failure of the native engine that no error policy can answer (the logs
// cannot be written, a log weight is not a number): it ends the native run with
// the general failure.
#pragma once

#include <stdexcept>

namespace qm::native {

struct NativeFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace qm::native
