#include "ui/forms/wide_text.h"

#include <atomic>
#include <cstdint>

namespace qm::forms {

namespace {

WideToAnsi default_conversion() {
#ifdef _WIN32
  return &system_ansi_from_wide;
#else
  return &latin1_from_wide;
#endif
}

// Designs are read on the GUI thread, but the builder and tests may read on
// several threads at once; an atomic pointer keeps the hook itself race-free.
std::atomic<WideToAnsi> g_convert{nullptr};

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void append_utf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

void set_wide_to_ansi(WideToAnsi convert) { g_convert.store(convert); }

std::string wide_to_ansi(std::u16string_view wide) {
  WideToAnsi convert = g_convert.load();
  if (!convert) convert = default_conversion();
  return convert(wide);
}

std::string latin1_from_wide(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char16_t c = wide[i];
    if (c <= 0xFF) {
      out.push_back(static_cast<char>(c));
    } else {
      // A pair stands for one character, so it gives one '?'.
      if (is_high_surrogate(c) && i + 1 < wide.size() && is_low_surrogate(wide[i + 1])) ++i;
      out.push_back('?');
    }
  }
  return out;
}

std::u16string utf16_from_utf8(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto b0 = static_cast<unsigned char>(utf8[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      if (j >= utf8.size() || (static_cast<unsigned char>(utf8[j]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[j]) & 0x3F);
    }
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // A broken sequence resumes at the byte that broke it; a complete but
      // invalid one (overlong, surrogate, beyond U+10FFFF) is skipped whole.
      out.push_back(0xFFFD);
      i = j;
      continue;
    }
    append_utf16(out, cp);
    i = j;
  }
  return out;
}

}  // namespace qm::forms
