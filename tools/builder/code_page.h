// Text encoding: the setup source is UTF-8, the compiled script is 8-bit text in the
// project's ANSI code page, as the engine reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qm::builder {

// Offset of the first byte that does not belong to well-formed UTF-8 (overlong forms,
// surrogates and values above U+10FFFF included), or nothing when text is valid.
std::optional<size_t> FindInvalidUtf8(std::string_view text);

// "U+4E2D" followed by the character itself in quotes, for messages; text must start
// with a well-formed UTF-8 sequence.
std::string DescribeCharacter(std::string_view text);

class CodePage {
 public:
  // The code page with that number, or nothing when the builder cannot convert to it.
  // 1252 is built in; the others come from the system's converters.
  static std::optional<CodePage> Open(int32_t number);

  int32_t number() const { return number_; }

  struct Result {
    std::string text;
    // Offset in the input of the first character the code page cannot hold.
    std::optional<size_t> unmappableAt;
  };
  // Converts well-formed UTF-8. On an unmappable character text is incomplete.
  Result FromUtf8(std::string_view utf8) const;

 private:
  struct Converter;
  CodePage(int32_t number, std::shared_ptr<Converter> converter)
      : number_(number), converter_(std::move(converter)) {}
  int32_t number_;
  std::shared_ptr<Converter> converter_;  // null for the built-in 1252 table
};

}  // namespace qm::builder
