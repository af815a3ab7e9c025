// What both design readers share: the element budget, the depth bound and the
// class check, each failing with a FormError at the position the reader gives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/forms/form_reader.h"

namespace qm::forms::detail {

class ReadGuard {
 public:
  ReadGuard(const ReadLimits& limits, FormError::Where where) : limits_(limits), where_(where) {}

  [[noreturn]] void fail(std::size_t position, const std::string& reason) const {
    throw FormError(where_, position, reason);
  }

  void count_element(std::size_t position) {
    if (++elements_ > limits_.max_elements) {
      fail(position,
           "the design has more than " + std::to_string(limits_.max_elements) + " elements");
    }
  }

  void enter(std::size_t position) {
    if (++depth_ > limits_.max_depth) {
      fail(position, "nesting deeper than " + std::to_string(limits_.max_depth) + " levels");
    }
  }
  void leave() { --depth_; }

  // The root object is the form itself, of whatever class the design names;
  // the readers pass its class here instead of checking it.
  void set_form_class(std::string_view class_name) { form_class_.assign(class_name); }

  // A control's class must be registered or be the form's own class.
  void check_class(std::string_view class_name, std::size_t position) const;

 private:
  ReadLimits limits_;
  FormError::Where where_;
  std::size_t elements_ = 0;
  std::size_t depth_ = 0;
  std::string form_class_;
};

class DepthScope {
 public:
  DepthScope(ReadGuard& guard, std::size_t position) : guard_(guard) { guard_.enter(position); }
  ~DepthScope() { guard_.leave(); }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

 private:
  ReadGuard& guard_;
};

}  // namespace qm::forms::detail
