/*
 * Computes a SHA-1 digest of a byte string. Sha1 copies the data, pads the copy to whole 64-byte
 * blocks and passes each block in order to Compress, which folds it into a five-word state in
 * place. The final state is then written out big-endian as the 20-byte digest.
 */
#include "builder/sha1.h"

#include <vector>

namespace qm::builder {

namespace {

// Callers pass only 1, 5 and 30; with n = 0 the right shift by 32 would be undefined.
uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Compress(uint32_t h[5], const uint8_t* block) {
  uint32_t w[80];
  // The block's 16 words are read big-endian: byte 4t is the word's top byte.
  for (int t = 0; t < 16; ++t)
    w[t] = uint32_t{block[4 * t]} << 24 | uint32_t{block[4 * t + 1]} << 16 | uint32_t{block[4 * t + 2]} << 8 |
           uint32_t{block[4 * t + 3]};
  // Expands the 16 block words into the 80-word schedule, one word per round.
  for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  // The mixing function and the constant change every 20 rounds.
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d), k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d, k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d, k = 0xCA62C1D6;
    }
    uint32_t temp = Rotl(a, 5) + f + e + k + w[t];
    e = d, d = c, c = Rotl(b, 30), b = a, a = temp;
  }
  h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
}

}  // namespace

Sha1Digest Sha1(std::string_view data) {
  uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  // Message + 0x80 + zero padding + 64-bit big-endian bit length, in whole blocks.
  std::vector<uint8_t> message(data.begin(), data.end());
  const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
  message.push_back(0x80);
  while (message.size() % 64 != 56) message.push_back(0);
  // Example: 3 bytes of data give 24 bits, and 3 + 1 + 52 zero bytes + 8 length bytes make exactly
  // one 64-byte block.
  for (int i = 7; i >= 0; --i) message.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  for (size_t offset = 0; offset < message.size(); offset += 64) Compress(h, message.data() + offset);

  Sha1Digest digest;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
  return digest;
}

}  // namespace qm::builder
