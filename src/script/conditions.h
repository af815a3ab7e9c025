// The single comparison carried by the conditional commands ("If", "Else If",
// "While", "Until") and the version comparison it uses.
#pragma once

#include <string>
#include <string_view>

#include "script/variables.h"

namespace qm {

// The four parameter lines of a conditional command, as the interpreter read them
// (parameters 1 and 3 already translated when a translation is active).
struct ConditionParams {
  std::string variable;  // 1: a name, or "$NAME$"
  std::string kind;      // 2: "0" to "6"
  std::string value;     // 3: text with references
  std::string negation;  // 4: true (IsTrue) inverts the outcome
};

// Comparison kinds.
//   "0" equal (text: case-sensitive)      "1" equal (text: left contains right)
//   "2" left greater (text: byte order)   "3" equal (text: contains, ignoring case)
//   "4" equal (text: ignoring case)       "5" the variable named by parameter 1 exists
//   "6" left is a greater version
// Numbers are texts made of an optional sign and digits only; both sides must be
// numbers for a numeric comparison. Any other kind is false before negation.
// Throws ScriptError when both sides are numbers but one does not fit 64 bits, and
// when a version component before a "." is not a number.
bool TestCondition(const ConditionParams& params, const TVariableManager& store);

// Whether version left is greater than version right: up to four dot-separated
// 64-bit components, missing ones read as 0. A component before a "." must be a
// number (ScriptError otherwise); the last one reads as 0 when it is not.
bool VersionGreater(std::string_view left, std::string_view right);

}  // namespace qm
