/*
 * Owns a page's controls and finds them by name. SetForm puts the form first in owned_, and Add
 * attaches each child to its parent and appends it.
 */
#include "ui/model/page.h"

namespace qm::ui {

Page::Page() = default;
Page::~Page() = default;

Control& Page::SetForm(std::unique_ptr<Control> form) {
  form_ = form.get();
  owned_.insert(owned_.begin(), std::move(form));
  return *form_;
}

Control& Page::Add(std::unique_ptr<Control> control, Control& parent) {
  Control& added = *control;
  parent.AdoptChild(added);
  controls_.push_back(&added);
  owned_.push_back(std::move(control));
  return added;
}

void Page::AttachHandler(Control& control, std::string_view event, std::string_view handler) {
  control.SetHandler(event, handler);
  // The handler is always set, but a pair already recorded under a case-insensitively equal event
  // name is not recorded again.
  for (const auto& [c, e] : attached)
    if (c == &control && EqualsNoCase(e, event)) return;
  attached.emplace_back(&control, std::string(event));
}

Control* Page::Find(std::string_view name) const {
  if (form_ && EqualsNoCase(form_->Name(), name)) return form_;
  for (Control* control : controls_)
    if (EqualsNoCase(control->Name(), name)) return control;
  return nullptr;
}

}  // namespace qm::ui
