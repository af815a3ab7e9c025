// Reading dialog designs. A design comes in one of two encodings of the same
// form stream: the readable text form ("object Name: TClass" ... "end") and the
// compact binary form (signature "TPF0"). Both read into the same tree.
//
// Every control class in a design must be one the dialog host registers (see
// control_classes.h); the root object is the form itself and may be of any
// class. Hostile input is bounded: nesting depth and the number of elements
// are limited, and lengths stored in the binary form are checked against the
// data before anything is allocated.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ui/forms/form_tree.h"

namespace qm::forms {

enum class DesignEncoding { Text, Binary };

struct ReadLimits {
  // Objects, list values and collection items nested in each other. Real
  // wizard pages nest a handful of levels; the bound keeps recursion far from
  // the end of the stack.
  std::size_t max_depth = 64;
  // Objects, properties, values, set members and collection items together.
  // Bounds the memory a small hostile file can make the reader allocate.
  std::size_t max_elements = 500'000;
};

// The largest design file load_form_file reads.
inline constexpr std::size_t kMaxDesignFileSize = 64u << 20;

// A design that cannot be read. It tells where: a line (text form) or a byte
// offset (binary form), and what was expected or found there.
class FormError : public std::runtime_error {
 public:
  enum class Where { Nowhere, Line, Offset };

  FormError(Where where, std::size_t position, const std::string& reason,
            const std::string& file = {});

  Where where() const { return where_; }
  // The 1-based line (Where::Line) or the 0-based byte offset (Where::Offset).
  std::size_t position() const { return position_; }
  const std::string& reason() const { return reason_; }
  const std::string& file() const { return file_; }

 private:
  Where where_;
  std::size_t position_;
  std::string reason_;
  std::string file_;
};

Object read_form_text(std::string_view text, const ReadLimits& limits = {});
Object read_form_binary(std::string_view data, const ReadLimits& limits = {});

// The encoding a design uses: binary when it starts with the signature "TPF0".
DesignEncoding detect_encoding(std::string_view data);

// Reads either encoding, chosen by detect_encoding.
Object read_form(std::string_view data, const ReadLimits& limits = {});

// Reads a design file; errors name the file.
Object load_form_file(const std::string& path, const ReadLimits& limits = {});

}  // namespace qm::forms
