// The library's cryptography: Windows CNG (bcrypt.dll).
#include <windows.h>
#include <bcrypt.h>

#include <cstring>

#include "archive/archive_error.h"
#include "archive/crypto.h"

namespace qm::archive {
namespace {

// Algorithm providers are opened once per process: opening one is costly.
class Provider {
 public:
  Provider(const wchar_t* algorithm, bool cbc) {
    if (BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, 0) < 0) {
      handle_ = nullptr;
      return;
    }
    if (cbc && BCryptSetProperty(handle_, BCRYPT_CHAINING_MODE, (PUCHAR)BCRYPT_CHAIN_MODE_CBC,
                                 sizeof(BCRYPT_CHAIN_MODE_CBC), 0) < 0) {
      BCryptCloseAlgorithmProvider(handle_, 0);
      handle_ = nullptr;
    }
  }
  ~Provider() {
    if (handle_) BCryptCloseAlgorithmProvider(handle_, 0);
  }
  BCRYPT_ALG_HANDLE get(const char* name) const {
    if (!handle_) Fail(ErrorKind::UnsupportedMethod, std::string(name) + " is not available from the system");
    return handle_;
  }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

const Provider& Sha256Provider() {
  static Provider provider(BCRYPT_SHA256_ALGORITHM, false);
  return provider;
}

const Provider& AesProvider() {
  static Provider provider(BCRYPT_AES_ALGORITHM, true);
  return provider;
}

}  // namespace

struct Sha256::State {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash) BCryptDestroyHash(hash);
  }
};

Sha256::Sha256() : state_(new State) {
  if (BCryptCreateHash(Sha256Provider().get("SHA-256"), &state_->hash, nullptr, 0, nullptr, 0, 0) < 0) {
    state_->hash = nullptr;
    Fail(ErrorKind::UnsupportedMethod, "Cannot create a SHA-256 hash");
  }
}

Sha256::~Sha256() = default;

void Sha256::update(const uint8_t* data, size_t size) {
  while (size > 0) {
    ULONG chunk = static_cast<ULONG>(size > (1u << 30) ? (1u << 30) : size);
    if (BCryptHashData(state_->hash, const_cast<PUCHAR>(data), chunk, 0) < 0) {
      Fail(ErrorKind::UnsupportedMethod, "SHA-256 hashing failed");
    }
    data += chunk;
    size -= chunk;
  }
}

void Sha256::finish(uint8_t digest[32]) {
  if (BCryptFinishHash(state_->hash, digest, 32, 0) < 0) Fail(ErrorKind::UnsupportedMethod, "SHA-256 hashing failed");
}

struct Aes256CbcDecryptor::State {
  BCRYPT_KEY_HANDLE key = nullptr;
  uint8_t iv[16];
  ~State() {
    if (key) BCryptDestroyKey(key);
    SecureZero(iv, sizeof iv);
  }
};

Aes256CbcDecryptor::Aes256CbcDecryptor(const uint8_t key[32], const uint8_t iv[16]) : state_(new State) {
  std::memcpy(state_->iv, iv, 16);
  if (BCryptGenerateSymmetricKey(AesProvider().get("AES"), &state_->key, nullptr, 0, const_cast<PUCHAR>(key), 32, 0) <
      0) {
    state_->key = nullptr;
    Fail(ErrorKind::UnsupportedMethod, "Cannot create an AES-256 key");
  }
}

Aes256CbcDecryptor::~Aes256CbcDecryptor() = default;

void Aes256CbcDecryptor::decrypt(uint8_t* data, size_t size) {
  while (size > 0) {
    ULONG chunk = static_cast<ULONG>(size > (1u << 20) ? (1u << 20) : size);
    // Chain by hand: the next block's IV is this chunk's last cipher block, taken
    // before the in-place decryption overwrites it.
    uint8_t nextIv[16];
    std::memcpy(nextIv, data + chunk - 16, 16);
    uint8_t iv[16];
    std::memcpy(iv, state_->iv, 16);
    ULONG out = 0;
    if (BCryptDecrypt(state_->key, data, chunk, nullptr, iv, 16, data, chunk, &out, 0) < 0 || out != chunk) {
      Fail(ErrorKind::DataError, "AES decryption failed");
    }
    std::memcpy(state_->iv, nextIv, 16);
    data += chunk;
    size -= chunk;
  }
}

void SecureZero(void* data, size_t size) { SecureZeroMemory(data, size); }

}  // namespace qm::archive
