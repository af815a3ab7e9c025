/*
 * Helpers shared by the XML commands, built only on the XmlDocument interface. They filter a
 * node's children down to elements, look up an attribute and replace an element's content with
 * text. They also check whether a string can serve as an XML name or as XML text.
 */
#include "commands/xml_document.h"

namespace qm {

std::vector<XmlNode> ChildElements(XmlDocument& doc, XmlNode node) {
  std::vector<XmlNode> elements;
  for (XmlNode child : doc.Children(node))
    if (doc.Kind(child) == XmlNodeKind::Element) elements.push_back(child);
  return elements;
}

// Returns the first attribute whose name matches exactly, prefix included; value is left untouched
// when none matches.
bool AttributeValue(XmlDocument& doc, XmlNode element, const std::string& name, std::string& value) {
  for (XmlNode attribute : doc.Attributes(element)) {
    if (doc.Name(attribute) == name) {
      value = doc.Value(attribute);
      return true;
    }
  }
  return false;
}

void SetElementText(XmlDocument& doc, XmlNode element, const std::string& text) {
  // The children are listed before any is removed, so the removals cannot disturb the loop; a null
  // before appends the text at the end.
  for (XmlNode child : doc.Children(element)) doc.Remove(child);
  doc.InsertText(element, XmlNode{}, text);
}

namespace {

// Any byte at or above 0x80 is accepted, so non-ASCII names pass without further checks.
bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool IsNcName(std::string_view name) {
  if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!IsNameChar(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

bool IsXmlName(std::string_view name) {
  // Only the first colon splits the name; a second colon ends up in the local part and fails
  // IsNcName, as does an empty prefix or local part.
  size_t colon = name.find(':');
  if (colon == std::string_view::npos) return IsNcName(name);
  return IsNcName(name.substr(0, colon)) && IsNcName(name.substr(colon + 1));
}

bool IsXmlText(std::string_view text) {
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    // Bytes below 0x20 other than tab, line feed and carriage return are refused; every byte from
    // 0x20 up passes.
    if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') return false;
  }
  return true;
}

}  // namespace qm
