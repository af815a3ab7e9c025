// The library's codec: the ANSI code page, without best-fit substitutes.
#include <windows.h>

#include <vector>

#include "archive/name_codec.h"

namespace qm::archive {
namespace {

class AnsiCodec : public NameCodec {
 public:
  bool toNarrow(std::u16string_view wide, std::string& narrow) const override {
    if (wide.empty()) {
      narrow.clear();
      return true;
    }
    const bool utf8 = GetACP() == CP_UTF8;
    // Without WC_NO_BEST_FIT_CHARS Windows turns look-alikes into plain characters:
    // a fullwidth full stop into '.', a fullwidth reverse solidus into '\'.
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    const auto* w = reinterpret_cast<LPCWSTR>(wide.data());
    const int len = static_cast<int>(wide.size());
    int size = WideCharToMultiByte(CP_ACP, flags, w, len, nullptr, 0, nullptr, utf8 ? nullptr : &usedDefault);
    if (size <= 0) return false;
    narrow.assign(static_cast<size_t>(size), '\0');
    usedDefault = FALSE;
    if (WideCharToMultiByte(CP_ACP, flags, w, len, narrow.data(), size, nullptr, utf8 ? nullptr : &usedDefault) != size ||
        usedDefault) {
      return false;
    }
    // The name must come back unchanged: nothing may have been substituted.
    return toWide(narrow) == wide;
  }

  std::string toNarrowLossy(std::u16string_view wide) const override {
    if (wide.empty()) return {};
    const auto* w = reinterpret_cast<LPCWSTR>(wide.data());
    const int len = static_cast<int>(wide.size());
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int size = WideCharToMultiByte(CP_ACP, flags, w, len, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string(wide.size(), '?');
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, flags, w, len, narrow.data(), size, nullptr, nullptr);
    return narrow;
  }

  std::u16string toWide(std::string_view narrow) const override {
    if (narrow.empty()) return {};
    const int len = static_cast<int>(narrow.size());
    int size = MultiByteToWideChar(CP_ACP, 0, narrow.data(), len, nullptr, 0);
    if (size <= 0) return {};
    std::u16string wide(static_cast<size_t>(size), u'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), len, reinterpret_cast<LPWSTR>(wide.data()), size);
    return wide;
  }

  bool isLeadByte(uint8_t b) const override { return IsDBCSLeadByteEx(CP_ACP, b) != 0; }
};

}  // namespace

const NameCodec& SystemNameCodec() {
  static const AnsiCodec codec;
  return codec;
}

}  // namespace qm::archive
