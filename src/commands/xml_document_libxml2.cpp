// The XML engine of the native build: libxml2. The engine's 8-bit text is taken as
// code page 1252 (the Windows build's default) and converted to and from the UTF-8
// that libxml2 keeps.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "commands/xml_document.h"

namespace qm {

namespace {

// XPath work per evaluation: an expression that would take longer is an error.
constexpr unsigned long kXPathOperationLimit = 10'000'000;

// Code page 1252's characters 0x80-0x9F; the five it leaves undefined map to the
// C1 controls of the same number, as the system's conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::string ToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  xmlChar bytes[8];
  for (char ch : ansi) {
    auto b = static_cast<unsigned char>(ch);
    int n = xmlCopyCharMultiByte(bytes, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(std::max(n, 0)));
  }
  return out;
}

char FromCodePoint(int c) {
  if (c >= 0 && (c < 0x80 || (c >= 0xA0 && c < 0x100))) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

std::string FromUtf8(const xmlChar* utf8) {
  std::string out;
  if (!utf8) return out;
  while (*utf8) {
    int length = 4;
    int c = xmlGetUTF8Char(utf8, &length);
    if (c < 0 || length <= 0) length = 1;  // libxml2 keeps its strings well-formed; be safe anyway
    out.push_back(FromCodePoint(c));
    utf8 += length;
  }
  return out;
}

// libxml2 returns strings the caller frees.
std::string TakeText(xmlChar* text) {
  std::string out = FromUtf8(text);
  xmlFree(text);
  return out;
}

const xmlChar* X(const std::string& utf8) { return reinterpret_cast<const xmlChar*>(utf8.c_str()); }

// Nothing outside the given bytes is loaded, whatever a document asks for.
xmlParserInputPtr RefuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }
void IgnoreError(void*, xmlErrorPtr) {}
void IgnoreMessage(void*, const char*, ...) {}

void SetUpLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternal);
  });
  // The error handlers are the calling thread's own settings; failures come back
  // through the results, nothing is printed.
  xmlSetStructuredErrorFunc(nullptr, IgnoreError);
  xmlSetGenericErrorFunc(nullptr, IgnoreMessage);
}

xmlNodePtr N(XmlNode node) { return static_cast<xmlNodePtr>(node.id); }
XmlNode H(void* node) { return XmlNode{node}; }

class Libxml2Document : public XmlDocument {
 public:
  Libxml2Document() { SetUpLibrary(); }
  ~Libxml2Document() override { Reset(); }

  bool Parse(std::string_view bytes, std::string& error) override {
    Reset();
    SetUpLibrary();
    // Internal entities are replaced while parsing, under the parser's limits on
    // their expansion; external ones are refused by the loader above.
    doc_ = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                         XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc_) return true;
    const xmlError* last = xmlGetLastError();
    error = last && last->message ? TrimmedMessage(last->message) : "not well-formed";
    return false;
  }

  void Create(const std::string& encoding) override {
    Reset();
    doc_ = xmlNewDoc(X("1.0"));
    if (!encoding.empty()) doc_->encoding = xmlStrdup(X(ToUtf8(encoding)));
  }

  bool Serialize(std::string& bytes, std::string& error) override {
    if (!doc_) Create({});
    xmlChar* text = nullptr;
    int size = 0;
    const char* encoding = doc_->encoding ? reinterpret_cast<const char*>(doc_->encoding) : "UTF-8";
    xmlDocDumpMemoryEnc(doc_, &text, &size, encoding);
    if (!text) {
      error = std::string("no writer for the encoding \"") + encoding + "\"";
      return false;
    }
    bytes.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
    xmlFree(text);
    return true;
  }

  XmlNode DocumentElement() override { return H(doc_ ? xmlDocGetRootElement(doc_) : nullptr); }

  XmlNode ReplaceDocumentElement(const std::string& name) override {
    if (!doc_) Create({});
    xmlNodePtr element = xmlNewDocNode(doc_, nullptr, X(ToUtf8(name)), nullptr);
    xmlNodePtr old = xmlDocSetRootElement(doc_, element);
    if (old) removed_.push_back(old);
    return H(element);
  }

  void RemoveDocumentElement() override {
    if (XmlNode root = DocumentElement()) Remove(root);
  }

  XmlNodeKind Kind(XmlNode node) override {
    switch (N(node)->type) {
      case XML_ELEMENT_NODE:
        return XmlNodeKind::Element;
      case XML_ATTRIBUTE_NODE:
        return XmlNodeKind::Attribute;
      case XML_TEXT_NODE:
        return XmlNodeKind::Text;
      case XML_CDATA_SECTION_NODE:
        return XmlNodeKind::CData;
      case XML_COMMENT_NODE:
        return XmlNodeKind::Comment;
      case XML_PI_NODE:
        return XmlNodeKind::ProcessingInstruction;
      default:
        return XmlNodeKind::Other;
    }
  }

  std::string Name(XmlNode node) override {
    xmlNodePtr n = N(node);
    switch (n->type) {
      case XML_TEXT_NODE:
        return "#text";
      case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
      case XML_COMMENT_NODE:
        return "#comment";
      case XML_DOCUMENT_NODE:
        return "#document";
      default:
        break;
    }
    std::string name = FromUtf8(n->name);
    if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns && n->ns->prefix)
      name = FromUtf8(n->ns->prefix) + ":" + name;
    return name;
  }

  std::string Value(XmlNode node) override {
    xmlNodePtr n = N(node);
    if (n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE) return {};
    return TakeText(xmlNodeGetContent(n));
  }

  std::string Markup(XmlNode node) override {
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc_, N(node), 0, 0);
    std::string text = FromUtf8(xmlBufferContent(buffer));
    xmlBufferFree(buffer);
    // An attribute is written as it stands in its element, after a blank.
    if (N(node)->type == XML_ATTRIBUTE_NODE && !text.empty() && text[0] == ' ') text.erase(0, 1);
    return text;
  }

  std::string TextContent(XmlNode node) override {
    if (N(node)->type == XML_DOCUMENT_NODE) return TextContent(DocumentElement());
    return TakeText(xmlNodeGetContent(N(node)));
  }

  std::vector<XmlNode> Children(XmlNode node) override {
    std::vector<XmlNode> children;
    xmlNodePtr n = N(node);
    // Attribute values, entity references and the DTD are read through Value only.
    if (n->type == XML_ATTRIBUTE_NODE || n->type == XML_ENTITY_REF_NODE || n->type == XML_DTD_NODE) return children;
    for (xmlNodePtr child = n->children; child; child = child->next) children.push_back(H(child));
    return children;
  }

  std::vector<XmlNode> Attributes(XmlNode element) override {
    std::vector<XmlNode> attributes;
    if (N(element)->type != XML_ELEMENT_NODE) return attributes;
    for (xmlAttrPtr a = N(element)->properties; a; a = a->next) attributes.push_back(H(a));
    return attributes;
  }

  void SetAttribute(XmlNode element, const std::string& name, const std::string& value) override {
    xmlSetProp(N(element), X(ToUtf8(name)), X(ToUtf8(value)));
  }

  void RemoveAttribute(XmlNode element, const std::string& name) override {
    for (xmlAttrPtr a = N(element)->properties; a; a = a->next) {
      if (Name(H(a)) == name) {
        xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(a));
        removedAttributes_.push_back(a);
        return;
      }
    }
  }

  XmlNode AppendElement(XmlNode parent, const std::string& name) override {
    return H(xmlNewChild(N(parent), nullptr, X(ToUtf8(name)), nullptr));
  }

  void InsertText(XmlNode parent, XmlNode before, const std::string& text) override {
    xmlNodePtr node = xmlNewDocText(doc_, X(ToUtf8(text)));
    // Adding a text next to another merges the two (and frees the new one): keep
    // separate nodes, as the document model does.
    if (before) {
      node->parent = N(parent);
      node->next = N(before);
      node->prev = N(before)->prev;
      if (node->prev)
        node->prev->next = node;
      else
        N(parent)->children = node;
      N(before)->prev = node;
    } else {
      node->parent = N(parent);
      node->prev = N(parent)->last;
      if (node->prev)
        node->prev->next = node;
      else
        N(parent)->children = node;
      N(parent)->last = node;
    }
  }

  void Remove(XmlNode node) override {
    xmlUnlinkNode(N(node));
    removed_.push_back(N(node));
  }

  bool Select(XmlNode context, const std::string& xpath, std::vector<XmlNode>& nodes, std::string& error) override {
    nodes.clear();
    SetUpLibrary();
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc_);
    ctx->node = N(context);
    ctx->opLimit = kXPathOperationLimit;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(ToUtf8(xpath)), ctx);
    xmlXPathFreeContext(ctx);
    if (!result) {
      error = "not a valid XPath expression";
      return false;
    }
    bool ok = result->type == XPATH_NODESET;
    if (!ok) error = "the expression selects no nodes";
    if (ok && result->nodesetval)
      for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
        xmlNodePtr n = result->nodesetval->nodeTab[i];
        if (n->type != XML_NAMESPACE_DECL) nodes.push_back(H(n));
      }
    xmlXPathFreeObject(result);
    return ok;
  }

 private:
  static std::string TrimmedMessage(const char* message) {
    std::string text = message;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }

  void Reset() {
    for (xmlNodePtr node : removed_) xmlFreeNode(node);
    removed_.clear();
    for (xmlAttrPtr a : removedAttributes_) xmlFreeProp(a);
    removedAttributes_.clear();
    if (doc_) xmlFreeDoc(doc_);
    doc_ = nullptr;
  }

  xmlDocPtr doc_ = nullptr;
  // Nodes taken out of the tree stay valid until the document goes.
  std::vector<xmlNodePtr> removed_;
  std::vector<xmlAttrPtr> removedAttributes_;
};

class Libxml2Engine : public XmlEngine {
 public:
  std::unique_ptr<XmlDocument> NewDocument() override { return std::make_unique<Libxml2Document>(); }
};

}  // namespace

XmlEngine& SystemXmlEngine() {
  static Libxml2Engine engine;
  return engine;
}

}  // namespace qm
