// Reader for the binary form of a design. Layout (integers little-endian,
// "short string" = one length byte + that many bytes):
//
//   design     = "TPF0" object
//   object     = [prefix] class:short-string name:short-string
//                {property} 0x00 {object} 0x00
//   prefix     = byte 0xF0 | flags   (1 inherited, 2 child position, 4 inline)
//                [integer-value]     (the child position, when flag 2 is set)
//   property   = name:short-string value        (the name is never empty)
//   value      = tag byte, then by tag:
//      0x00 null              0x01 list: {value} 0x00
//      0x02 int8  0x03 int16  0x04 int32  0x13 int64
//      0x05 extended (10 bytes)  0x0F single (4)  0x15 double (8)
//      0x10 currency (int64, in 1/10000)  0x11 date (double)
//      0x06 string: short string          0x0C long string: int32 length + bytes
//      0x12 wide string: int32 count + UTF-16LE units
//      0x14 UTF-8 string: int32 length + bytes
//      0x07 identifier: short string      0x08 false  0x09 true  0x0D nil
//      0x0A binary: int32 length + bytes
//      0x0B set: {short string} 0x00 (an empty string ends it)
//      0x0E collection: {[integer-value] 0x01 {property} 0x00} 0x00
//
// Every length is checked against the bytes left before anything is
// allocated for it.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "ui/forms/form_reader.h"
#include "ui/forms/read_guard.h"
#include "ui/forms/wide_text.h"

namespace qm::forms {

namespace {

using detail::DepthScope;
using detail::ReadGuard;

enum Tag : std::uint8_t {
  kNull = 0x00,
  kList = 0x01,
  kInt8 = 0x02,
  kInt16 = 0x03,
  kInt32 = 0x04,
  kExtended = 0x05,
  kString = 0x06,
  kIdent = 0x07,
  kFalse = 0x08,
  kTrue = 0x09,
  kBinary = 0x0A,
  kSet = 0x0B,
  kLString = 0x0C,
  kNil = 0x0D,
  kCollection = 0x0E,
  kSingle = 0x0F,
  kCurrency = 0x10,
  kDate = 0x11,
  kWString = 0x12,
  kInt64 = 0x13,
  kUtf8String = 0x14,
  kDouble = 0x15,
};

constexpr std::uint8_t kPrefixMask = 0xF0;
constexpr std::uint8_t kFlagInherited = 0x01;
constexpr std::uint8_t kFlagChildPos = 0x02;
constexpr std::uint8_t kFlagInline = 0x04;

std::string hex_byte(std::uint8_t b) {
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[b >> 4] + kHex[b & 15];
}

// The 80-bit extended format: 64-bit mantissa with an explicit integer bit,
// 15-bit exponent biased by 16383, sign in the top bit. Decoded by hand
// because long double is not that format on every compiler we build with.
double decode_extended(const std::uint8_t* p) {
  std::uint64_t mantissa = 0;
  for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | p[i];
  const unsigned sign_exp = static_cast<unsigned>(p[8]) | (static_cast<unsigned>(p[9]) << 8);
  const bool negative = (sign_exp & 0x8000) != 0;
  const int exponent = static_cast<int>(sign_exp & 0x7FFF);
  double value;
  if (exponent == 0x7FFF) {
    value = (mantissa << 1) == 0 ? INFINITY : NAN;
  } else if (mantissa == 0) {
    value = 0.0;
  } else {
    // value = mantissa * 2^(exponent - 16383 - 63); ldexp rounds once.
    value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  }
  return negative ? -value : value;
}

class BinaryReader {
 public:
  BinaryReader(std::string_view data, const ReadLimits& limits)
      : data_(data), guard_(limits, FormError::Where::Offset) {}

  Object read_design() {
    if (data_.substr(0, 4) != "TPF0") guard_.fail(0, "expected the signature 'TPF0'");
    pos_ = 4;
    Object root = read_object(/*root=*/true);
    // Resources are padded to a multiple of four bytes; only zeros may follow.
    for (std::size_t i = pos_; i < data_.size(); ++i) {
      if (data_[i] != '\0') guard_.fail(i, "unexpected data after the end of the design");
    }
    return root;
  }

 private:
  std::size_t left() const { return data_.size() - pos_; }

  void need(std::size_t count, const char* what) {
    if (count > left()) {
      guard_.fail(pos_, std::string("expected ") + what + " but the data ends after " +
                            std::to_string(left()) + " more bytes");
    }
  }

  std::uint8_t read_u8(const char* what) {
    need(1, what);
    return static_cast<std::uint8_t>(data_[pos_++]);
  }

  std::uint64_t read_le(std::size_t size, const char* what) {
    need(size, what);
    std::uint64_t v = 0;
    for (std::size_t i = size; i-- > 0;) {
      v = (v << 8) | static_cast<std::uint8_t>(data_[pos_ + i]);
    }
    pos_ += size;
    return v;
  }

  std::uint8_t peek_u8() const {
    return pos_ < data_.size() ? static_cast<std::uint8_t>(data_[pos_]) : 0;
  }

  // Lists of properties, objects, values and items end with a zero byte; the
  // data must not end before it.
  bool at_end_marker(const char* what) {
    need(1, what);
    if (data_[pos_] != '\0') return false;
    ++pos_;
    return true;
  }

  std::string read_bytes(std::size_t count, const char* what) {
    need(count, what);
    std::string out(data_.substr(pos_, count));
    pos_ += count;
    return out;
  }

  std::string read_short_string(const char* what) {
    const std::size_t length = read_u8(what);
    return read_bytes(length, what);
  }

  // A 32-bit length as the format stores it; negative lengths are corrupt.
  std::size_t read_length(const char* what) {
    const std::size_t at = pos_;
    const auto length = static_cast<std::int32_t>(read_le(4, what));
    if (length < 0) guard_.fail(at, std::string("negative length for ") + what);
    return static_cast<std::size_t>(length);
  }

  std::int64_t read_integer_value(const char* what) {
    const std::size_t at = pos_;
    switch (read_u8(what)) {
      case kInt8: return static_cast<std::int8_t>(read_le(1, what));
      case kInt16: return static_cast<std::int16_t>(read_le(2, what));
      case kInt32: return static_cast<std::int32_t>(read_le(4, what));
      case kInt64: return static_cast<std::int64_t>(read_le(8, what));
      default: guard_.fail(at, std::string("expected an integer for ") + what);
    }
  }

  static bool is_integer_tag(std::uint8_t tag) {
    return tag == kInt8 || tag == kInt16 || tag == kInt32 || tag == kInt64;
  }

  Object read_object(bool root) {
    const std::size_t at = pos_;
    DepthScope depth(guard_, at);
    guard_.count_element(at);

    Object object;
    if ((peek_u8() & kPrefixMask) == kPrefixMask) {
      const std::uint8_t flags = read_u8("an object prefix") & 0x0F;
      if (flags & ~(kFlagInherited | kFlagChildPos | kFlagInline)) {
        guard_.fail(at, "unknown object flags " + hex_byte(flags));
      }
      object.inherited = (flags & kFlagInherited) != 0;
      object.is_inline = (flags & kFlagInline) != 0;
      if (flags & kFlagChildPos) object.child_position = read_integer_value("the child position");
    }
    const std::size_t class_at = pos_;
    object.class_name = read_short_string("a class name");
    if (object.class_name.empty()) guard_.fail(class_at, "empty class name");
    object.name = read_short_string("an object name");
    if (root) {
      guard_.set_form_class(object.class_name);
    } else {
      guard_.check_class(object.class_name, class_at);
    }

    while (!at_end_marker("a property or the end of the properties")) {
      object.properties.push_back(read_property());
    }
    while (!at_end_marker("an object or the end of the objects")) {
      object.children.push_back(read_object(/*root=*/false));
    }
    return object;
  }

  Property read_property() {
    guard_.count_element(pos_);
    Property property;
    property.name = read_short_string("a property name");
    property.value = read_value();
    return property;
  }

  Value read_value() {
    const std::size_t at = pos_;
    guard_.count_element(at);
    const std::uint8_t tag = read_u8("a value");
    switch (tag) {
      case kNull: return Value::null();
      case kList: return read_list(at);
      case kInt8: return Value::of_int(static_cast<std::int8_t>(read_le(1, "an int8")));
      case kInt16: return Value::of_int(static_cast<std::int16_t>(read_le(2, "an int16")));
      case kInt32: return Value::of_int(static_cast<std::int32_t>(read_le(4, "an int32")));
      case kInt64: return Value::of_int(static_cast<std::int64_t>(read_le(8, "an int64")));
      case kExtended: {
        need(10, "an extended number");
        std::uint8_t raw[10];
        std::memcpy(raw, data_.data() + pos_, 10);
        pos_ += 10;
        return Value::of_float(decode_extended(raw), FloatKind::Extended);
      }
      case kSingle: {
        const auto bits = static_cast<std::uint32_t>(read_le(4, "a single"));
        return Value::of_float(std::bit_cast<float>(bits), FloatKind::Single);
      }
      case kDouble:
        return Value::of_float(std::bit_cast<double>(read_le(8, "a double")), FloatKind::Double);
      case kDate:
        return Value::of_float(std::bit_cast<double>(read_le(8, "a date")), FloatKind::Date);
      case kCurrency: {
        return Value::of_currency(static_cast<std::int64_t>(read_le(8, "a currency")));
      }
      case kString: return Value::of_string(read_short_string("a string"));
      case kLString: {
        const std::size_t length = read_length("a long string");
        return Value::of_string(read_bytes(length, "a long string"));
      }
      case kWString: {
        const std::size_t count = read_length("a wide string");
        if (count > left() / 2) {
          guard_.fail(pos_, "a wide string of " + std::to_string(count) +
                                " characters is longer than the data left");
        }
        std::u16string wide(count, u'\0');
        for (std::size_t i = 0; i < count; ++i) {
          wide[i] = static_cast<char16_t>(read_le(2, "a wide string"));
        }
        return Value::of_string(wide_to_ansi(wide));
      }
      case kUtf8String: {
        const std::size_t length = read_length("a UTF-8 string");
        return Value::of_string(
            wide_to_ansi(utf16_from_utf8(read_bytes(length, "a UTF-8 string"))));
      }
      case kIdent: return Value::of_ident(read_short_string("an identifier"));
      case kFalse: return Value::of_bool(false);
      case kTrue: return Value::of_bool(true);
      case kNil: return Value::nil();
      case kBinary: {
        const std::size_t length = read_length("binary data");
        need(length, "binary data");
        const auto* first = reinterpret_cast<const std::uint8_t*>(data_.data() + pos_);
        pos_ += length;
        return Value::of_binary(std::vector<std::uint8_t>(first, first + length));
      }
      case kSet: return read_set();
      case kCollection: return read_collection(at);
      default: guard_.fail(at, "unknown value tag " + hex_byte(tag));
    }
  }

  Value read_list(std::size_t at) {
    DepthScope depth(guard_, at);
    std::vector<Value> list;
    while (!at_end_marker("a list value or the end of the list")) list.push_back(read_value());
    return Value::of_list(std::move(list));
  }

  Value read_set() {
    std::vector<std::string> members;
    for (;;) {
      guard_.count_element(pos_);
      std::string member = read_short_string("a set member");
      if (member.empty()) break;
      members.push_back(std::move(member));
    }
    return Value::of_set(std::move(members));
  }

  Value read_collection(std::size_t at) {
    DepthScope depth(guard_, at);
    std::vector<CollectionItem> items;
    while (!at_end_marker("a collection item or the end of the collection")) {
      const std::size_t item_at = pos_;
      DepthScope item_depth(guard_, item_at);
      guard_.count_element(item_at);
      CollectionItem item;
      if (is_integer_tag(peek_u8())) item.order = read_integer_value("the item order");
      const std::size_t list_at = pos_;
      if (read_u8("the start of a collection item") != kList) {
        guard_.fail(list_at, "expected the start of a collection item");
      }
      while (!at_end_marker("an item property or the end of the item")) {
        item.properties.push_back(read_property());
      }
      items.push_back(std::move(item));
    }
    return Value::of_collection(std::move(items));
  }

  std::string_view data_;
  ReadGuard guard_;
  std::size_t pos_ = 0;
};

}  // namespace

Object read_form_binary(std::string_view data, const ReadLimits& limits) {
  return BinaryReader(data, limits).read_design();
}

}  // namespace qm::forms
