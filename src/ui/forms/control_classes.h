// The control classes a dialog design may use. The dialog host registers
// exactly these for streaming, in this order; anything else in a design is
// refused when it is read, so that a design never asks the host for a class it
// cannot create.
#pragma once

#include <span>
#include <string_view>

namespace qm::forms {

// The registered classes in registration order.
std::span<const std::string_view> registered_control_classes();

// Whether a class name is registered (compared without regard to case, as the
// form library looks classes up).
bool is_registered_control_class(std::string_view class_name);

}  // namespace qm::forms
