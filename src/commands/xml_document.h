// The XML document model the XML commands work on: a small interface over the
// platform's XML engine (MSXML through COM in the Windows build, libxml2 in the
// native build), plus the few operations the commands build from it.
//
// Texts cross the interface as 8-bit ANSI text; the engines keep the document in
// Unicode, so what the commands do not touch keeps its characters. Documents are
// parsed with all whitespace kept, and nothing outside the given bytes is ever
// loaded: no external DTD, no external entity, no network.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// A node of a document, valid while its document lives (also after it was removed
// from the tree).
struct XmlNode {
  void* id = nullptr;
  explicit operator bool() const { return id != nullptr; }
};

enum class XmlNodeKind { Element, Attribute, Text, CData, Comment, ProcessingInstruction, Other };

class XmlDocument {
 public:
  virtual ~XmlDocument() = default;

  // Parses a whole file's bytes (their encoding as the XML declaration or a
  // byte-order mark says). False with the parser's reason when they are not XML.
  virtual bool Parse(std::string_view bytes, std::string& error) = 0;
  // Starts an empty document whose first node is the XML declaration with version
  // 1.0 and the given encoding (no encoding when it is empty).
  virtual void Create(const std::string& encoding) = 0;
  // The whole document in the encoding its declaration names (UTF-8 without one).
  virtual bool Serialize(std::string& bytes, std::string& error) = 0;

  virtual XmlNode DocumentElement() = 0;
  // A new, empty document element named name in place of the current one.
  virtual XmlNode ReplaceDocumentElement(const std::string& name) = 0;
  virtual void RemoveDocumentElement() = 0;

  virtual XmlNodeKind Kind(XmlNode node) = 0;
  // The node's name as written ("prefix:local" for a prefixed element), "#text" for
  // text, "#cdata-section", "#comment", a processing instruction's target.
  virtual std::string Name(XmlNode node) = 0;
  // The node value: the text of a text, CDATA, comment, processing instruction or
  // attribute; the replacement text of an entity reference; empty for an element.
  virtual std::string Value(XmlNode node) = 0;
  // The node serialised as XML.
  virtual std::string Markup(XmlNode node) = 0;
  // All text below node (text and CDATA, entity replacements included), or the
  // value of a node that has no children.
  virtual std::string TextContent(XmlNode node) = 0;
  virtual std::vector<XmlNode> Children(XmlNode node) = 0;
  // The attributes of an element, without namespace declarations.
  virtual std::vector<XmlNode> Attributes(XmlNode element) = 0;

  virtual void SetAttribute(XmlNode element, const std::string& name, const std::string& value) = 0;
  virtual void RemoveAttribute(XmlNode element, const std::string& name) = 0;
  virtual XmlNode AppendElement(XmlNode parent, const std::string& name) = 0;
  // A text node inserted before the child before, or at the end when before is null.
  virtual void InsertText(XmlNode parent, XmlNode before, const std::string& text) = 0;
  // Removes a child node from its parent.
  virtual void Remove(XmlNode node) = 0;

  // The nodes an XPath expression selects relative to context, in document order.
  // False with a reason when the expression is not valid or selects no node-set.
  virtual bool Select(XmlNode context, const std::string& xpath, std::vector<XmlNode>& nodes, std::string& error) = 0;
};

class XmlEngine {
 public:
  virtual ~XmlEngine() = default;
  virtual std::unique_ptr<XmlDocument> NewDocument() = 0;
};

// The engine of this build: MSXML on Windows, libxml2 elsewhere.
XmlEngine& SystemXmlEngine();

// --- Operations built on the interface ----------------------------------------------

// The child nodes of node that are elements.
std::vector<XmlNode> ChildElements(XmlDocument& doc, XmlNode node);
// The value of an element's attribute; false when it has none of that name.
bool AttributeValue(XmlDocument& doc, XmlNode element, const std::string& name, std::string& value);
// Replaces everything inside an element by one text.
void SetElementText(XmlDocument& doc, XmlNode element, const std::string& text);

// Whether a name can be an element or attribute name ("prefix:local" included).
bool IsXmlName(std::string_view name);
// Whether text can be written into XML 1.0 (no control character other than tab,
// line feed and carriage return).
bool IsXmlText(std::string_view text);

}  // namespace qm
