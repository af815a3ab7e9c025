#include "script/expression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

struct ExpressionCase {
  std::string text;
  const char* expected;
};

void ExpectResults(const std::vector<ExpressionCase>& cases) {
  for (const ExpressionCase& c : cases) EXPECT_EQ(EvaluateExpression(c.text), c.expected) << "[" << c.text << "]";
}

TEST(ExpressionTest, Operators) {
  ExpectResults({
      {R"("a" = "a")", "TRUE"},
      {R"("a" = "A")", "FALSE"},  // case-sensitive
      {R"("A" <> "a")", "TRUE"},
      {R"("abc" < "abd")", "TRUE"},
      {R"("b" > "abc")", "TRUE"},
      {R"("a" < "B")", "FALSE"},  // byte order: "B" sorts before "a"
      {R"("5" <= "5")", "TRUE"},
      {R"("5" >= "6")", "FALSE"},
      {R"("é" > "z")", "TRUE"},   // bytes compare unsigned
      {R"("a"="a")", "TRUE"},      // no blanks needed around an operator
      {R"("a"<>"b")", "TRUE"},
      {R"("x" == "x")", "ERROR"},  // not an operator
      {R"("x" =< "x")", "ERROR"},
      {R"("x" ! "x")", "ERROR"},
      {R"("x" "x")", "ERROR"},     // no operator at all
  });
}

TEST(ExpressionTest, IntegersCompareAsNumbers) {
  ExpectResults({
      {R"("10" > "9")", "TRUE"},
      {R"("10" > "9x")", "FALSE"},  // one side text: byte order
      {R"("007" = "7")", "TRUE"},
      {R"("+5" = "5")", "TRUE"},
      {R"("-5" < "3")", "TRUE"},
      {R"("-10" < "-9")", "TRUE"},
      {R"("-0" = "+0")", "TRUE"},
      {R"("+" = "+")", "TRUE"},  // a sign alone is text
      {R"("-" < "0")", "TRUE"},
      {R"("" = "")", "TRUE"},
      {R"("" < "0")", "TRUE"},
      {R"(" 5" = "5")", "FALSE"},  // a blank makes it text
      // Any length: no overflow, no error.
      {R"("100000000000000000000" > "99999999999999999999")", "TRUE"},
      {R"("-100000000000000000000" < "-99999999999999999999")", "TRUE"},
      {R"("000000000000000000000000000001" = "1")", "TRUE"},
      {R"("9223372036854775808" > "9223372036854775807")", "TRUE"},
  });
}

TEST(ExpressionTest, Literals) {
  ExpectResults({
      {R"("a""b" = "a""b")", "TRUE"},
      {R"("a""" = "a")", "FALSE"},
      {R"("""" = """")", "TRUE"},
      {R"("say ""hi""" = "say ""hi""")", "TRUE"},
      {R"("a and b" = "a and b")", "TRUE"},  // words inside literals are text
      {R"("(" = "(")", "TRUE"},
      {R"("abc)", "ERROR"},  // no closing quote
      {R"("a" = "b)", "ERROR"},
      {R"(a = "a")", "ERROR"},
      {R"("a" = a)", "ERROR"},
      {R"("a" =)", "ERROR"},
  });
}

TEST(ExpressionTest, AndOrLeftToRight) {
  ExpectResults({
      {R"("1" = "1" or "1" = "2" and "1" = "2")", "FALSE"},  // (T or F) and F
      {R"("1" = "2" and "1" = "2" or "1" = "1")", "TRUE"},   // (F and F) or T
      {R"("1" = "1" and ("1" = "2" or "2" = "2"))", "TRUE"},
      {R"("1" = "1" and "1" = "2")", "FALSE"},
      {R"("1" = "2" or "1" = "1")", "TRUE"},
      {R"("a"="a" and"b"="b")", "TRUE"},  // a word may end at the opening quote
      {R"("a" = "a" and("b" = "b"))", "ERROR"},  // the word read is "and("
      {R"("a" = "a" AND "b" = "b")", "ERROR"},   // lower case only
      {R"("a" = "a" xor "b" = "b")", "ERROR"},
      {R"("a" = "a" "b" = "b")", "ERROR"},       // no word
      {R"("a" = "a" and)", "ERROR"},
      {R"("a" = "a" and "b")", "ERROR"},
  });
}

TEST(ExpressionTest, ParenthesesAndBlanks) {
  ExpectResults({
      {R"(("a" = "a"))", "TRUE"},
      {R"(  (  ( "a" = "b" )  or  "c" = "c"  )  )", "TRUE"},
      {R"(("a" = "a") and ("b" = "c"))", "FALSE"},
      {"\"a\"\t=\t\"a\"", "ERROR"},  // only the space character is a blank
      {R"("a" = "a"))", "ERROR"},    // a stray ")" is left over
      {R"(("a" = "a")", "ERROR"},
      // The text is evaluated inside a pair of parentheses, so this reads as two groups.
      {R"("a" = "a") or ("b" = "b")", "TRUE"},
      {R"(("a" = "a") x)", "ERROR"},
      // Nothing to evaluate is an error, whatever the parentheses around it.
      {"", "ERROR"},
      {"   ", "ERROR"},
      {"()", "ERROR"},
      {"( )", "ERROR"},
      {"(())", "ERROR"},
      {R"("a" = "a" and ())", "ERROR"},
  });
}

std::string Nested(int depth, const std::string& inner) {
  return std::string(depth, '(') + inner + std::string(depth, ')');
}

TEST(ExpressionTest, NestingIsBounded) {
  ExpectResults({
      {Nested(kMaxExpressionNesting, R"("a" = "a")"), "TRUE"},
      {Nested(kMaxExpressionNesting + 1, R"("a" = "a")"), "ERROR"},
      {std::string(1000000, '('), "ERROR"},  // must not exhaust the stack
      {Nested(1000000, R"("a" = "a")"), "ERROR"},
  });
}

TEST(ExpressionTest, LongChainsNeedNoNesting) {
  std::string chain = R"("1" = "1")";
  for (int i = 0; i < 100000; ++i) chain += R"( and "1" = "1")";
  EXPECT_EQ(EvaluateExpression(chain), "TRUE");
  EXPECT_EQ(EvaluateExpression(chain + R"( and "1" = "2")"), "FALSE");
}

TEST(ExpressionTest, ValidityReadsDollarSignsAsQuotes) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"$A$ = $B$", true},
      {R"($A$ = "x" and $B$ <> "")", true},
      {R"($COUNT$ > "3")", true},
      {"$A$", false},  // a literal without a comparison
      {"$A$ == $B$", false},
      {"$A = $B$", false},  // the quotes do not pair up
      {"", false},
      {R"("a" = "a")", true},
      // The command evaluates the text inside parentheses; so does the check.
      {R"($A$ = "x") or ($B$ = "y")", true},
      {R"("a" = "a"))", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidExpression(c.text), c.valid) << c.text;
  EXPECT_EQ(EvaluateExpression(R"("a" = "b") or ("c" = "c")"), "TRUE");
}

}  // namespace
}  // namespace qm
