// "Mathematics": 64-bit integer arithmetic on decimal texts, and a small
// pseudo-random generator whose state lasts for the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// The generator's three 32-bit integers; all 0 until a script seeds them, so the
// first number drawn before seeding is 0.
struct RandomGenerator {
  int32_t multiplier = 0;
  int32_t increment = 0;
  int32_t seed = 0;
};

// The result text for operation code `code` on the decimal texts a and b:
//    0 a+b    1 a-b    2 a*b    3 a/b (toward zero)   4 a mod b (sign of a)
//    5 and    6 or     7 xor    8 a << n   9 a >> n (logical)   10 not a
//   11 the character code (0-255) of the first character of a
//   12 the character whose code is the low byte of a
//   13 seed the generator's multiplier and increment from a and b; a+b
//   14 seed the generator's seed from a; the seed
//   15 the next number: x = multiplier*seed + increment (32-bit), seed = x mod 32767,
//      result x mod a
// The empty text when an operand that the code reads is not a 64-bit integer, on
// division or remainder by zero, for code 11 on an empty text, and for codes
// outside 0-15.
// Results wrap around in 64-bit two's complement, as the machine's own arithmetic
// does: a sum, difference or product that does not fit keeps its low 64 bits, and
// the one quotient that does not fit, the smallest integer divided by -1, is that
// integer itself (its remainder is 0). The shift count n is the low 32 bits of b
// as a signed number: 64 or more shifts every bit out (result 0); a negative count
// does not name a shift and gives the empty text.
std::string Mathematics(std::string_view a, std::string_view b, std::string_view code, RandomGenerator& generator);

}  // namespace qm
