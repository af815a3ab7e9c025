// Evaluating a page's control rules: each rule compares a control property
// with a value (or with another control's property) and, when the comparison
// holds, writes a value (or another property's current text) into a property
// of a control.
#pragma once

#include "ui/model/page.h"

namespace qm::ui {

// Applies every rule of the page, in file order.
void ApplyControlRules(Page& page);

}  // namespace qm::ui
