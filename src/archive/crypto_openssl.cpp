// The native build's cryptography: OpenSSL's libcrypto.
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "archive/archive_error.h"
#include "archive/crypto.h"

namespace qm::archive {

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
  ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : state_(new State) {
  state_->ctx = EVP_MD_CTX_new();
  if (!state_->ctx || EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1) {
    Fail(ErrorKind::UnsupportedMethod, "SHA-256 is not available");
  }
}

Sha256::~Sha256() = default;

void Sha256::update(const uint8_t* data, size_t size) { EVP_DigestUpdate(state_->ctx, data, size); }

void Sha256::finish(uint8_t digest[32]) {
  unsigned int len = 32;
  EVP_DigestFinal_ex(state_->ctx, digest, &len);
}

struct Aes256CbcDecryptor::State {
  EVP_CIPHER_CTX* ctx = nullptr;
  ~State() { EVP_CIPHER_CTX_free(ctx); }
};

Aes256CbcDecryptor::Aes256CbcDecryptor(const uint8_t key[32], const uint8_t iv[16]) : state_(new State) {
  state_->ctx = EVP_CIPHER_CTX_new();
  if (!state_->ctx || EVP_DecryptInit_ex(state_->ctx, EVP_aes_256_cbc(), nullptr, key, iv) != 1) {
    Fail(ErrorKind::UnsupportedMethod, "AES-256 is not available");
  }
  // 7z data is whole blocks without padding.
  EVP_CIPHER_CTX_set_padding(state_->ctx, 0);
}

Aes256CbcDecryptor::~Aes256CbcDecryptor() = default;

void Aes256CbcDecryptor::decrypt(uint8_t* data, size_t size) {
  while (size > 0) {
    int chunk = static_cast<int>(size > (1u << 30) ? (1u << 30) : size);
    int out = 0;
    if (EVP_DecryptUpdate(state_->ctx, data, &out, data, chunk) != 1 || out != chunk) {
      Fail(ErrorKind::DataError, "AES decryption failed");
    }
    data += chunk;
    size -= static_cast<size_t>(chunk);
  }
}

void SecureZero(void* data, size_t size) { OPENSSL_cleanse(data, size); }

}  // namespace qm::archive
