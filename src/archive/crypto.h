// The two cryptographic primitives 7z encryption needs. They come from the
// platform: Windows CNG in the library, OpenSSL's libcrypto in the native build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qm::archive {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(const uint8_t* data, size_t size);
  void finish(uint8_t digest[32]);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// AES-256 in CBC mode, decrypting whole 16-byte blocks in place; the chaining
// value carries over from one call to the next.
class Aes256CbcDecryptor {
 public:
  Aes256CbcDecryptor(const uint8_t key[32], const uint8_t iv[16]);
  ~Aes256CbcDecryptor();
  Aes256CbcDecryptor(const Aes256CbcDecryptor&) = delete;
  Aes256CbcDecryptor& operator=(const Aes256CbcDecryptor&) = delete;
  void decrypt(uint8_t* data, size_t size);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Clears key material and passwords so that they do not linger in freed memory.
void SecureZero(void* data, size_t size);

}  // namespace qm::archive
