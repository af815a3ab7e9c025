// Helpers shared by the design reader tests: readable failure output for trees
// and values, a builder for hand-assembled binary designs, and test data files.
#pragma once

#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "ui/forms/form_tree.h"
#include "ui/forms/form_writer.h"
#include "ui/forms/wide_text.h"

namespace qm::forms {

// GoogleTest prints values and trees in the text notation.
inline void PrintTo(const Value& value, std::ostream* os) {
  try {
    *os << format_value(value);
  } catch (const FormWriteError&) {
    *os << "<value without a text form>";
  }
}

inline void PrintTo(const Object& object, std::ostream* os) {
  try {
    *os << "\n" << write_form_text(object);
  } catch (const FormWriteError&) {
    *os << "<object without a text form>";
  }
}

}  // namespace qm::forms

namespace qm::forms::test {

// Assembles binary designs byte by byte, independent of the library's writer,
// so that reader and writer cannot share a mistake unnoticed.
class Bytes {
 public:
  Bytes& raw(std::string_view s) {
    data_ += s;
    return *this;
  }
  Bytes& u8(std::uint8_t b) {
    data_.push_back(static_cast<char>(b));
    return *this;
  }
  Bytes& le16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Bytes& le32(std::uint32_t v) { return le16(v & 0xFFFF).le16(v >> 16); }
  Bytes& le64(std::uint64_t v) { return le32(v & 0xFFFFFFFF).le32(v >> 32); }
  Bytes& str(std::string_view s) { return u8(static_cast<std::uint8_t>(s.size())).raw(s); }
  Bytes& end() { return u8(0); }
  const std::string& data() const { return data_; }
  operator std::string() const { return data_; }

 private:
  std::string data_;
};

// Installs a wide-to-ANSI conversion for the life of a test.
class ScopedWideToAnsi {
 public:
  explicit ScopedWideToAnsi(WideToAnsi convert) { set_wide_to_ansi(convert); }
  ~ScopedWideToAnsi() { set_wide_to_ansi(nullptr); }
  ScopedWideToAnsi(const ScopedWideToAnsi&) = delete;
  ScopedWideToAnsi& operator=(const ScopedWideToAnsi&) = delete;
};

inline std::string data_path(std::string_view name) {
  return std::string(QM_FORMS_TEST_DATA) + "/" + std::string(name);
}

inline std::string read_data_file(std::string_view name) {
  std::ifstream in(data_path(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace qm::forms::test
