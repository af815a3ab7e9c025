// Texts that held a secret (a password) are overwritten before their memory goes
// back to the allocator, so the secret does not linger in freed memory.
#pragma once

#include <string>

namespace qm {

template <typename Char>
void WipeText(std::basic_string<Char>& text) {
  volatile Char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = Char();
  text.clear();
}

// A text wiped when it goes out of scope.
template <typename Char>
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::basic_string<Char> text) : text_(std::move(text)) {}
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { WipeText(text_); }
  const std::basic_string<Char>& get() const { return text_; }

 private:
  std::basic_string<Char> text_;
};

}  // namespace qm
