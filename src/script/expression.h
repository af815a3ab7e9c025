// The small expression language of "Evaluate Expression": quoted literals,
// comparisons, "and"/"or" and parentheses. The grammar is at the top of
// expression.cpp.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// Deepest nesting of parentheses accepted; deeper input evaluates to "ERROR" so
// that no text can exhaust the stack.
inline constexpr int kMaxExpressionNesting = 128;

// "TRUE" or "FALSE", or "ERROR" for malformed text (an empty text and an empty pair
// of parentheses are malformed too: they hold no comparison to give a value). The
// text is evaluated inside a pair of parentheses.
std::string EvaluateExpression(std::string_view text);

// Whether the raw parameter of "Evaluate Expression" is well formed, judged exactly
// as the command evaluates it: every "$" is read as a double quote (so "$NAME$"
// stands for a literal quoted in) before evaluating.
bool IsValidExpression(std::string_view text);

}  // namespace qm
