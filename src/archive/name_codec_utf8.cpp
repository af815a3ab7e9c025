#include "archive/name_codec.h"
#include "archive/text_encoding.h"

namespace qm::archive {
namespace {

class Utf8Codec : public NameCodec {
 public:
  bool toNarrow(std::u16string_view wide, std::string& narrow) const override {
    bool exact = true;
    narrow = Utf16ToUtf8(wide, &exact);
    return exact;
  }
  std::string toNarrowLossy(std::u16string_view wide) const override { return Utf16ToUtf8(wide); }
  std::u16string toWide(std::string_view narrow) const override { return Utf8ToUtf16(narrow); }
  // UTF-8 never has ASCII bytes inside a multi-byte character.
  bool isLeadByte(uint8_t) const override { return false; }
};

}  // namespace

const NameCodec& Utf8NameCodec() {
  static const Utf8Codec codec;
  return codec;
}

#if !defined(_WIN32)
const NameCodec& SystemNameCodec() { return Utf8NameCodec(); }
#endif

}  // namespace qm::archive
