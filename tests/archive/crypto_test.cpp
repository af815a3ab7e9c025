// The platform's SHA-256 and AES-256-CBC (OpenSSL natively, CNG under Wine)
// against published test vectors, and the 7zAES key and properties.
#include <gtest/gtest.h>

#include <string>

#include "archive/aes_stream.h"
#include "archive/archive_error.h"
#include "archive/crypto.h"

namespace qm::archive {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Hex(const std::string& hex) {
  Bytes b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

TEST(CryptoTest, Sha256KnownAnswers) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const Case& c : cases) {
    Sha256 sha;
    // In two parts: the state carries over between updates.
    sha.update(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size() / 2);
    sha.update(reinterpret_cast<const uint8_t*>(c.input.data()) + c.input.size() / 2, c.input.size() - c.input.size() / 2);
    uint8_t digest[32];
    sha.finish(digest);
    EXPECT_EQ(Bytes(digest, digest + 32), Hex(c.digest)) << c.input;
  }
}

TEST(CryptoTest, AesCbcDecryptsTheNistVectorAcrossCalls) {
  // NIST SP 800-38A, F.2.6 CBC-AES256.Decrypt.
  const Bytes key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const Bytes iv = Hex("000102030405060708090a0b0c0d0e0f");
  const Bytes cipher = Hex(
      "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
      "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
  const Bytes plain = Hex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  for (size_t split : {size_t{0}, size_t{16}, size_t{48}}) {
    Bytes data = cipher;
    Aes256CbcDecryptor aes(key.data(), iv.data());
    if (split) aes.decrypt(data.data(), split);
    aes.decrypt(data.data() + split, data.size() - split);
    EXPECT_EQ(data, plain) << "split at " << split;
  }
}

TEST(CryptoTest, SevenZipAesPropertiesAndKey) {
  // First byte: salt and IV present, 2^19 rounds; second: one more salt byte, 15
  // more IV bytes.
  Bytes props = {0xC0 | 19, 0x1F, 0xAA, 0xBB};
  for (int i = 0; i < 16; ++i) props.push_back(static_cast<uint8_t>(i));
  AesParameters p = ParseAesProperties(props.data(), props.size());
  EXPECT_EQ(p.cyclesPower, 19u);
  EXPECT_EQ(p.salt, (Bytes{0xAA, 0xBB}));
  EXPECT_EQ(Bytes(p.iv, p.iv + 16), Bytes(props.begin() + 4, props.end()));
  EXPECT_THROW(ParseAesProperties(props.data(), props.size() - 1), ArchiveError);

  // 0x3F: no hashing, salt and password bytes are the key.
  AesParameters raw;
  raw.cyclesPower = 0x3F;
  raw.salt = {1, 2};
  AesKey k = DeriveAesKey(raw, u"AB");
  EXPECT_EQ(Bytes(k.bytes.begin(), k.bytes.begin() + 6), (Bytes{1, 2, 'A', 0, 'B', 0}));

  // Two rounds: SHA-256 of (password UTF-16LE + counter 0) + (password + counter 1).
  AesParameters two;
  two.cyclesPower = 1;
  Bytes input = {'p', 0, 0, 0, 0, 0, 0, 0, 0, 0, 'p', 0, 1, 0, 0, 0, 0, 0, 0, 0};
  Sha256 sha;
  sha.update(input.data(), input.size());
  uint8_t expected[32];
  sha.finish(expected);
  AesKey derived = DeriveAesKey(two, u"p");
  EXPECT_EQ(Bytes(derived.bytes.begin(), derived.bytes.end()), Bytes(expected, expected + 32));
}

}  // namespace
}  // namespace qm::archive
