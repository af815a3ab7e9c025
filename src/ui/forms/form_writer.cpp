#include "ui/forms/form_writer.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qm::forms {

namespace {

// ---------------------------------------------------------------------------
// Binary form (layout in form_binary_reader.cpp)

// Encodes a double as the 80-bit extended format, which holds every double
// exactly.
void append_extended(std::string& out, double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  const unsigned sign = static_cast<unsigned>(bits >> 63);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  std::uint64_t mantissa = 0;
  int ext_exponent = 0;
  if (exponent == 0 && fraction == 0) {
    // zero keeps only its sign
  } else if (exponent == 0x7FF) {
    ext_exponent = 0x7FFF;
    mantissa =
        (std::uint64_t{1} << 63) | (fraction << 11) | (fraction ? std::uint64_t{1} << 62 : 0);
  } else if (exponent == 0) {
    const int shift = std::countl_zero(fraction);
    mantissa = fraction << shift;
    ext_exponent = -1074 - shift + 16383 + 63;
  } else {
    mantissa = (std::uint64_t{1} << 63) | (fraction << 11);
    ext_exponent = exponent - 1023 + 16383;
  }
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((mantissa >> (8 * i)) & 0xFF));
  const unsigned sign_exp = (sign << 15) | static_cast<unsigned>(ext_exponent);
  out.push_back(static_cast<char>(sign_exp & 0xFF));
  out.push_back(static_cast<char>(sign_exp >> 8));
}

class BinaryWriter {
 public:
  std::string finish(const Object& root) {
    out_ = "TPF0";
    write_object(root);
    return std::move(out_);
  }

 private:
  void u8(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void le(std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void short_string(const std::string& s, const char* what) {
    if (s.size() > 255)
      throw FormWriteError(std::string(what) + " '" + s.substr(0, 40) +
                           "...' is longer than 255 bytes");
    u8(static_cast<std::uint8_t>(s.size()));
    out_ += s;
  }
  void length(std::size_t n, const char* what) {
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw FormWriteError(std::string(what) + " too long");
    }
    le(n, 4);
  }

  void integer(std::int64_t v) {
    if (v >= INT8_MIN && v <= INT8_MAX) {
      u8(0x02), le(static_cast<std::uint64_t>(v), 1);
    } else if (v >= INT16_MIN && v <= INT16_MAX) {
      u8(0x03), le(static_cast<std::uint64_t>(v), 2);
    } else if (v >= INT32_MIN && v <= INT32_MAX) {
      u8(0x04), le(static_cast<std::uint64_t>(v), 4);
    } else {
      u8(0x13), le(static_cast<std::uint64_t>(v), 8);
    }
  }

  void write_object(const Object& object) {
    std::uint8_t flags = 0;
    if (object.inherited) flags |= 0x01;
    if (object.child_position) flags |= 0x02;
    if (object.is_inline) flags |= 0x04;
    if (flags) {
      u8(0xF0 | flags);
      if (object.child_position) integer(*object.child_position);
    }
    if (object.class_name.empty()) throw FormWriteError("object without a class name");
    short_string(object.class_name, "class name");
    short_string(object.name, "object name");
    write_properties(object.properties);
    for (const Object& child : object.children) write_object(child);
    u8(0);
  }

  void write_properties(const std::vector<Property>& properties) {
    for (const Property& p : properties) {
      if (p.name.empty()) throw FormWriteError("property without a name");
      short_string(p.name, "property name");
      write_value(p.value);
    }
    u8(0);
  }

  void write_value(const Value& v) {
    switch (v.kind) {
      case ValueKind::Null: u8(0x00); return;
      case ValueKind::Integer: integer(v.integer); return;
      case ValueKind::Float: write_float(v); return;
      case ValueKind::String:
        if (v.text.size() <= 255) {
          u8(0x06), short_string(v.text, "string");
        } else {
          u8(0x0C), length(v.text.size(), "string"), out_ += v.text;
        }
        return;
      case ValueKind::Identifier: u8(0x07), short_string(v.text, "identifier"); return;
      case ValueKind::Boolean: u8(v.boolean ? 0x09 : 0x08); return;
      case ValueKind::Nil: u8(0x0D); return;
      case ValueKind::Set:
        u8(0x0B);
        for (const std::string& m : v.members) {
          if (m.empty()) throw FormWriteError("empty set member");
          short_string(m, "set member");
        }
        u8(0);
        return;
      case ValueKind::List:
        u8(0x01);
        for (const Value& item : v.list) {
          if (item.kind == ValueKind::Null) throw FormWriteError("a list cannot hold a null");
          write_value(item);
        }
        u8(0);
        return;
      case ValueKind::Collection:
        u8(0x0E);
        for (const CollectionItem& item : v.items) {
          if (item.order) integer(*item.order);
          u8(0x01);
          write_properties(item.properties);
        }
        u8(0);
        return;
      case ValueKind::Binary:
        u8(0x0A), length(v.bytes.size(), "binary data");
        out_.append(reinterpret_cast<const char*>(v.bytes.data()), v.bytes.size());
        return;
    }
  }

  void write_float(const Value& v) {
    switch (v.float_kind) {
      case FloatKind::Extended: u8(0x05), append_extended(out_, v.number); return;
      case FloatKind::Single:
        u8(0x0F), le(std::bit_cast<std::uint32_t>(static_cast<float>(v.number)), 4);
        return;
      case FloatKind::Double: u8(0x15), le(std::bit_cast<std::uint64_t>(v.number), 8); return;
      case FloatKind::Date: u8(0x11), le(std::bit_cast<std::uint64_t>(v.number), 8); return;
      case FloatKind::Currency: u8(0x10), le(static_cast<std::uint64_t>(v.integer), 8); return;
    }
  }

  std::string out_;
};

// ---------------------------------------------------------------------------
// Text form (grammar in form_text_reader.cpp)

// A currency in exact decimals: its count of 1/10000 with the point set.
std::string format_currency(std::int64_t units) {
  const bool negative = units < 0;
  // The magnitude of INT64_MIN does not fit an int64; it does fit a uint64.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  std::string fraction = std::to_string(magnitude % 10000);
  fraction.insert(0, 4 - fraction.size(), '0');
  return (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction + "c";
}

std::string format_float(const Value& v) {
  if (v.float_kind == FloatKind::Currency) return format_currency(v.integer);
  if (!std::isfinite(v.number))
    throw FormWriteError("a number that is not finite has no text form");
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v.number);
  std::string text(buffer, result.ptr);
  // Without a point or an exponent the reader would take it for an integer.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  switch (v.float_kind) {
    case FloatKind::Single: text += 's'; break;
    case FloatKind::Currency: text += 'c'; break;
    case FloatKind::Date: text += 'd'; break;
    case FloatKind::Extended:
    case FloatKind::Double: break;
  }
  return text;
}

// Printable ASCII goes between quotes; every other byte becomes a "#" code.
std::string format_string(const std::string& s) {
  if (s.empty()) return "''";
  std::string out;
  bool quoted = false;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      if (!quoted) out += '\'', quoted = true;
      if (c == '\'') out += '\'';
      out += c;
    } else {
      if (quoted) out += '\'', quoted = false;
      out += '#' + std::to_string(u);
    }
  }
  if (quoted) out += '\'';
  return out;
}

class TextWriter {
 public:
  std::string finish(const Object& root) {
    write_object(root, 0);
    return std::move(out_);
  }

  static std::string value_text(const Value& v) {
    TextWriter w;
    w.write_value(v, 0);
    return std::move(w.out_);
  }

 private:
  void indent(int level) { out_.append(static_cast<std::size_t>(level) * 2, ' '); }

  void write_object(const Object& o, int level) {
    indent(level);
    out_ += o.inherited ? "inherited " : (o.is_inline ? "inline " : "object ");
    if (!o.name.empty()) out_ += o.name + ": ";
    out_ += o.class_name;
    if (o.child_position) out_ += " [" + std::to_string(*o.child_position) + "]";
    out_ += "\r\n";
    for (const Property& p : o.properties) write_property(p, level + 1);
    for (const Object& child : o.children) write_object(child, level + 1);
    indent(level);
    out_ += "end\r\n";
  }

  void write_property(const Property& p, int level) {
    indent(level);
    out_ += p.name + " = ";
    write_value(p.value, level);
    out_ += "\r\n";
  }

  void write_value(const Value& v, int level) {
    switch (v.kind) {
      case ValueKind::Null: out_ += "Null"; return;
      case ValueKind::Nil: out_ += "nil"; return;
      case ValueKind::Integer: out_ += std::to_string(v.integer); return;
      case ValueKind::Float: out_ += format_float(v); return;
      case ValueKind::String: out_ += format_string(v.text); return;
      case ValueKind::Identifier: out_ += v.text; return;
      case ValueKind::Boolean: out_ += v.boolean ? "True" : "False"; return;
      case ValueKind::Set:
        out_ += '[';
        for (std::size_t i = 0; i < v.members.size(); ++i) {
          if (i) out_ += ", ";
          out_ += v.members[i];
        }
        out_ += ']';
        return;
      case ValueKind::List:
        out_ += '(';
        for (const Value& item : v.list) {
          out_ += "\r\n";
          indent(level + 1);
          write_value(item, level + 1);
        }
        out_ += ')';
        return;
      case ValueKind::Collection:
        out_ += '<';
        for (const CollectionItem& item : v.items) {
          out_ += "\r\n";
          indent(level + 1);
          out_ += "item";
          if (item.order) out_ += " [" + std::to_string(*item.order) + "]";
          out_ += "\r\n";
          for (const Property& p : item.properties) write_property(p, level + 2);
          indent(level + 1);
          out_ += "end";
        }
        out_ += '>';
        return;
      case ValueKind::Binary: {
        static const char kHex[] = "0123456789ABCDEF";
        out_ += '{';
        for (std::size_t i = 0; i < v.bytes.size(); ++i) {
          if (i % 32 == 0) {
            out_ += "\r\n";
            indent(level + 1);
          }
          out_ += kHex[v.bytes[i] >> 4];
          out_ += kHex[v.bytes[i] & 15];
        }
        out_ += '}';
        return;
      }
    }
  }

  std::string out_;
};

}  // namespace

std::string write_form_binary(const Object& root) { return BinaryWriter().finish(root); }

std::string write_form_text(const Object& root) { return TextWriter().finish(root); }

std::string format_value(const Value& value) { return TextWriter::value_text(value); }

}  // namespace qm::forms
