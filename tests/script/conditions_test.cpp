#include "script/conditions.h"

#include <gtest/gtest.h>

#include "script/script_error.h"

namespace qm {
namespace {

struct ConditionCase {
  const char* left;   // value of the tested variable L
  const char* kind;
  const char* right;  // parameter 3
  bool expected;
};

// Every comparison is made twice: as written and negated, so that the negation
// never hides a wrong outcome.
void ExpectConditions(const std::vector<ConditionCase>& cases) {
  for (const ConditionCase& c : cases) {
    TVariableManager store;
    store.Put("L", c.left);
    for (const char* negation : {"", "TRUE"}) {
      ConditionParams params{"L", c.kind, c.right, negation};
      bool expected = negation[0] ? !c.expected : c.expected;
      EXPECT_EQ(TestCondition(params, store), expected)
          << "'" << c.left << "' kind " << c.kind << " '" << c.right << "' negation '" << negation << "'";
    }
  }
}

TEST(ConditionTest, EqualityAndOrder) {
  ExpectConditions({
      {"010", "0", "10", true},    // both numbers
      {"abc", "0", "ABC", false},  // text, case-sensitive
      {"abc", "4", "ABC", true},   // ignoring case
      {"abc", "4", "abd", false},
      {"", "0", "", true},
      {"+5", "0", "5", true},
      {"-0", "0", "0", true},
      {"+-5", "0", "-5", false},  // not a number: compared as text
      {"9", "2", "10", false},     // numeric order
      {"b", "2", "abc", true},     // byte order
      {"abc", "2", "abc", false},
      {"-1", "2", "-2", true},
      {"\xE9", "2", "z", true},  // bytes compare unsigned
      {"10", "2", "9x", false},  // one side text: "10" < "9x"
  });
}

TEST(ConditionTest, Contains) {
  ExpectConditions({
      {"Hello World", "1", "World", true},
      {"Hello World", "1", "world", false},
      {"Hello World", "3", "world", true},
      {"Hello World", "3", "planet", false},
      {"abc", "1", "", false},  // an empty part is never contained
      {"abc", "3", "", false},
      {"", "1", "", false},
      {"12345", "1", "234", false},  // both numbers: equality
      {"12345", "3", "12345", true},
  });
}

TEST(ConditionTest, VersionKind) {
  ExpectConditions({
      {"1.10", "6", "1.9", true},
      {"2.0", "6", "2.0.0.0", false},
      {"2.0.0.1", "6", "2.0", true},
      {"1.0", "6", "1.0", false},
  });
}

TEST(ConditionTest, UnknownKindIsFalseBeforeNegation) {
  ExpectConditions({
      {"a", "7", "a", false},
      {"a", "", "a", false},
      {"a", "00", "a", false},
      {"a", " 0", "a", false},
      {"99999999999999999999", "9", "1", false},  // no number conversion for unknown kinds
  });
}

TEST(ConditionTest, NegationFlag) {
  TVariableManager store;
  store.Put("X", "a");
  struct Case {
    const char* flag;
    bool negates;
  } cases[] = {{"TRUE", true}, {"true", true}, {"-1", true}, {"FALSE", false},
               {"1", false},   {"", false},    {"yes", false}};
  for (const Case& c : cases) {
    ConditionParams params{"X", "0", "a", c.flag};
    EXPECT_EQ(TestCondition(params, store), !c.negates) << c.flag;
  }
}

TEST(ConditionTest, SidesAreNamedAndExpanded) {
  TVariableManager store;
  store.Put("X", "$Y$");
  store.Put("Y", "5");
  store.Put("Z", "5");
  struct Case {
    const char* variable;
    const char* value;
    bool expected;
  } cases[] = {
      {"X", "5", true},        // the variable's value is expanded
      {"$X$", "5", true},      // one pair of "$" names the variable
      {"$x$", "$Z$", true},    // names ignore case; the value is expanded
      {"X", "$Y$", true},
      {"$X$Y$", "", true},     // not a single reference: the name as written, undefined
      {"UNDEFINED", "", true}, // a missing variable reads as empty
      {"UNDEFINED", "5", false},
  };
  for (const Case& c : cases) {
    ConditionParams params{c.variable, "0", c.value, ""};
    EXPECT_EQ(TestCondition(params, store), c.expected) << c.variable << " / " << c.value;
  }
}

TEST(ConditionTest, ExistsTakesTheNameLiterally) {
  TVariableManager store;
  store.Put("X", "");
  struct Case {
    const char* variable;
    bool expected;
  } cases[] = {{"X", true}, {"x", true}, {"$X$", false}, {"Y", false}, {"", false}};
  for (const Case& c : cases) {
    ConditionParams params{c.variable, "5", "ignored", ""};
    EXPECT_EQ(TestCondition(params, store), c.expected) << c.variable;
  }
  store.Put("$X$", "odd but possible");
  EXPECT_TRUE(TestCondition({"$X$", "5", "", ""}, store));
}

// Disk sizes in bytes pass 32 bits: numbers are compared as 64-bit integers, and only
// a number beyond 64 bits stops the command.
TEST(ConditionTest, SixtyFourBitNumbers) {
  ExpectConditions({
      {"5000000000", "2", "4000000000", true},
      {"4000000000", "2", "5000000000", false},
      {"5000000000", "0", "05000000000", true},
      {"9223372036854775807", "2", "-9223372036854775808", true},
      {"2147483648", "2", "2147483647", true},
      {"99999999999999999999", "0", "abc", false},  // one side text: no conversion
  });
  TVariableManager store;
  store.Put("FREE", "99999999999999999999");
  for (const char* kind : {"0", "1", "2", "3", "4"}) {
    try {
      TestCondition({"FREE", kind, "100", ""}, store);
      ADD_FAILURE() << "kind " << kind << ": a number beyond 64 bits must fail";
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find("99999999999999999999"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(TestCondition({"FREE", "2", "9223372036854775808", ""}, store), ScriptError);
}

TEST(VersionGreaterTest, Components) {
  struct Case {
    const char* left;
    const char* right;
    bool expected;
  } cases[] = {
      {"1.10", "1.9", true},
      {"1.9", "1.10", false},
      {"2.0", "2.0.0.0", false},
      {"2.0.0.1", "2.0", true},
      {"2", "1.99", true},
      {"", "", false},
      {"1", "", true},
      {"", "0.0.0.0", false},
      {"1.2.3.4.9", "1.2.3.4.1", false},  // only four components count
      {"1.2b", "1.1", false},             // a last component that is not a number reads as 0
      {"1.2b", "1.0", false},
      {"1.2", "1.2b", true},
      {"10000000000.0", "9999999999.9", true},  // 64-bit components
      {"1.99999999999999999999", "1.1", false}, // a last component out of range reads as 0
      {"-1.0", "0.0", false},
      {"+2.0", "1.0", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VersionGreater(c.left, c.right), c.expected) << c.left << " > " << c.right;
}

TEST(VersionGreaterTest, ComponentBeforeDotMustBeANumber) {
  struct Case {
    const char* left;
    const char* right;
  } cases[] = {
      {"v1.2", "1.0"}, {"1.0", "1.x.3"}, {"1..2", "1.0"}, {".1", "1"},
      {"99999999999999999999.1", "1.0"},  // beyond 64 bits
      {"1.2.3.4x.5", "1"},
  };
  for (const Case& c : cases) EXPECT_THROW(VersionGreater(c.left, c.right), ScriptError) << c.left << " / " << c.right;
  // The failure reaches the condition that asked for it.
  TVariableManager store;
  store.Put("V", "v1.2");
  EXPECT_THROW(TestCondition({"V", "6", "1.0", ""}, store), ScriptError);
}

}  // namespace
}  // namespace qm
