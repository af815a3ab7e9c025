// 7zAES: AES-256-CBC with a key made from the password by iterated SHA-256.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/crypto.h"
#include "archive/streams.h"

namespace qm::archive {

struct AesParameters {
  unsigned cyclesPower = 0;  // 2^cyclesPower hash rounds; 0x3F means no hashing
  std::vector<uint8_t> salt;
  uint8_t iv[16] = {};
};

// Reads the coder properties: a byte with the cycles power and the presence of
// salt and IV, their sizes, then the salt and IV bytes.
AesParameters ParseAesProperties(const uint8_t* data, size_t size);

// A 32-byte AES key that clears itself when it goes away.
struct AesKey {
  std::array<uint8_t, 32> bytes{};
  AesKey() = default;
  AesKey(const AesKey&) = default;
  AesKey& operator=(const AesKey&) = default;
  ~AesKey() { SecureZero(bytes.data(), bytes.size()); }
};

// SHA-256 over 2^cyclesPower copies of salt + UTF-16LE password + round counter.
AesKey DeriveAesKey(const AesParameters& params, const std::u16string& password);

class AesStream : public InStream {
 public:
  AesStream(InStream& source, const AesKey& key, const uint8_t iv[16], uint64_t unpackSize);
  size_t read(uint8_t* dst, size_t size) override;
  size_t peek(const uint8_t*& data, size_t maxSize) override;

 private:
  InStream& source_;
  Aes256CbcDecryptor cipher_;
  std::vector<uint8_t> buf_;
  size_t pos_ = 0, ready_ = 0, filled_ = 0;
  uint64_t left_;
};

}  // namespace qm::archive
