// Any text evaluates to TRUE, FALSE or ERROR without exhausting the stack, and a
// well-formed expression keeps its value inside one more pair of parentheses. When
// the input holds NUL bytes, its parts also drive a condition (variable value,
// kind, value, negation), which either decides or fails with a ScriptError.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "script/conditions.h"
#include "script/expression.h"
#include "script/script_error.h"

static void Condition(std::string_view input) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() < 4) {
    size_t end = input.find('\0', start);
    parts.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  parts.resize(4);
  // The variable's own value holds no "$": a value that refers to itself is the
  // expansion's concern (and fuzz target), and would only slow this one down.
  std::replace(parts[0].begin(), parts[0].end(), '$', '#');
  qm::TVariableManager store;
  store.Put("L", parts[0]);
  try {
    qm::TestCondition({"L", parts[1], parts[2], parts[3]}, store);
    qm::TestCondition({"L", "6", parts[2], parts[3]}, store);
  } catch (const qm::ScriptError&) {
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string result = qm::EvaluateExpression(text);
  if (result != "TRUE" && result != "FALSE" && result != "ERROR") abort();
  if (result != "ERROR" && std::count(text.begin(), text.end(), '(') + 1 < qm::kMaxExpressionNesting &&
      qm::EvaluateExpression("(" + std::string(text) + ")") != result)
    abort();
  qm::IsValidExpression(text);
  if (text.find('\0') != std::string_view::npos) Condition(text);
  return 0;
}
