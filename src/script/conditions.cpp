#include "script/conditions.h"

#include <cstdint>
#include <optional>

#include "script/script_error.h"
#include "script/text.h"

namespace qm {
namespace {

// An optional sign followed by at least one decimal digit, and nothing else.
bool IsDigitText(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Conditions often compare disk sizes in bytes, so numbers are 64-bit. A digit text
// beyond that range cannot be compared faithfully either as a number or as text, so
// it stops the command instead of giving a silently wrong answer.
int64_t ToInteger(std::string_view text, std::string_view what) {
  std::optional<int64_t> value = ParseInt64(text);
  if (!value)
    throw ScriptError("Failed to compare " + std::string(what) + ": '" + std::string(text) +
                      "' is not a valid 64-bit integer value");
  return *value;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  return !part.empty() && FindNoCase(text, part) != std::string_view::npos;
}

bool Contains(std::string_view text, std::string_view part) {
  return !part.empty() && text.find(part) != std::string_view::npos;
}

bool CompareNumbers(char kind, int64_t left, int64_t right) {
  return kind == '2' ? left > right : left == right;
}

bool CompareTexts(char kind, std::string_view left, std::string_view right) {
  switch (kind) {
    case '0': return left == right;
    case '1': return Contains(left, right);
    case '2': return left.compare(right) > 0;  // bytes compared as unsigned
    case '3': return ContainsNoCase(left, right);
    case '4': return EqualsNoCase(left, right);
  }
  return false;
}

// Takes the next component off a version text. A component followed by "." must
// be a number; the last one is read leniently so that "1.2b" still compares.
int64_t NextComponent(std::string_view& rest, std::string_view whole) {
  if (rest.empty()) return 0;
  size_t dot = rest.find('.');
  if (dot == std::string_view::npos) {
    std::optional<int64_t> value = IsDigitText(rest) ? ParseInt64(rest) : std::nullopt;
    rest = {};
    return value.value_or(0);
  }
  std::string_view part = rest.substr(0, dot);
  rest.remove_prefix(dot + 1);
  std::optional<int64_t> value = IsDigitText(part) ? ParseInt64(part) : std::nullopt;
  if (!value)
    throw ScriptError("Failed to compare versions: component '" + std::string(part) + "' of '" +
                      std::string(whole) + "' is not a valid 64-bit integer value");
  return *value;
}

}  // namespace

// Both versions are read in full before they are compared, so a malformed version
// fails whichever component decides the comparison.
bool VersionGreater(std::string_view left, std::string_view right) {
  int64_t a[4], b[4];
  std::string_view leftRest = left, rightRest = right;
  for (int i = 0; i < 4; ++i) a[i] = NextComponent(leftRest, left);
  for (int i = 0; i < 4; ++i) b[i] = NextComponent(rightRest, right);
  for (int i = 0; i < 4; ++i)
    if (a[i] != b[i]) return a[i] > b[i];
  return false;
}

bool TestCondition(const ConditionParams& params, const TVariableManager& store) {
  bool negate = IsTrue(params.negation);
  bool outcome = false;
  const std::string& kind = params.kind;
  if (kind == "5") {
    // The name is taken literally: "$X$" tests a variable called "$X$".
    outcome = store.Exists(params.variable);
  } else {
    std::string name = NameOrAsWritten(params.variable);
    std::string left = store.Expand(store.GetVariable(name));
    std::string right = store.Expand(params.value);
    if (kind == "6") {
      outcome = VersionGreater(left, right);
    } else if (kind.size() == 1 && kind[0] >= '0' && kind[0] <= '4') {
      if (IsDigitText(left) && IsDigitText(right))
        outcome = CompareNumbers(kind[0], ToInteger(left, name), ToInteger(right, name));
      else
        outcome = CompareTexts(kind[0], left, right);
    }
  }
  return outcome != negate;
}

}  // namespace qm
