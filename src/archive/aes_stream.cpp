/*
 * Reads 7zAES coder properties, derives an AES key from the salt and a UTF-16 password by iterated
 * SHA-256, and decrypts a stream. ParseAesProperties yields the cycles power, salt and IV that
 * DeriveAesKey and the AesStream constructor take; AesStream fills a 64 KiB buffer from its
 * source, decrypts whole 16-byte blocks in place and hands them out through peek, which read
 * copies from, until unpackSize bytes are served.
 */
#include "archive/aes_stream.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_error.h"

namespace qm::archive {

AesParameters ParseAesProperties(const uint8_t* data, size_t size) {
  AesParameters params;
  if (size == 0) Fail(ErrorKind::BadArchive, "Missing 7zAES properties");
  const uint8_t first = data[0];
  params.cyclesPower = first & 0x3F;
  // Both top bits clear: no salt and no IV, so the property byte must stand alone.
  if ((first & 0xC0) == 0) {
    if (size != 1) Fail(ErrorKind::BadArchive, "Invalid 7zAES properties");
    return params;
  }
  if (size < 2) Fail(ErrorKind::BadArchive, "Invalid 7zAES properties");
  // Each size is one flag bit plus a nibble; e.g. first 0xC0 and data[1] 0x0F give salt 1, IV 16,
  // so size must be 19.
  const size_t saltSize = ((first >> 7) & 1) + (data[1] >> 4);
  const size_t ivSize = ((first >> 6) & 1) + (data[1] & 0x0F);
  if (size != 2 + saltSize + ivSize) Fail(ErrorKind::BadArchive, "Invalid 7zAES properties");
  params.salt.assign(data + 2, data + 2 + saltSize);
  std::memcpy(params.iv, data + 2 + saltSize, ivSize);
  return params;
}

AesKey DeriveAesKey(const AesParameters& params, const std::u16string& password) {
  std::vector<uint8_t> secret(params.salt);
  for (char16_t c : password) {
    // The password goes in as UTF-16LE, low byte first.
    secret.push_back(static_cast<uint8_t>(c));
    secret.push_back(static_cast<uint8_t>(c >> 8));
  }
  AesKey key;
  // Cycles power 0x3F means no hashing: the key is the first 32 bytes of salt plus password.
  if (params.cyclesPower == 0x3F) {
    std::copy_n(secret.begin(), std::min<size_t>(secret.size(), 32), key.bytes.begin());
    SecureZero(secret.data(), secret.size());
    return key;
  }
  // Hash many rounds per call: each round is a short input, and handing them to
  // the hash one by one would cost more than the hashing itself.
  const size_t roundSize = secret.size() + 8;
  const uint64_t rounds = uint64_t{1} << params.cyclesPower;
  // E.g. a 20-byte secret gives 28-byte rounds and 2340 rounds per batch, fewer if rounds is
  // smaller.
  const size_t perBatch = static_cast<size_t>(std::min<uint64_t>(rounds, std::max<size_t>(1, (1 << 16) / roundSize)));
  std::vector<uint8_t> batch(perBatch * roundSize);
  for (size_t r = 0; r < perBatch; ++r) std::memcpy(batch.data() + r * roundSize, secret.data(), secret.size());
  Sha256 sha;
  for (uint64_t round = 0; round < rounds; round += perBatch) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(perBatch, rounds - round));
    for (size_t r = 0; r < count; ++r) {
      // Each round's input is the secret followed by its 64-bit round index, little-endian.
      uint8_t* counter = batch.data() + r * roundSize + secret.size();
      uint64_t value = round + r;
      for (int b = 0; b < 8; ++b) counter[b] = static_cast<uint8_t>(value >> (8 * b));
    }
    sha.update(batch.data(), count * roundSize);
  }
  sha.finish(key.bytes.data());
  SecureZero(batch.data(), batch.size());
  SecureZero(secret.data(), secret.size());
  return key;
}

AesStream::AesStream(InStream& source, const AesKey& key, const uint8_t iv[16], uint64_t unpackSize)
    : source_(source), cipher_(key.bytes.data(), iv), buf_(1 << 16), left_(unpackSize) {}

size_t AesStream::read(uint8_t* dst, size_t size) {
  const uint8_t* data;
  size_t n = peek(data, size);
  std::memcpy(dst, data, n);
  return n;
}

size_t AesStream::peek(const uint8_t*& data, size_t maxSize) {
  for (;;) {
    if (left_ == 0) return 0;
    if (pos_ < ready_) {
      // left_ keeps padding past unpackSize in the last block from being returned.
      size_t n = static_cast<size_t>(std::min<uint64_t>({maxSize, ready_ - pos_, left_}));
      data = buf_.data() + pos_;
      pos_ += n;
      left_ -= n;
      return n;
    }
    // Keeps the fewer than 16 undecrypted bytes at the buffer's start before refilling.
    std::memmove(buf_.data(), buf_.data() + ready_, filled_ - ready_);
    filled_ -= ready_;
    pos_ = ready_ = 0;
    while (filled_ < 16) {
      size_t got = source_.read(buf_.data() + filled_, buf_.size() - filled_);
      if (got == 0) Fail(ErrorKind::DataError, "Encrypted data is truncated");
      filled_ += got;
    }
    // Only whole blocks are decrypted: 37 bytes give 32, and 5 wait for more.
    ready_ = filled_ & ~size_t{15};
    cipher_.decrypt(buf_.data(), ready_);
  }
}

}  // namespace qm::archive
