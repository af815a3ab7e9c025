#include "ui/forms/form_reader.h"


#include "ui/forms/control_classes.h"
#include "ui/forms/read_guard.h"
#include "script/whole_file.h"

namespace qm::forms {

namespace {

constexpr std::string_view kBinarySignature = "TPF0";

std::string describe(FormError::Where where, std::size_t position, const std::string& reason,
                     const std::string& file) {
  std::string text = "Failed to read design";
  if (!file.empty()) text += " '" + file + "'";
  switch (where) {
    case FormError::Where::Line: text += " at line " + std::to_string(position); break;
    case FormError::Where::Offset: text += " at offset " + std::to_string(position); break;
    case FormError::Where::Nowhere: break;
  }
  return text + ": " + reason;
}

}  // namespace

FormError::FormError(Where where, std::size_t position, const std::string& reason,
                     const std::string& file)
    : std::runtime_error(describe(where, position, reason, file)),
      where_(where),
      position_(position),
      reason_(reason),
      file_(file) {}

void detail::ReadGuard::check_class(std::string_view class_name, std::size_t position) const {
  if (!is_registered_control_class(class_name) && !same_name(class_name, form_class_)) {
    fail(position, "class '" + std::string(class_name) +
                       "' is not one of the control classes a dialog may use");
  }
}

DesignEncoding detect_encoding(std::string_view data) {
  return data.substr(0, kBinarySignature.size()) == kBinarySignature ? DesignEncoding::Binary
                                                                     : DesignEncoding::Text;
}

Object read_form(std::string_view data, const ReadLimits& limits) {
  return detect_encoding(data) == DesignEncoding::Binary ? read_form_binary(data, limits)
                                                         : read_form_text(data, limits);
}

Object load_form_file(const std::string& path, const ReadLimits& limits) {
  std::string data;
  switch (ReadWholeFileBytes(path, data, kMaxDesignFileSize)) {
    case WholeFileRead::Ok: break;
    case WholeFileRead::CannotOpen:
      throw FormError(FormError::Where::Nowhere, 0, "cannot open the file", path);
    case WholeFileRead::TooLarge:
      throw FormError(FormError::Where::Nowhere, 0,
                      "the file is larger than " + std::to_string(kMaxDesignFileSize) + " bytes",
                      path);
    case WholeFileRead::CannotRead:
      throw FormError(FormError::Where::Nowhere, 0, "cannot read the file", path);
  }
  try {
    return read_form(data, limits);
  } catch (const FormError& e) {
    throw FormError(e.where(), e.position(), e.reason(), path);
  }
}

}  // namespace qm::forms
