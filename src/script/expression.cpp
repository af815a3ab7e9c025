// Grammar of the expression language ("and" and "or" bind equally, left to right):
//
//   text        := expression                 nothing may be left over
//   expression  := term { word term }         stops at the end or before ")"
//   word        := "and" | "or"               read as the run up to a blank or '"'
//   term        := "(" expression ")" | comparison
//   comparison  := literal operator literal
//   operator    := "=" | "<>" | "<=" | "<" | ">=" | ">"
//                                             read as the run up to a blank or '"'
//   literal     := '"' { character | '""' } '"'    '""' stands for one '"'
//
// Blanks (the space character only) may stand between any two tokens. Because a
// word or an operator is read up to a blank or a quote, "and(" is one (unknown)
// word and "==" one (unknown) operator. Two literals that are both integers (an
// optional sign and at least one digit) compare as numbers of any size; any other
// pair compares byte by byte, case-sensitively.
#include "script/expression.h"

#include <optional>

namespace qm {
namespace {

struct ParseContext {
  std::string_view text;
  size_t pos = 0;
  int depth = 0;  // parentheses open around pos

  bool AtEnd() const { return pos >= text.size(); }
  char Peek() const { return text[pos]; }
};

void SkipBlanks(ParseContext& ctx) {
  while (!ctx.AtEnd() && ctx.Peek() == ' ') ++ctx.pos;
}

// The run of characters up to the next blank, double quote or end of text.
std::string_view ReadRun(ParseContext& ctx) {
  size_t start = ctx.pos;
  while (!ctx.AtEnd() && ctx.Peek() != ' ' && ctx.Peek() != '"') ++ctx.pos;
  return ctx.text.substr(start, ctx.pos - start);
}

// literal := '"' { character | '""' } '"'
std::optional<std::string> ParseLiteral(ParseContext& ctx) {
  if (ctx.AtEnd() || ctx.Peek() != '"') return std::nullopt;
  ++ctx.pos;
  std::string value;
  while (!ctx.AtEnd()) {
    char c = ctx.text[ctx.pos++];
    if (c != '"') {
      value.push_back(c);
      continue;
    }
    if (ctx.AtEnd() || ctx.Peek() != '"') return value;
    value.push_back('"');
    ++ctx.pos;
  }
  return std::nullopt;  // no closing quote
}

// An integer literal as sign and magnitude without leading zeros (zero has an
// empty magnitude and no sign), so that numbers of any length compare exactly.
struct IntegerText {
  bool negative = false;
  std::string_view magnitude;
};

std::optional<IntegerText> AsInteger(std::string_view text) {
  IntegerText number;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    number.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  size_t first = text.find_first_not_of('0');
  number.magnitude = first == std::string_view::npos ? std::string_view() : text.substr(first);
  if (number.magnitude.empty()) number.negative = false;
  return number;
}

int CompareIntegers(const IntegerText& a, const IntegerText& b) {
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  int order = 0;
  if (a.magnitude.size() != b.magnitude.size())
    order = a.magnitude.size() < b.magnitude.size() ? -1 : 1;
  else
    order = a.magnitude.compare(b.magnitude);  // equal lengths: digit order is numeric order
  order = order < 0 ? -1 : (order > 0 ? 1 : 0);
  return a.negative ? -order : order;
}

// -1, 0 or 1 as left is less than, equal to or greater than right.
int CompareLiterals(std::string_view left, std::string_view right) {
  std::optional<IntegerText> a = AsInteger(left), b = AsInteger(right);
  if (a && b) return CompareIntegers(*a, *b);
  int order = left.compare(right);  // bytes compared as unsigned
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::optional<bool> ApplyOperator(std::string_view op, int order) {
  if (op == "=") return order == 0;
  if (op == "<>") return order != 0;
  if (op == "<=") return order <= 0;
  if (op == "<") return order < 0;
  if (op == ">=") return order >= 0;
  if (op == ">") return order > 0;
  return std::nullopt;
}

// comparison := literal operator literal
std::optional<bool> ParseComparison(ParseContext& ctx) {
  std::optional<std::string> left = ParseLiteral(ctx);
  if (!left) return std::nullopt;
  SkipBlanks(ctx);
  std::string_view op = ReadRun(ctx);
  SkipBlanks(ctx);
  std::optional<std::string> right = ParseLiteral(ctx);
  if (!right) return std::nullopt;
  SkipBlanks(ctx);
  return ApplyOperator(op, CompareLiterals(*left, *right));
}

std::optional<bool> ParseExpression(ParseContext& ctx);

// term := "(" expression ")" | comparison
std::optional<bool> ParseTerm(ParseContext& ctx) {
  SkipBlanks(ctx);
  if (ctx.AtEnd()) return std::nullopt;
  if (ctx.Peek() == '"') return ParseComparison(ctx);
  if (ctx.Peek() != '(') return std::nullopt;
  if (ctx.depth >= kMaxExpressionNesting) return std::nullopt;
  ++ctx.pos;
  ++ctx.depth;
  std::optional<bool> value = ParseExpression(ctx);
  --ctx.depth;
  if (!value) return std::nullopt;
  SkipBlanks(ctx);
  if (ctx.AtEnd() || ctx.Peek() != ')') return std::nullopt;
  ++ctx.pos;
  return value;
}

// expression := term { word term }
std::optional<bool> ParseExpression(ParseContext& ctx) {
  std::optional<bool> value = ParseTerm(ctx);
  if (!value) return std::nullopt;
  for (;;) {
    SkipBlanks(ctx);
    if (ctx.AtEnd() || ctx.Peek() == ')') return value;
    std::string_view word = ReadRun(ctx);
    std::optional<bool> next = ParseTerm(ctx);
    if (!next) return std::nullopt;
    if (word == "and")
      value = *value && *next;
    else if (word == "or")
      value = *value || *next;
    else
      return std::nullopt;
  }
}

}  // namespace

std::string EvaluateExpression(std::string_view text) {
  // The text is read as the inside of a pair of parentheses, so that terms may be
  // grouped from its very start to its very end: ("a" = "b") or ("c" = "d").
  std::string wrapped = "(" + std::string(text) + ")";
  ParseContext ctx{wrapped};
  ctx.depth = -1;  // the added pair does not count against the nesting a text may use
  std::optional<bool> value = ParseExpression(ctx);
  // A ")" without its "(" ends the expression early and is left over.
  if (!value || !ctx.AtEnd()) return "ERROR";
  return *value ? "TRUE" : "FALSE";
}

bool IsValidExpression(std::string_view text) {
  std::string quoted(text);
  for (char& c : quoted)
    if (c == '$') c = '"';
  return EvaluateExpression(quoted) != "ERROR";
}

}  // namespace qm
