#include "media/scrambled_password.h"

#include "script/script_error.h"
#include "script/text.h"

namespace qm::media {

namespace {

char Unmask(char c, size_t position) { return static_cast<char>(static_cast<unsigned char>(c) ^ (position & 0xFF)); }

bool BreaksLine(char c) { return c == '\r' || c == '\n'; }

// The digit of value at position, in the letter case that keeps the scrambled
// text on one line; nothing when neither does.
std::optional<char> MaskedDigit(int value, size_t position) {
  for (char digit : {"0123456789ABCDEF"[value], "0123456789abcdef"[value]}) {
    char masked = Unmask(digit, position);
    if (!BreaksLine(masked)) return masked;
  }
  return std::nullopt;
}

}  // namespace

std::string Descramble(std::string_view scrambled) {
  const char* damaged = "A web media password in the compiled script is damaged; please rebuild the setup";
  if (scrambled.size() % 2 != 0) throw ScriptError(damaged);
  std::string password;
  password.reserve(scrambled.size() / 2);
  for (size_t i = 0; i < scrambled.size(); i += 2) {
    int low = HexDigitValue(Unmask(scrambled[i], i));
    int high = HexDigitValue(Unmask(scrambled[i + 1], i + 1));
    if (low < 0 || high < 0) throw ScriptError(damaged);
    password += static_cast<char>(high * 16 + low);
  }
  return password;
}

std::optional<std::string> Scramble(std::string_view password) {
  std::string scrambled;
  scrambled.reserve(password.size() * 2);
  for (unsigned char c : password) {
    for (int digit : {c & 0x0F, c >> 4}) {
      std::optional<char> masked = MaskedDigit(digit, scrambled.size());
      if (!masked) return std::nullopt;
      scrambled += *masked;
    }
  }
  return scrambled;
}

}  // namespace qm::media
