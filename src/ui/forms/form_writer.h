// Writing a design tree back out, in either encoding. The builder uses the
// binary form to ship compact designs; the text form serves diagnostics and
// tests. Reading what was written gives the same tree. The text form cannot
// express everything the binary one can: a double-precision number comes back
// as an extended one, an identifier spelled True, False, nil or Null comes back
// as that value, an object both inherited and inline keeps only "inherited",
// and a float that is not finite cannot be written at all.
#pragma once

#include <stdexcept>
#include <string>

#include "ui/forms/form_tree.h"

namespace qm::forms {

// Thrown when a tree holds something the encoding cannot store (a name longer
// than 255 bytes, a null inside a list, an empty set member, ...).
class FormWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string write_form_binary(const Object& root);
std::string write_form_text(const Object& root);

// One value in the text notation, as it would stand after "Name = ".
std::string format_value(const Value& value);

}  // namespace qm::forms
