// Reader for the text form of a design. Grammar (keywords, "item", "end",
// True, False, nil and Null are matched without regard to case):
//
//   design     = object
//   object     = ("object" | "inherited" | "inline") [name ":"] class
//                ["[" integer "]"] {property} {object} "end"
//   property   = name {"." name} "=" value
//   value      = integer | float | string {"+" string} | name {"." name}
//              | "[" [member {"," member}] "]"                        a set
//              | "(" {value} ")"                                      a list
//              | "<" {"item" ["[" integer "]"] {property} "end"} ">"  a collection
//              | "{" {hexdigit hexdigit} "}"                          binary data
//   integer    = ["-"] digit {digit} | ["-"] "$" hexdigit {hexdigit}
//   float      = ["-"] digit {digit} ["." digit {digit}] [("e"|"E") ["+"|"-"] digit {digit}]
//                ["s" | "c" | "d"]      (single, currency, date; none: extended)
//   string     = piece {piece}          (pieces follow each other without blanks)
//   piece      = "'" {character | "''"} "'" | "#" digit {digit} | "#$" hexdigit {hexdigit}
//
// A "#" code above 255 is a wide character: runs of them are converted to ANSI
// through the wide-text hook. Quoted characters are taken as ANSI bytes, unless
// the file starts with a UTF-8 byte order mark, in which case they are UTF-8.
// A keyword followed by "=" or "." is a property name, not a keyword.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "ui/forms/form_reader.h"
#include "ui/forms/read_guard.h"
#include "ui/forms/wide_text.h"

namespace qm::forms {

namespace {

using detail::DepthScope;
using detail::ReadGuard;

constexpr std::size_t kMaxNameLength = 255;

enum class TokenKind { End, Symbol, Integer, Float, String, Binary, Char };

struct Token {
  TokenKind kind = TokenKind::End;
  std::size_t line = 1;
  char ch = 0;               // Char
  std::string text;          // Symbol, String
  std::int64_t integer = 0;  // Integer; a currency's count of 1/10000
  double number = 0.0;       // Float
  FloatKind float_kind = FloatKind::Extended;
  std::vector<std::uint8_t> bytes;  // Binary
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_ident_char(char c) { return is_alpha(c) || is_digit(c); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string show_char(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 0x21 && u < 0x7F) return std::string("'") + c + "'";
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("character 0x") + kHex[u >> 4] + kHex[u & 15];
}

// ---------------------------------------------------------------------------
// Lexer

class Lexer {
 public:
  Lexer(std::string_view text, ReadGuard& guard) : text_(text), guard_(guard) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
      text_.remove_prefix(3);
      utf8_ = true;
    }
  }

  Token next() {
    skip_blanks();
    Token tok;
    tok.line = line_;
    if (at_end()) return tok;
    const char c = text_[pos_];
    if (is_alpha(c)) {
      const std::size_t start = pos_;
      while (!at_end() && is_ident_char(text_[pos_])) ++pos_;
      tok.kind = TokenKind::Symbol;
      tok.text.assign(text_.substr(start, pos_ - start));
    } else if (is_digit(c) || c == '$' ||
               (c == '-' && pos_ + 1 < text_.size() &&
                (is_digit(text_[pos_ + 1]) || text_[pos_ + 1] == '$'))) {
      read_number(tok);
    } else if (c == '\'' || c == '#') {
      tok.kind = TokenKind::String;
      tok.text = read_string();
    } else if (c == '{') {
      tok.kind = TokenKind::Binary;
      tok.bytes = read_binary();
    } else if (std::string_view("=:.,[]()<>+").find(c) != std::string_view::npos) {
      tok.kind = TokenKind::Char;
      tok.ch = c;
      ++pos_;
    } else {
      guard_.fail(line_, "unexpected " + show_char(c));
    }
    return tok;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }

  void skip_blanks() {
    while (!at_end()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
      } else if (c == '\r') {
        // CR LF counts once, a lone CR as a line break of its own.
        if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n') ++line_;
      } else if (c != ' ' && c != '\t') {
        return;
      }
      ++pos_;
    }
  }

  void read_number(Token& tok) {
    const std::size_t start = pos_;
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    if (text_[pos_] == '$') {
      ++pos_;
      const std::size_t digits = pos_;
      std::uint64_t value = 0;
      while (!at_end() && hex_value(text_[pos_]) >= 0) {
        if (value >> 60) guard_.fail(line_, "hexadecimal number too large");
        value = (value << 4) | static_cast<unsigned>(hex_value(text_[pos_]));
        ++pos_;
      }
      if (pos_ == digits) guard_.fail(line_, "expected hexadecimal digits after '$'");
      check_number_end();
      tok.kind = TokenKind::Integer;
      // Sixteen digits give the full 64-bit pattern, as the format stores it.
      tok.integer = static_cast<std::int64_t>(negative ? (0 - value) : value);
      return;
    }
    while (!at_end() && is_digit(text_[pos_])) ++pos_;
    bool is_float = false;
    if (!at_end() && text_[pos_] == '.') {
      ++pos_;
      if (at_end() || !is_digit(text_[pos_])) guard_.fail(line_, "expected digits after '.'");
      while (!at_end() && is_digit(text_[pos_])) ++pos_;
      is_float = true;
    }
    if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (at_end() || !is_digit(text_[pos_])) guard_.fail(line_, "expected an exponent");
      while (!at_end() && is_digit(text_[pos_])) ++pos_;
      is_float = true;
    }
    const std::string_view digits = text_.substr(start, pos_ - start);
    std::optional<FloatKind> suffix;
    if (!at_end()) {
      switch (text_[pos_]) {
        case 's':
        case 'S': suffix = FloatKind::Single; break;
        case 'c':
        case 'C': suffix = FloatKind::Currency; break;
        case 'd':
        case 'D': suffix = FloatKind::Date; break;
        default: break;
      }
      if (suffix) ++pos_;
    }
    check_number_end();
    if (!is_float && !suffix) {
      tok.kind = TokenKind::Integer;
      const auto [end, ec] =
          std::from_chars(digits.data(), digits.data() + digits.size(), tok.integer);
      if (ec != std::errc() || end != digits.data() + digits.size()) {
        guard_.fail(line_, "integer " + std::string(digits) + " out of range");
      }
      return;
    }
    tok.kind = TokenKind::Float;
    tok.float_kind = suffix.value_or(FloatKind::Extended);
    if (tok.float_kind == FloatKind::Currency &&
        digits.find_first_of("eE") == std::string_view::npos) {
      const std::optional<std::int64_t> units = exact_currency_units(digits);
      if (!units) guard_.fail(line_, "number out of range for a currency");
      tok.integer = *units;
      return;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
      guard_.fail(line_, "number " + std::string(digits) + " out of range");
    }
    tok.number = normalise(value, tok.float_kind);
    if (tok.float_kind == FloatKind::Currency)
      tok.integer = Value::of_float(value, FloatKind::Currency).integer;
  }

  // A currency written as plain decimals converts without a detour through
  // binary floating point: four decimal places, the rest rounded half to even.
  static std::optional<std::int64_t> exact_currency_units(std::string_view digits) {
    constexpr std::uint64_t kMax = std::uint64_t{1} << 63;  // magnitude of INT64_MIN
    const bool negative = !digits.empty() && digits[0] == '-';
    std::uint64_t units = 0;
    int fraction_digits = -1;  // -1 until the point
    int first_dropped = -1;
    bool more_dropped = false;
    auto times_ten_plus = [&](unsigned digit) {
      if (units > (kMax - digit) / 10) return false;
      units = units * 10 + digit;
      return true;
    };
    for (std::size_t i = negative ? 1 : 0; i < digits.size(); ++i) {
      const char c = digits[i];
      if (c == '.') {
        fraction_digits = 0;
      } else if (fraction_digits >= 4) {
        if (first_dropped < 0) {
          first_dropped = c - '0';
        } else if (c != '0') {
          more_dropped = true;
        }
      } else {
        if (!times_ten_plus(static_cast<unsigned>(c - '0'))) return std::nullopt;
        if (fraction_digits >= 0) ++fraction_digits;
      }
    }
    for (int have = fraction_digits < 0 ? 0 : fraction_digits; have < 4; ++have) {
      if (!times_ten_plus(0)) return std::nullopt;
    }
    // units is at most 2^63 here, so the increment cannot wrap; the range
    // check below catches what it pushes too far.
    if (first_dropped > 5 || (first_dropped == 5 && (more_dropped || (units & 1)))) ++units;
    if (units > (negative ? kMax : kMax - 1)) return std::nullopt;
    return negative ? static_cast<std::int64_t>(0 - units) : static_cast<std::int64_t>(units);
  }

  // Gives a number the precision its kind stores, so that text and binary
  // forms of one design read to the same value.
  double normalise(double value, FloatKind kind) {
    switch (kind) {
      case FloatKind::Single:
        if (std::fabs(value) > std::numeric_limits<float>::max()) {
          guard_.fail(line_, "number out of range for a single");
        }
        return static_cast<double>(static_cast<float>(value));
      case FloatKind::Currency:
        if (!(std::fabs(value) < 9.2e14)) guard_.fail(line_, "number out of range for a currency");
        return value;
      default: return value;
    }
  }

  void check_number_end() {
    if (!at_end() && (is_ident_char(text_[pos_]) || text_[pos_] == '.' || text_[pos_] == '$')) {
      guard_.fail(line_, "unexpected " + show_char(text_[pos_]) + " after a number");
    }
  }

  // Builds the ANSI text of one string token. Wide characters are gathered
  // into runs and converted together, so a surrogate pair stays one character.
  std::string read_string() {
    std::string out;
    std::u16string wide;
    auto flush_wide = [&] {
      if (!wide.empty()) {
        out += wide_to_ansi(wide);
        wide.clear();
      }
    };
    while (!at_end() && (text_[pos_] == '\'' || text_[pos_] == '#')) {
      if (text_[pos_] == '\'') {
        ++pos_;
        std::string piece;
        for (;;) {
          if (at_end() || text_[pos_] == '\n' || text_[pos_] == '\r') {
            guard_.fail(line_, "unterminated string");
          }
          const char c = text_[pos_++];
          if (c == '\'') {
            if (!at_end() && text_[pos_] == '\'') {
              piece.push_back('\'');
              ++pos_;
              continue;
            }
            break;
          }
          piece.push_back(c);
        }
        if (utf8_) {
          wide += utf16_from_utf8(piece);
        } else {
          flush_wide();
          out += piece;
        }
      } else {
        ++pos_;
        const std::uint32_t code = read_char_code();
        if (code > 0xFF || utf8_) {
          wide.push_back(static_cast<char16_t>(code));
        } else {
          flush_wide();
          out.push_back(static_cast<char>(code));
        }
      }
    }
    flush_wide();
    return out;
  }

  std::uint32_t read_char_code() {
    std::uint32_t code = 0;
    std::size_t digits = 0;
    if (!at_end() && text_[pos_] == '$') {
      ++pos_;
      while (!at_end() && hex_value(text_[pos_]) >= 0) {
        code = code * 16 + static_cast<std::uint32_t>(hex_value(text_[pos_++]));
        if (code > 0xFFFF) guard_.fail(line_, "character code above $FFFF");
        ++digits;
      }
    } else {
      while (!at_end() && is_digit(text_[pos_])) {
        code = code * 10 + static_cast<std::uint32_t>(text_[pos_++] - '0');
        if (code > 0xFFFF) guard_.fail(line_, "character code above 65535");
        ++digits;
      }
    }
    if (digits == 0) guard_.fail(line_, "expected a character code after '#'");
    return code;
  }

  std::vector<std::uint8_t> read_binary() {
    const std::size_t start_line = line_;
    ++pos_;  // '{'
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (;;) {
      skip_blanks();
      if (at_end()) guard_.fail(start_line, "binary data without closing '}'");
      const char c = text_[pos_];
      if (c == '}') {
        ++pos_;
        break;
      }
      const int v = hex_value(c);
      if (v < 0) guard_.fail(line_, "unexpected " + show_char(c) + " in binary data");
      ++pos_;
      if (high < 0) {
        high = v;
      } else {
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
        high = -1;
      }
    }
    if (high >= 0) guard_.fail(line_, "binary data with an odd number of hexadecimal digits");
    return bytes;
  }

  std::string_view text_;
  ReadGuard& guard_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  bool utf8_ = false;
};

// ---------------------------------------------------------------------------
// Parser

class TextReader {
 public:
  TextReader(std::string_view text, const ReadLimits& limits)
      : guard_(limits, FormError::Where::Line), lexer_(text, guard_) {
    advance();
  }

  Object read_design() {
    if (!is_object_start()) expected("'object', 'inherited' or 'inline'");
    Object root = read_object(/*root=*/true);
    if (tok_.kind != TokenKind::End) expected("the end of the design");
    return root;
  }

 private:
  void advance() {
    if (ahead_) {
      tok_ = std::move(*ahead_);
      ahead_.reset();
    } else {
      tok_ = lexer_.next();
    }
  }

  const Token& peek() {
    if (!ahead_) ahead_ = lexer_.next();
    return *ahead_;
  }

  bool is_char(char c) const { return tok_.kind == TokenKind::Char && tok_.ch == c; }
  bool is_symbol(std::string_view word) const {
    return tok_.kind == TokenKind::Symbol && same_name(tok_.text, word);
  }

  // A keyword only counts as one when no "=" or "." follows: "Inline = True"
  // is a property named Inline.
  bool is_keyword(std::string_view word) {
    if (!is_symbol(word)) return false;
    const Token& next = peek();
    return !(next.kind == TokenKind::Char && (next.ch == '=' || next.ch == '.'));
  }
  bool is_object_start() {
    return is_keyword("object") || is_keyword("inherited") || is_keyword("inline");
  }

  std::string describe(const Token& t) const {
    switch (t.kind) {
      case TokenKind::End: return "the end of the design";
      case TokenKind::Symbol: return "'" + t.text + "'";
      case TokenKind::Integer: return "the number " + std::to_string(t.integer);
      case TokenKind::Float: return "a number";
      case TokenKind::String: return "a string";
      case TokenKind::Binary: return "binary data";
      case TokenKind::Char: return std::string("'") + t.ch + "'";
    }
    return "something else";
  }

  [[noreturn]] void expected(const std::string& what) {
    guard_.fail(tok_.line, "expected " + what + " but found " + describe(tok_));
  }

  void expect_char(char c) {
    if (!is_char(c)) expected(std::string("'") + c + "'");
    advance();
  }

  std::string expect_symbol(const char* what) {
    if (tok_.kind != TokenKind::Symbol) expected(what);
    std::string text = std::move(tok_.text);
    check_name_length(text);
    advance();
    return text;
  }

  // Names are stored with a one-byte length in the binary form; a longer one
  // could not be the same design in both encodings.
  void check_name_length(const std::string& name) {
    if (name.size() > kMaxNameLength) {
      guard_.fail(tok_.line, "name longer than " + std::to_string(kMaxNameLength) + " characters");
    }
  }

  std::int64_t read_order_index() {
    advance();  // '['
    if (tok_.kind != TokenKind::Integer) expected("an index");
    const std::int64_t index = tok_.integer;
    advance();
    expect_char(']');
    return index;
  }

  Object read_object(bool root) {
    const std::size_t line = tok_.line;
    DepthScope depth(guard_, line);
    guard_.count_element(line);

    Object object;
    object.inherited = is_symbol("inherited");
    object.is_inline = is_symbol("inline");
    advance();
    std::string first = expect_symbol("an object name or class");
    if (is_char(':')) {
      advance();
      object.name = std::move(first);
      object.class_name = expect_symbol("a class name");
    } else {
      object.class_name = std::move(first);
    }
    if (is_char('[')) object.child_position = read_order_index();
    if (root) {
      guard_.set_form_class(object.class_name);
    } else {
      guard_.check_class(object.class_name, line);
    }

    while (!is_keyword("end") && !is_object_start()) {
      if (tok_.kind != TokenKind::Symbol) expected("a property name, an object or 'end'");
      object.properties.push_back(read_property());
    }
    while (!is_keyword("end")) {
      if (!is_object_start()) expected("'object', 'inherited', 'inline' or 'end'");
      object.children.push_back(read_object(/*root=*/false));
    }
    advance();  // "end"
    return object;
  }

  std::string read_qualified_name(const char* what) {
    std::string name = expect_symbol(what);
    while (is_char('.')) {
      advance();
      name += '.';
      name += expect_symbol("a name after '.'");
      check_name_length(name);
    }
    return name;
  }

  Property read_property() {
    guard_.count_element(tok_.line);
    Property property;
    property.name = read_qualified_name("a property name");
    expect_char('=');
    property.value = read_value();
    return property;
  }

  Value read_value() {
    guard_.count_element(tok_.line);
    switch (tok_.kind) {
      case TokenKind::Integer: {
        Value v = Value::of_int(tok_.integer);
        advance();
        return v;
      }
      case TokenKind::Float: {
        Value v = tok_.float_kind == FloatKind::Currency
                      ? Value::of_currency(tok_.integer)
                      : Value::of_float(tok_.number, tok_.float_kind);
        advance();
        return v;
      }
      case TokenKind::String: return read_string_value();
      case TokenKind::Binary: {
        Value v = Value::of_binary(std::move(tok_.bytes));
        advance();
        return v;
      }
      case TokenKind::Symbol: return read_identifier_value();
      case TokenKind::Char:
        if (tok_.ch == '[') return read_set();
        if (tok_.ch == '(') return read_list();
        if (tok_.ch == '<') return read_collection();
        break;
      case TokenKind::End: break;
    }
    expected("a value");
  }

  Value read_string_value() {
    std::string text = std::move(tok_.text);
    advance();
    while (is_char('+')) {
      advance();
      if (tok_.kind != TokenKind::String) expected("a string after '+'");
      text += tok_.text;
      advance();
    }
    return Value::of_string(std::move(text));
  }

  Value read_identifier_value() {
    const bool dotted = peek().kind == TokenKind::Char && peek().ch == '.';
    // Reserved words cannot be identifiers: "Width =" followed by "end" is a
    // missing value, not the value "end".
    if (!dotted && (is_symbol("end") || is_symbol("object"))) expected("a value");
    if (!dotted) {
      if (is_symbol("True") || is_symbol("False")) {
        Value v = Value::of_bool(is_symbol("True"));
        advance();
        return v;
      }
      if (is_symbol("nil")) {
        advance();
        return Value::nil();
      }
      if (is_symbol("Null")) {
        advance();
        return Value::null();
      }
    }
    // A reference to a component of another form reads "Form.Component".
    return Value::of_ident(read_qualified_name("an identifier"));
  }

  Value read_set() {
    advance();  // '['
    std::vector<std::string> members;
    if (!is_char(']')) {
      for (;;) {
        guard_.count_element(tok_.line);
        if (tok_.kind == TokenKind::Symbol) {
          check_name_length(tok_.text);
          members.push_back(std::move(tok_.text));
        } else if (tok_.kind == TokenKind::Integer) {
          members.push_back(std::to_string(tok_.integer));
        } else {
          expected("a set member");
        }
        advance();
        if (is_char(']')) break;
        if (!is_char(',')) expected("',' or ']'");
        advance();
      }
    }
    advance();  // ']'
    return Value::of_set(std::move(members));
  }

  Value read_list() {
    DepthScope depth(guard_, tok_.line);
    advance();  // '('
    std::vector<Value> list;
    while (!is_char(')')) {
      if (tok_.kind == TokenKind::End) expected("')'");
      // In the binary form a null ends a list, so a list cannot hold one.
      if (is_symbol("Null") && !(peek().kind == TokenKind::Char && peek().ch == '.')) {
        guard_.fail(tok_.line, "a list cannot hold Null");
      }
      list.push_back(read_value());
    }
    advance();  // ')'
    return Value::of_list(std::move(list));
  }

  Value read_collection() {
    DepthScope depth(guard_, tok_.line);
    advance();  // '<'
    std::vector<CollectionItem> items;
    while (!is_char('>')) {
      if (!is_symbol("item")) expected("'item' or '>'");
      DepthScope item_depth(guard_, tok_.line);
      guard_.count_element(tok_.line);
      advance();
      CollectionItem item;
      if (is_char('[')) item.order = read_order_index();
      while (!is_keyword("end")) {
        if (tok_.kind != TokenKind::Symbol) expected("a property name or 'end'");
        item.properties.push_back(read_property());
      }
      advance();  // "end"
      items.push_back(std::move(item));
    }
    advance();  // '>'
    return Value::of_collection(std::move(items));
  }

  ReadGuard guard_;
  Lexer lexer_;
  Token tok_;
  std::optional<Token> ahead_;
};

}  // namespace

Object read_form_text(std::string_view text, const ReadLimits& limits) {
  return TextReader(text, limits).read_design();
}

}  // namespace qm::forms
