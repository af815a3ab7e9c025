#include "builder/identifiers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "builder/sha1.h"

namespace qm::builder {
namespace {

const std::string kProduct = "{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}";

std::string HexOf(const Sha1Digest& d) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : d) out += {digits[b >> 4], digits[b & 15]};
  return out;
}

TEST(Sha1, KnownDigests) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      // Lengths around the block boundary: the padding fits in, or spills into, another block.
      {std::string(55, 'x'), "cef734ba81a024479e09eb5a75b6ddae62e6abf1"},
      {std::string(63, 'x'), "0ddc4e0cccd9a12850deb5abb0853a4425559fec"},
      {std::string(64, 'x'), "bb2fa3ee7afb9f54c6dfb5d021f14b1ffe40c163"},
  };
  for (const auto& [input, digest] : cases) EXPECT_EQ(HexOf(Sha1(input)), digest) << input.size() << " bytes";
}

TEST(Identifiers, NormalizeGuid) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}", "{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}"},
      {"6f1c2a4e-3b5d-4e8f-9a10-2b3c4d5e6f70", "{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}"},
      {"{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F7}", std::nullopt},
      {"{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F7G}", std::nullopt},
      {"{6F1C2A4E 3B5D-4E8F-9A10-2B3C4D5E6F70}", std::nullopt},
      {"6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(NormalizeGuid(text), expected) << text;
}

TEST(Identifiers, DerivedIdsAreWellFormedAndStable) {
  // Registry form, upper case, version 5 and the standard variant.
  const std::string pattern = "{HHHHHHHH-HHHH-5HHH-VHHH-HHHHHHHHHHHH}";
  auto matches = [&](const std::string& guid) {
    if (guid.size() != pattern.size()) return false;
    for (size_t i = 0; i < guid.size(); ++i) {
      char p = pattern[i], c = guid[i];
      bool ok = p == 'H'   ? std::string("0123456789ABCDEF").find(c) != std::string::npos
                : p == 'V' ? std::string("89AB").find(c) != std::string::npos
                           : c == p;
      if (!ok) return false;
    }
    return true;
  };
  for (size_t i = 0; i < 50; ++i) {
    EXPECT_TRUE(matches(DeriveCommandGuid(kProduct, i, 0))) << DeriveCommandGuid(kProduct, i, 0);
    std::string header = DeriveCommandHeader(kProduct, i, 0);
    EXPECT_EQ(header.size(), 8u);
    EXPECT_EQ(header.find_first_not_of("0123456789ABCDEF"), std::string::npos) << header;
  }
  // Translations are keyed by command GUID: a new builder must derive the same ones.
  EXPECT_EQ(DeriveCommandGuid(kProduct, 0, 0), "{F1BA44C8-5FC9-51BD-9427-6ABB50C94998}");
  EXPECT_EQ(DeriveCommandHeader(kProduct, 0, 0), "90B142E5");
  EXPECT_NE(DeriveCommandGuid(kProduct, 0, 0), DeriveCommandGuid(kProduct, 0, 1));
  EXPECT_NE(DeriveCommandGuid(kProduct, 0, 0), DeriveCommandGuid("{0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}", 0, 0));
}

TEST(Identifiers, GuidNeverEqualsAParameterLine) {
  // A parameter that holds, in any letter case, the GUID command 1 would get, placed
  // before command 1's block, would be taken as that block's start.
  std::string wouldBe = DeriveCommandGuid(kProduct, 1, 0);
  std::string lower = wouldBe;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<std::string> parameters = {"x", lower, DeriveCommandGuid(kProduct, 2, 0)};
  CommandIds ids = DeriveCommandIds(kProduct, 3, parameters);
  EXPECT_EQ(ids.guids[0], DeriveCommandGuid(kProduct, 0, 0));
  EXPECT_EQ(ids.guids[1], DeriveCommandGuid(kProduct, 1, 1));
  EXPECT_EQ(ids.guids[2], DeriveCommandGuid(kProduct, 2, 1));
  std::set<std::string> unique(ids.guids.begin(), ids.guids.end());
  EXPECT_EQ(unique.size(), 3u);
}

TEST(Identifiers, HeadersAreUniqueAndNeverLookLikeAnIndex) {
  // About one header in forty would be all decimal digits; the look-up by index text
  // could then land on it. Enough commands to meet many such candidates.
  const size_t count = 20000;
  CommandIds ids = DeriveCommandIds(kProduct, count, {});
  std::set<std::string> headers(ids.headers.begin(), ids.headers.end());
  EXPECT_EQ(headers.size(), count);
  size_t rederived = 0;
  for (size_t i = 0; i < count; ++i) {
    EXPECT_NE(ids.headers[i].find_first_not_of("0123456789"), std::string::npos) << ids.headers[i];
    if (ids.headers[i] != DeriveCommandHeader(kProduct, i, 0)) ++rederived;
  }
  EXPECT_GT(rederived, 0u) << "the table no longer exercises the all-digit rule";
}

}  // namespace
}  // namespace qm::builder
