/*
 * Reads values from a loaded XML document in two ways: element paths split at backslashes and
 * walked by name, and chains of XPath steps split at top-level plus signs and evaluated through
 * the document's Select. Both join their results with Append, which writes "$NEWLINE$" between
 * values.
 */
#include "commands/xml_queries.h"

#include "script/script_error.h"
#include "script/text.h"

namespace qm {

namespace {

constexpr std::string_view kNewlineText = "$NEWLINE$";

// The separator goes before every value but the first; an empty value still counts, so two empty
// values give "$NEWLINE$".
void Append(std::string& joined, bool& first, std::string_view value) {
  if (!first) joined += kNewlineText;
  joined += value;
  first = false;
}

// Trims blanks only; tabs and line breaks stay.
std::string Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string Render(XmlDocument& doc, XmlNode node, XPathOutput output) {
  switch (output) {
    case XPathOutput::Markup:
      return doc.Markup(node);
    case XPathOutput::Name:
      return doc.Name(node);
    case XPathOutput::Value:
      return doc.Value(node);
    case XPathOutput::Text:
      return doc.TextContent(node);
  }
  return {};
}

}  // namespace

// There is at least one name: an empty path gives one empty name, and a trailing backslash an
// empty last one.
std::vector<std::string> SplitElementPath(std::string_view path) {
  std::vector<std::string> names;
  for (;;) {
    size_t slash = path.find('\\');
    names.emplace_back(path.substr(0, slash));
    if (slash == std::string_view::npos) return names;
    path.remove_prefix(slash + 1);
  }
}

std::string XmlSettings(XmlDocument& doc, std::string_view elementPath, const std::string& attribute) {
  std::vector<std::string> names = SplitElementPath(elementPath);
  XmlNode current = doc.DocumentElement();
  if (!current || doc.Name(current) != names[0]) return {};
  std::vector<XmlNode> collected;
  if (names.size() == 1) collected.push_back(current);
  for (size_t level = 1; level < names.size(); ++level) {
    std::vector<XmlNode> children = ChildElements(doc, current);
    bool last = level + 1 == names.size();
    XmlNode found;
    // Without a break, found ends at the first child of the name in document order, while the last
    // level collects every one from last to first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (doc.Name(*it) != names[level]) continue;
      found = *it;
      if (last) collected.push_back(*it);
    }
    if (!found) return {};
    current = found;
  }
  std::string joined;
  bool first = true;
  for (XmlNode element : collected) {
    if (attribute.empty()) {
      Append(joined, first, ReplaceAll(doc.TextContent(element), "\n", kNewlineText));
    } else {
      std::string value;
      // An element without the attribute adds nothing, not even a separator.
      if (AttributeValue(doc, element, attribute, value)) Append(joined, first, value);
    }
  }
  return joined;
}

std::vector<std::string> SplitXPathSteps(std::string_view text) {
  std::vector<std::string> steps;
  char quote = 0;
  int depth = 0;
  size_t start = 0;
  // Example: "a[x+1] + b" gives "a[x+1]" and "b"; a closer with no opener leaves depth at 0.
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[' || c == '(') {
      ++depth;
    } else if ((c == ']' || c == ')') && depth > 0) {
      --depth;
    } else if (c == '+' && depth == 0) {
      steps.push_back(Trimmed(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  steps.push_back(Trimmed(text.substr(start)));
  return steps;
}

std::string EvaluateXPathSteps(XmlDocument& doc, const std::vector<std::string>& steps, XPathOutput output) {
  XmlNode context = doc.DocumentElement();
  if (!context) return {};
  std::vector<XmlNode> selected;
  for (const std::string& step : steps) {
    std::string error;
    if (!doc.Select(context, step, selected, error))
      throw ScriptError("The XPath expression \"" + step + "\" cannot be evaluated: " + error);
    if (selected.empty()) return {};
    // Only the first selected node is the context of the next step; the others of a middle step
    // are dropped.
    context = selected.front();
  }
  std::string joined;
  bool first = true;
  for (XmlNode node : selected) Append(joined, first, Render(doc, node, output));
  return joined;
}

}  // namespace qm
