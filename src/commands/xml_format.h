// The output formats of "Edit XML File": the document as it stands, flat, or
// indented. Flat and indented regenerate the whitespace between elements: the
// whitespace-only text inside an element that holds only elements is dropped, and
// for indented output replaced by a line break and two blanks per level. Elements
// with text of their own (mixed content) keep all their text as it is.
#pragma once

#include "commands/xml_document.h"

namespace qm {

enum class XmlFormat { AsItStands = 0, Flat = 1, Indented = 2 };

// Reformats the document element and everything below it.
void ApplyXmlFormat(XmlDocument& doc, XmlFormat format);

}  // namespace qm
