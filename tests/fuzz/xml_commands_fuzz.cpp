// The XML commands' logic over the native XML engine on arbitrary documents and
// parameters: no crash, no undefined behaviour, and whatever an edit writes can be
// read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands/xml_document.h"
#include "commands/xml_edit.h"
#include "commands/xml_format.h"
#include "commands/xml_queries.h"
#include "fuzz_fields.h"
#include "script/script_error.h"

namespace {

// Names the script writes are ASCII here: which characters beyond it make a name
// depends on the code page.
std::string Ascii(std::string text) {
  for (char& c : text) c &= 0x7F;
  return text;
}

std::unique_ptr<qm::XmlDocument> Load(std::string_view bytes) {
  std::unique_ptr<qm::XmlDocument> doc = qm::SystemXmlEngine().NewDocument();
  std::string error;
  if (!doc->Parse(bytes, error)) return nullptr;
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = bytes[0];
  const uint8_t codes = bytes[1];
  std::string_view data(reinterpret_cast<const char*>(bytes) + 2, size - 2);
  // document, element path, text, attribute list, XPath, attribute name
  std::vector<std::string> f;
  for (std::string_view field : qm::fuzzing::Fields(data, 6)) f.emplace_back(field);

  std::unique_ptr<qm::XmlDocument> doc = Load(f[0]);
  if (doc) {
    qm::XmlSettings(*doc, f[1], f[5]);
    try {
      qm::EvaluateXPathSteps(*doc, qm::SplitXPathSteps(f[4]), static_cast<qm::XPathOutput>(codes & 3));
    } catch (const qm::ScriptError&) {
    }
  } else if (!(flags & 1)) {
    return 0;
  } else {
    doc = qm::SystemXmlEngine().NewDocument();
    doc->Create("UTF-8");
  }

  qm::XmlEditRequest request;
  request.names = qm::SplitElementPath(Ascii(f[1]));
  request.text = f[2];
  for (auto& [name, value] : qm::ParseXmlAttributeList(f[3])) request.attributes.emplace_back(Ascii(name), value);
  request.operation = static_cast<qm::XmlEditOperation>((codes >> 2) % 5);
  request.allMatches = flags & 2;
  request.mayReplaceRoot = flags & 4;
  qm::XmlEditResult result;
  try {
    result = qm::EditXml(*doc, request);
  } catch (const qm::ScriptError&) {
    return 0;
  }
  if (!result.save) return 0;
  qm::ApplyXmlFormat(*doc, static_cast<qm::XmlFormat>((codes >> 5) % 3));
  std::string written, error;
  if (!doc->Serialize(written, error)) return 0;
  std::unique_ptr<qm::XmlDocument> again = Load(written);
  // A document without an element is not well-formed XML; anything else must be.
  if (!again && doc->DocumentElement()) std::abort();
  return 0;
}
