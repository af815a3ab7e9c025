/*
 * Regenerates the whitespace between elements, recursing from the document element with the depth
 * as the indent level. Each element is classified by its children first; only element-only content
 * loses its blank text and, for indented output, gets new line breaks.
 */
#include "commands/xml_format.h"

#include <string>

namespace qm {

namespace {

constexpr std::string_view kIndent = "  ";

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

void Reformat(XmlDocument& doc, XmlNode element, XmlFormat format, size_t depth) {
  std::vector<XmlNode> children = doc.Children(element);
  bool hasElement = false;
  bool mixed = false;
  for (XmlNode child : children) {
    XmlNodeKind kind = doc.Kind(child);
    if (kind == XmlNodeKind::Element) hasElement = true;
    if (kind == XmlNodeKind::CData || kind == XmlNodeKind::Other ||
        (kind == XmlNodeKind::Text && !IsBlank(doc.Value(child))))
      mixed = true;
  }
  // Any CData, other node or non-blank text leaves this element's children as they are, though
  // child elements are still reformatted below.
  if (hasElement && !mixed) {
    std::vector<XmlNode> kept;
    for (XmlNode child : children) {
      if (doc.Kind(child) == XmlNodeKind::Text)
        doc.Remove(child);
      else
        kept.push_back(child);
    }
    if (format == XmlFormat::Indented) {
      std::string inner = "\n";
      // At depth 0 inner is a line feed and two blanks for the children, and the final insert uses
      // a bare line feed, one indent less.
      for (size_t i = 0; i <= depth; ++i) inner += kIndent;
      for (XmlNode child : kept) doc.InsertText(element, child, inner);
      doc.InsertText(element, XmlNode{}, inner.substr(0, inner.size() - kIndent.size()));
    }
    children = std::move(kept);
  }
  for (XmlNode child : children)
    if (doc.Kind(child) == XmlNodeKind::Element) Reformat(doc, child, format, depth + 1);
}

}  // namespace

void ApplyXmlFormat(XmlDocument& doc, XmlFormat format) {
  if (format == XmlFormat::AsItStands) return;
  if (XmlNode root = doc.DocumentElement()) Reformat(doc, root, format, 0);
}

}  // namespace qm
