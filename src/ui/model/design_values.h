// A design's property values as the texts the property editors show, and how
// a control takes its design properties: every value becomes text in the
// control's property bag; a memo's lines become its Text and a list's items
// its Items (lines joined with CR LF).
#pragma once

#include <string>

#include "ui/forms/form_tree.h"
#include "ui/model/control.h"

namespace qm::ui {

std::string ValueText(const forms::Value& value);

void StoreDesignProperties(Control& control, const forms::Object& object);

}  // namespace qm::ui
