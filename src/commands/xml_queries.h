// What the reading XML commands find in a document: the values of an element path
// ("Get XML File Settings") and the nodes of a chain of XPath steps ("Evaluate
// XPath Query").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/xml_document.h"

namespace qm {

// The names of an element path: the text split at every backslash.
std::vector<std::string> SplitElementPath(std::string_view path);

// The values an element path leads to, joined by "$NEWLINE$": the path's first name
// must be the document element's; each further name descends to the first child
// of that name in document order, and the last collects every child of that name,
// from the last to the first. Each contributes the named attribute's value (when it
// has one) or, without an attribute name, its text with line feeds written as
// "$NEWLINE$". Empty when the path leads nowhere.
std::string XmlSettings(XmlDocument& doc, std::string_view elementPath, const std::string& attribute);

// The steps of an XPath chain: the text split at each "+" that stands outside quotes,
// brackets and parentheses (a "+" inside them belongs to the expression), each step
// trimmed of blanks.
std::vector<std::string> SplitXPathSteps(std::string_view text);

// How "Evaluate XPath Query" renders a node: 0 its markup, 1 its name, 2 its node
// value, 3 its text content.
enum class XPathOutput { Markup = 0, Name = 1, Value = 2, Text = 3 };

// Evaluates the first step from the document element and each further step from
// the first node the step before selected; renders the last step's nodes joined by
// "$NEWLINE$". Empty when the document has no element or a step selects nothing.
// A step that is not a valid expression selecting nodes is a run-time error
// (ScriptError).
std::string EvaluateXPathSteps(XmlDocument& doc, const std::vector<std::string>& steps, XPathOutput output);

}  // namespace qm
