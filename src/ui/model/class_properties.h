// Which properties a control class has, for the control rules: a rule that
// names a property its control does not have reads the empty text and writes
// nothing, as the form library's property editors refuse such a name. A
// design only stores the properties it changed from their defaults, so a
// property counts as present when the design stored it or when the class
// publishes it. The catalogue covers the form library's own classes; the
// component packs' classes (and the form itself) accept every name, since
// what they publish varies from one version of a pack to the next.
#pragma once

#include <string_view>

#include "ui/model/control.h"

namespace qm::ui {

bool ClassHasProperty(std::string_view className, std::string_view property);

// The design's stored properties count too.
bool ControlHasProperty(Control& control, std::string_view property);

}  // namespace qm::ui
