/*
 * Tests Mathematics, which reads two operand strings and an operation code string and returns the
 * result as text, with a RandomGenerator carried between calls for codes 13 to 15. Each table case
 * gets a fresh generator, so only the generator tests that reuse one generator see state carry
 * over: code 13 sets multiplier and increment, 14 sets the seed and 15 draws. Results that cannot
 * be computed, such as an operand that does not parse, a code outside 0 to 15, division by zero or
 * a negative shift, come back as the empty string.
 */
#include "commands/mathematics.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// One table row: operand A, operand B, the operation code and the expected result, all as raw text
// so the parser under test sees exactly what is written.
struct MathCase {
  const char* a;
  const char* b;
  const char* code;
  const char* expected;
};

// A new generator per case keeps every row independent of generator state left by earlier rows;
// the failure message names A, B and code because the rows carry no labels.
void ExpectCases(const std::vector<MathCase>& cases) {
  for (const MathCase& c : cases) {
    RandomGenerator generator;
    EXPECT_EQ(Mathematics(c.a, c.b, c.code, generator), c.expected)
        << "A=" << c.a << " B=" << c.b << " code=" << c.code;
  }
}

// The 64-bit signed limits as text, used to show wraparound: kMax plus 1 gives kMin, and kMin
// minus 1 gives kMax.
constexpr const char* kMin = "-9223372036854775808";
constexpr const char* kMax = "9223372036854775807";

// On 12 (1100) and 10 (1010), codes 5, 6 and 7 give 8, 14 and 6, so they act as and, or and xor.
// Code 10 ignores B and gives -A-1: 5 gives -6 and 0 gives -1. A leading plus sign parses.
TEST(MathematicsTest, Arithmetic) {
  ExpectCases({
      {"2", "3", "0", "5"},
      {"2", "3", "1", "-1"},
      {"-4", "3", "2", "-12"},
      {"7", "2", "3", "3"},
      {"-7", "2", "3", "-3"},  // toward zero
      {"-7", "2", "4", "-1"},  // remainder takes the sign of A
      {"7", "-2", "4", "1"},
      {"+8", "2", "3", "4"},
      {"12", "10", "5", "8"},
      {"12", "10", "6", "14"},
      {"12", "10", "7", "6"},
      {"5", "not read", "10", "-6"},
      {"0", "", "10", "-1"},
  });
}

// Code 11 gives the unsigned value of A's first byte, or empty for an empty A. Code 12 turns A
// into one byte by its low 8 bits: 321 = 256 + 65 and -191 + 256 = 65 both give 65.
TEST(MathematicsTest, CharacterCodes) {
  ExpectCases({
      {"A", "", "11", "65"},
      {"abc", "", "11", "97"},
      {"\xE9t\xE9", "", "11", "233"},  // the code is unsigned
      {"", "", "11", ""},
      {"65", "", "12", "A"},
      {"321", "", "12", "A"},  // the low byte of A
      {"-191", "", "12", "A"},
  });
  // Checked outside the table because a one-byte result holding zero cannot be written as a C
  // string; std::string(1, '\0') has length one.
  RandomGenerator generator;
  EXPECT_EQ(Mathematics("0", "", "12", generator), std::string(1, '\0'));
}

// Parsing is strict: a leading blank, a fraction or a value past 64 bits fails, and the code must
// itself be an integer from 0 to 15. Any of these gives the empty result rather than an error.
TEST(MathematicsTest, OperandsThatDoNotParseGiveEmpty) {
  ExpectCases({
      {"x", "1", "0", ""},
      {"1", "y", "0", ""},
      {"", "1", "0", ""},
      {"1", "", "0", ""},
      {" 1", "1", "0", ""},
      {"1.5", "1", "2", ""},
      {"99999999999999999999", "1", "0", ""},  // beyond 64 bits
      {"1", "1", "16", ""},                    // codes outside 0-15
      {"1", "1", "-1", ""},
      {"1", "1", "abc", ""},
      {"1", "1", "", ""},
  });
}

// Division by zero gives the empty result; the other results that do not fit or
// have no meaning get the defined values documented in mathematics.h.
TEST(MathematicsTest, EdgesOfTheArithmetic) {
  // kMin divided by -1 wraps back to kMin and its remainder is 0 instead of trapping; any
  // remainder by -1 is 0; kMax times 2 wraps to -2; the complement of kMin is kMax.
  ExpectCases({
      {"5", "0", "3", ""},
      {"5", "0", "4", ""},
      {kMin, "-1", "3", kMin},
      {kMin, "-1", "4", "0"},
      {"7", "-1", "4", "0"},
      {kMax, "1", "0", kMin},
      {kMin, "1", "1", kMax},
      {kMax, "2", "2", "-2"},
      {kMin, "-1", "2", kMin},
      {kMin, "", "10", kMax},
  });
}

// Code 8 shifts left and code 9 shifts right with zero fill. Counts of 64 or more give 0 rather
// than undefined behaviour. B is read through its low 32 bits as a signed count: 4294967297 = 2^32
// + 1 counts as 1, and 4294967360 = 2^32 + 64 counts as 64. -16 shifted right logically by 2 is
// 2^62 - 4 = 4611686018427387900.
TEST(MathematicsTest, Shifts) {
  ExpectCases({
      {"1", "4", "8", "16"},
      {"1", "63", "8", kMin},
      {"3", "63", "8", kMin},  // bits beyond 64 are lost
      {"1", "64", "8", "0"},
      {"1", "1000", "8", "0"},
      {"-16", "2", "9", "4611686018427387900"},  // logical: zero fill
      {"-1", "63", "9", "1"},
      {"-1", "64", "9", "0"},
      {"5", "0", "8", "5"},
      {"5", "0", "9", "5"},
      {"1", "-1", "8", ""},
      {"1", "-64", "9", ""},
      {"1", "4294967297", "8", "2"},  // only the low 32 bits of B count
      {"1", "4294967295", "8", ""},   // whose low 32 bits are -1
      {"1", "4294967360", "8", "0"},  // low 32 bits 64
  });
}

// Without codes 13 and 14 having run, every draw yields 0, here twice in a row.
TEST(MathematicsTest, GeneratorBeforeSeedingYieldsZero) {
  RandomGenerator generator;
  EXPECT_EQ(Mathematics("100", "", "15", generator), "0");
  EXPECT_EQ(Mathematics("100", "", "15", generator), "0");
}

TEST(MathematicsTest, SeededSequenceIsTheSameOnEveryRun) {
  // Code 13 returns multiplier plus increment (1103515245 + 12345 = 1103527590), and code 14
  // returns the seed it stores.
  auto draw = [] {
    RandomGenerator generator;
    std::vector<std::string> results;
    results.push_back(Mathematics("1103515245", "12345", "13", generator));
    results.push_back(Mathematics("42", "", "14", generator));
    for (int i = 0; i < 5; ++i) results.push_back(Mathematics("1000", "", "15", generator));
    return results;
  };
  // Two fresh generators fed the same calls must give this same list, so the sequence depends only
  // on the inputs.
  std::vector<std::string> expected = {"1103527590", "42", "-621", "-510", "34", "555", "-753"};
  EXPECT_EQ(draw(), expected);
  EXPECT_EQ(draw(), expected);
}

TEST(MathematicsTest, GeneratorSeedsFromTheLow32Bits) {
  RandomGenerator generator;
  // The return is the sum of the full 64-bit operands, 4294967297 + 4294967298, while the stored
  // multiplier and increment keep only the low 32 bits, 1 and 2.
  EXPECT_EQ(Mathematics("4294967297", "4294967298", "13", generator), "8589934595");
  EXPECT_EQ(generator.multiplier, 1);
  EXPECT_EQ(generator.increment, 2);
  // 4294967295 keeps low 32 bits that read as -1 when signed, and code 14 returns and stores that
  // -1.
  EXPECT_EQ(Mathematics("4294967295", "", "14", generator), "-1");
  EXPECT_EQ(generator.seed, -1);
  // x = 1 * -1 + 2 = 1
  EXPECT_EQ(Mathematics("7", "", "15", generator), "1");
  EXPECT_EQ(generator.seed, 1);
}

// A modulus of 0 gives the empty result but still steps the seed (3 * 5 + 1 = 16). The next draw
// steps it to 49, and 49 by -7 leaves remainder 0.
TEST(MathematicsTest, DrawWithZeroModulusIsEmptyButAdvances) {
  RandomGenerator generator;
  Mathematics("3", "1", "13", generator);
  Mathematics("5", "", "14", generator);
  EXPECT_EQ(Mathematics("0", "", "15", generator), "");
  EXPECT_EQ(generator.seed, 16);  // 3 * 5 + 1
  EXPECT_EQ(Mathematics("-7", "", "15", generator), "0");  // 3 * 16 + 1 = 49
}

}  // namespace
}  // namespace qm
