// Texts that held a secret (a password) are overwritten before their memory goes
// back to the allocator, so the secret does not linger in freed memory.
#pragma once

#include <atomic>
#include <string>

namespace qm {

// Zeroes the text's characters in place, then empties it.
template <typename Char>
void WipeSecret(std::basic_string<Char>& secret) {
  volatile Char* p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = Char();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  secret.clear();
}

}  // namespace qm
