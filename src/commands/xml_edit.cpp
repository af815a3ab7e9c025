/*
 * Applies one edit request to a loaded XML document: EditXml hands a non-empty path to an Editor,
 * whose Run validates the request before touching anything, settles the document element, then
 * walks the remaining names with Descend and applies Change to each element collected. Descend
 * performs deletions and the duplicate check of Add itself, so Change only writes or removes text
 * and attributes. The Editor keeps references to the document and request for one call.
 */
#include "commands/xml_edit.h"

#include "script/comma_text.h"
#include "script/script_error.h"
#include "script/text.h"

namespace qm {

namespace {

using Op = XmlEditOperation;

bool CreatesMissing(Op op) { return op == Op::Set || op == Op::Add; }

class Editor {
 public:
  Editor(XmlDocument& doc, const XmlEditRequest& request) : doc_(doc), r_(request) {}

  XmlEditResult Run() {
    Validate();
    XmlNode root = doc_.DocumentElement();
    const std::string& rootName = r_.names[0];
    if (!root || doc_.Name(root) != rootName) {
      // Update, Delete and RemoveAttributes on a missing or differently named document element
      // give neither save nor refusal, so nothing is written.
      if (!CreatesMissing(r_.operation)) return {};
      // Another name is as likely a typo or a prefix (x:config) as another
      // document: the document goes only when a backup of it was made.
      if (root && !r_.mayReplaceRoot)
        return {false, "its document element <" + doc_.Name(root) + "> is not <" + rootName +
                           ">, and replacing it would lose the document without a backup"};
      root = doc_.ReplaceDocumentElement(rootName);
    }
    if (r_.names.size() == 1) {
      if (r_.operation == Op::Delete) {
        doc_.RemoveDocumentElement();
        return {true, {}};
      }
      Change(root);
      return {true, {}};
    }
    std::vector<XmlNode> collected;
    if (!Descend(root, collected)) return {};  // an identical element exists already
    // For Delete nothing was collected, since Descend removed the matches; with allMatches the
    // last level's elements come from last to first.
    for (XmlNode element : collected) Change(element);
    return {true, {}};
  }

 private:
  // Script text becomes element names, text and attribute values: check what will
  // be written first, so that nothing is half-changed when it cannot be.
  void Validate() const {
    const Op op = r_.operation;
    if (r_.names.size() > kMaxXmlPathNames)
      throw ScriptError("The XML element path has more than " + std::to_string(kMaxXmlPathNames) + " names");
    if (CreatesMissing(op))
      for (const std::string& name : r_.names)
        if (!IsXmlName(name)) throw ScriptError("\"" + name + "\" cannot be the name of an XML element");
    // Delete and RemoveAttributes only compare or remove attributes and write no text, so their
    // values go unchecked.
    if (!CreatesMissing(op) && op != Op::Update) return;
    for (const auto& [name, value] : r_.attributes) {
      if (!IsXmlName(name)) throw ScriptError("\"" + name + "\" cannot be the name of an XML attribute");
      if (!IsXmlText(value))
        throw ScriptError("The value of the XML attribute \"" + name + "\" holds a control character");
    }
    if (!IsXmlText(r_.text)) throw ScriptError("The XML element text holds a control character");
  }

  // Walks the path below root and collects the elements to change; false when
  // Add with allMatches found the element it would add.
  bool Descend(XmlNode root, std::vector<XmlNode>& collected) {
    XmlNode current = root;
    const Op op = r_.operation;
    for (size_t level = 1; level < r_.names.size(); ++level) {
      const std::string& name = r_.names[level];
      const bool last = level + 1 == r_.names.size();
      XmlNode candidate;
      std::vector<XmlNode> children = ChildElements(doc_, current);
      // Children are visited last to first. Without allMatches the loop stops at the first child
      // of the name; with it, candidate ends at the first in document order. Example: children a1,
      // a2 named a give a2 without allMatches and a1 with it.
      for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (doc_.Name(*it) != name) continue;
        // Without allMatches only the last child of the name is tested, and the break follows even
        // when it does not match.
        if (last && op == Op::Delete) {
          if (Matches(*it)) doc_.Remove(*it);
        } else if (last && op == Op::Add) {
          if (r_.allMatches && Matches(*it)) return false;
        } else {
          candidate = *it;
          if (last) collected.push_back(*it);
        }
        if (!r_.allMatches) break;
      }
      // No child took the name: Update, Delete and RemoveAttributes end with what was collected;
      // Set and Add append the child and descend into it.
      if (!candidate) {
        if (!CreatesMissing(op)) return true;
        candidate = doc_.AppendElement(current, name);
        if (last) collected.push_back(candidate);
      }
      current = candidate;
    }
    return true;
  }

  // An empty request text matches only empty content, and an element with any attribute beyond
  // those requested does not match.
  bool Matches(XmlNode element) {
    if (ReplaceAll(doc_.TextContent(element), "\n", "$NEWLINE$") != r_.text) return false;
    if (doc_.Attributes(element).size() != r_.attributes.size()) return false;
    for (const auto& [name, value] : r_.attributes) {
      std::string present;
      if (!AttributeValue(doc_, element, name, present) || present != value) return false;
    }
    return true;
  }

  void Change(XmlNode element) {
    const Op op = r_.operation;
    const bool removes = op == Op::Delete || op == Op::RemoveAttributes;
    if (!removes && !r_.text.empty()) SetElementText(doc_, element, r_.text);
    if (op == Op::RemoveAttributes && r_.attributes.empty()) {
      for (XmlNode attribute : doc_.Attributes(element)) doc_.RemoveAttribute(element, doc_.Name(attribute));
      return;
    }
    // Existing attributes are removed by Delete and RemoveAttributes, overwritten by Set and
    // Update and kept by Add; missing ones are added only by Set and Add.
    for (const auto& [name, value] : r_.attributes) {
      std::string present;
      if (AttributeValue(doc_, element, name, present)) {
        if (removes)
          doc_.RemoveAttribute(element, name);
        else if (op != Op::Add)
          doc_.SetAttribute(element, name, value);
      } else if (op == Op::Set || op == Op::Add) {
        doc_.SetAttribute(element, name, value);
      }
    }
  }

  XmlDocument& doc_;
  const XmlEditRequest& r_;
};

}  // namespace

// A second part is the value, empty when absent; further parts are dropped.
std::vector<std::pair<std::string, std::string>> ParseXmlAttributeList(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& item : FromCommaText(text)) {
    std::vector<std::string> parts = FromCommaText(item);
    if (parts.empty() || parts[0].empty()) continue;
    pairs.emplace_back(parts[0], parts.size() > 1 ? parts[1] : std::string());
  }
  return pairs;
}

XmlEditResult EditXml(XmlDocument& doc, const XmlEditRequest& request) {
  if (request.names.empty()) return {};
  return Editor(doc, request).Run();
}

}  // namespace qm
