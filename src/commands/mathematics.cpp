/*
 * Parses the operation code and operands from decimal text, then Compute applies the operation to
 * 64-bit values, building each wrapped result from unsigned bits. Codes 13 to 15 read and update
 * the caller's RandomGenerator, so the generator's state carries from one call to the next.
 */
#include "commands/mathematics.h"

#include <limits>
#include <optional>

#include "script/text.h"

namespace qm {

namespace {

// Unsigned arithmetic wraps by definition; the conversions back to signed are
// modulo 2^64 in C++20, so these give the machine's two's-complement results
// without undefined behaviour.
int64_t Wrap(uint64_t value) { return static_cast<int64_t>(value); }
uint64_t Bits(int64_t value) { return static_cast<uint64_t>(value); }
// The low 32 bits taken as a signed number, so b = 4294967299 (2^32 + 3) gives 3 and b =
// 4294967295 gives -1.
int32_t Low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(Bits(value))); }

// Codes 10, 14 and 15 never parse b, so a malformed b does not empty their result.
bool ReadsB(int code) { return (code >= 0 && code <= 9) || code == 13; }

std::optional<int64_t> Compute(int code, int64_t a, int64_t b, RandomGenerator& g) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  switch (code) {
    case 0: return Wrap(Bits(a) + Bits(b));
    case 1: return Wrap(Bits(a) - Bits(b));
    case 2: return Wrap(Bits(a) * Bits(b));
    case 3:
      if (b == 0) return std::nullopt;
      // kMin / -1 overflows in C++; returning kMin gives the wrapped quotient.
      if (a == kMin && b == -1) return kMin;
      return a / b;
    case 4:
      if (b == 0) return std::nullopt;
      // Any a % -1 is 0, and answering directly avoids the overflowing kMin % -1.
      if (b == -1) return 0;
      return a % b;
    case 5: return a & b;
    case 6: return a | b;
    case 7: return a ^ b;
    case 8:
    case 9: {
      int32_t count = Low32(b);
      if (count < 0) return std::nullopt;
      // Shifting a 64-bit value by 64 or more is undefined in C++, so the all-bits-out result is
      // given here.
      if (count >= 64) return 0;
      // The shift acts on the unsigned bits, so code 9 is logical: a = -8, n = 1 gives
      // 9223372036854775804.
      return Wrap(code == 8 ? Bits(a) << count : Bits(a) >> count);
    }
    case 10: return ~a;
    case 13:
      g.multiplier = Low32(a);
      g.increment = Low32(b);
      return Wrap(Bits(a) + Bits(b));
    case 14:
      g.seed = Low32(a);
      return g.seed;
    case 15: {
      // Multiplying as uint32 wraps instead of overflowing a signed int.
      uint32_t product = static_cast<uint32_t>(g.multiplier) * static_cast<uint32_t>(g.seed);
      int32_t x = static_cast<int32_t>(product + static_cast<uint32_t>(g.increment));
      // % truncates toward zero, so a negative x leaves a negative seed.
      g.seed = x % 32767;
      if (a == 0) return std::nullopt;  // the draw still advances the generator
      return x % a;
    }
  }
  // Codes 11 and 12 are answered in Mathematics and never reach Compute.
  return std::nullopt;
}

}  // namespace

std::string Mathematics(std::string_view aText, std::string_view bText, std::string_view codeText,
                        RandomGenerator& generator) {
  std::optional<int32_t> code = ParseInt32(codeText);
  if (!code || *code < 0 || *code > 15) return {};

  if (*code == 11) {
    if (aText.empty()) return {};
    // Reads the byte, not a number: "A" gives 65.
    return std::to_string(static_cast<unsigned char>(aText.front()));
  }
  std::optional<int64_t> a = ParseInt64(aText);
  if (!a) return {};
  // 321 and -191 both give "A", since their low byte is 65.
  if (*code == 12) return std::string(1, static_cast<char>(Bits(*a) & 0xFF));
  int64_t b = 0;
  if (ReadsB(*code)) {
    std::optional<int64_t> parsed = ParseInt64(bText);
    if (!parsed) return {};
    b = *parsed;
  }
  std::optional<int64_t> result = Compute(*code, *a, b, generator);
  return result ? std::to_string(*result) : std::string();
}

}  // namespace qm
