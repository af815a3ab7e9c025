#include "builder/code_page.h"

#include <cerrno>
#include <cstdio>
#include <iconv.h>

namespace qm::builder {

namespace {

// Length of the UTF-8 sequence at text[0] and its code point, or 0 when malformed.
size_t DecodeUtf8(std::string_view text, char32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.empty()) return 0;
  unsigned char b0 = byte(0);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t length;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// Code page 1252 differs from the first 256 Unicode characters only in 0x80-0x9F.
// The five bytes it leaves undefined map to the C1 controls of the same value, as
// the Windows conversion functions do, so that such text survives a round trip.
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::optional<unsigned char> To1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  for (unsigned i = 0; i < 32; ++i)
    if (k1252High[i] == cp) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

}  // namespace

std::optional<size_t> FindInvalidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    size_t length = DecodeUtf8(text.substr(i), cp);
    if (length == 0) return i;
    i += length;
  }
  return std::nullopt;
}

std::string DescribeCharacter(std::string_view text) {
  char32_t cp = 0;
  size_t length = DecodeUtf8(text, cp);
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  return std::string(code) + " \"" + std::string(text.substr(0, length)) + "\"";
}

// The system converter from UTF-8 to one code page. One handle per code page, used
// from one thread at a time (a build is single-threaded).
struct CodePage::Converter {
  iconv_t handle;
  explicit Converter(iconv_t h) : handle(h) {}
  ~Converter() { iconv_close(handle); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
};

std::optional<CodePage> CodePage::Open(int32_t number) {
  if (number == 1252) return CodePage(number, nullptr);
  if (number <= 0 || number == 65000 || number == 65001) return std::nullopt;  // not ANSI code pages
  std::string name = "CP" + std::to_string(number);
  iconv_t handle = iconv_open(name.c_str(), "UTF-8");
  if (handle == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  return CodePage(number, std::make_shared<Converter>(handle));
}

CodePage::Result CodePage::FromUtf8(std::string_view utf8) const {
  Result result;
  if (!converter_) {
    size_t i = 0;
    while (i < utf8.size()) {
      char32_t cp = 0;
      size_t length = DecodeUtf8(utf8.substr(i), cp);
      std::optional<unsigned char> b = length ? To1252(cp) : std::nullopt;
      if (!b) {
        result.unmappableAt = i;
        return result;
      }
      result.text += static_cast<char>(*b);
      i += length;
    }
    return result;
  }

  iconv(converter_->handle, nullptr, nullptr, nullptr, nullptr);  // reset shift state
  std::string input(utf8);
  char* in = input.data();
  size_t inLeft = input.size();
  std::string buffer(input.size() * 2 + 16, '\0');  // no code page needs more than 2 bytes a character
  char* out = buffer.data();
  size_t outLeft = buffer.size();
  while (inLeft > 0) {
    if (iconv(converter_->handle, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) {
      size_t used = buffer.size() - outLeft;
      buffer.resize(buffer.size() * 2);
      out = buffer.data() + used;
      outLeft = buffer.size() - used;
      continue;
    }
    result.unmappableAt = static_cast<size_t>(in - input.data());
    break;
  }
  if (!result.unmappableAt) {
    // Flush a final shift sequence (none of the ANSI code pages has one, but be exact).
    iconv(converter_->handle, nullptr, nullptr, &out, &outLeft);
  }
  result.text.assign(buffer.data(), buffer.size() - outLeft);
  return result;
}

}  // namespace qm::builder
