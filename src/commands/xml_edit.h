// "Edit XML File" on a loaded document: find, create, change or delete the elements
// an element path leads to.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "commands/xml_document.h"

namespace qm {

enum class XmlEditOperation { Set = 0, Update = 1, Add = 2, Delete = 3, RemoveAttributes = 4 };

// Element paths longer than this are a run-time error: the elements they would make
// nest deeper than XML parsers read back (256 levels).
inline constexpr size_t kMaxXmlPathNames = 200;

struct XmlEditRequest {
  std::vector<std::string> names;                            // the element path, document element first
  std::string text;                                          // element text (empty: leave the content)
  std::vector<std::pair<std::string, std::string>> attributes;  // name, value
  XmlEditOperation operation = XmlEditOperation::Set;
  bool allMatches = false;
  // A document element named otherwise than the path's first name may be replaced
  // (a backup of the file was made); without it the edit is refused.
  bool mayReplaceRoot = false;
};

struct XmlEditResult {
  bool save = false;     // the document is to be written back
  std::string refusal;   // why nothing was done, when it was refused
};

// The attribute list of the command: comma text of items, each item the comma text
// of a name and a value. Items without a name are left out.
std::vector<std::pair<std::string, std::string>> ParseXmlAttributeList(std::string_view text);

// Applies the request. Set and Add create what the path names when it is missing
// (a new document element too, in place of one with another name when that may be
// replaced); Update, Delete
// and RemoveAttributes change only what exists. With allMatches the last level
// takes every child of the name and the levels above the first one in document
// order; without it every level takes the last one. An element matches the request
// when its text (line feeds as "$NEWLINE$") and its attributes are exactly those
// given. Invalid names or text are a run-time error (ScriptError).
XmlEditResult EditXml(XmlDocument& doc, const XmlEditRequest& request);

}  // namespace qm
