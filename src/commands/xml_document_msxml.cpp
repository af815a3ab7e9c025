// The XML engine of the Windows build: the system's MSXML 3 through COM. Documents
// are loaded from bytes with whitespace kept, XPath as the selection language, and
// external DTDs and entities not resolved.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <msxml2.h>

#include <memory>
#include <vector>

#include "commands/xml_document.h"
#include "win32/com_values.h"
#include "win32/handles.h"
#include "win32/text.h"

namespace qm {

namespace {

// New resolves this name to a CLSID each time it makes a fresh document.
constexpr const wchar_t* kProgId = L"Msxml2.DOMDocument.3.0";
// IXMLDOMDocument2, for the selection language and the parser's properties.
constexpr IID kIidDocument2 = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};
// Elements nested deeper than this make a document fail to load (stack safety).
constexpr long kMaxElementDepth = 256;

using win32::Bstr;
using win32::Variant;

// COM for the calling thread while a document lives; the engine's GUI thread has
// it already, which only adds a reference.
class Apartment {
 public:
  // started_ records whether this call succeeded, so only a successful CoInitializeEx is balanced
  // by CoUninitialize; a thread already in another apartment mode fails the call and is left as it
  // is.
  Apartment() : started_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~Apartment() {
    if (started_) ::CoUninitialize();
  }
  // A copy would call CoUninitialize a second time, so copying is deleted.
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

 private:
  bool started_;
};

// XmlNode ids are raw IXMLDOMNode pointers; the reference that keeps each one alive is held in
// kept_.
IXMLDOMNode* N(XmlNode node) { return static_cast<IXMLDOMNode*>(node.id); }

class MsxmlDocument : public XmlDocument {
 public:
  // Each Parse begins with New, which drops the previous document and its handles; the bytes go to
  // MSXML as a byte array, so MSXML detects the encoding itself.
  bool Parse(std::string_view bytes, std::string& error) override {
    if (!New()) {
      error = "the system's XML service is not available";
      return false;
    }
    // A one-dimensional byte array with lower bound 0 and one element per input byte.
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!array) {
      error = "out of memory";
      return false;
    }
    void* data = nullptr;
    ::SafeArrayAccessData(array, &data);
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(data));
    ::SafeArrayUnaccessData(array);
    Variant source;
    source.get().vt = VT_ARRAY | VT_UI1;
    source.get().parray = array;  // freed with the variant
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // Both the HRESULT and the loaded flag must report success; otherwise the reason comes from
    // ParseError.
    if (SUCCEEDED(doc_->load(source.get(), &loaded)) && loaded == VARIANT_TRUE) return true;
    error = ParseError();
    return false;
  }

  void Create(const std::string& encoding) override {
    if (!New()) return;
    std::string declaration = "version=\"1.0\"";
    // For example, the encoding UTF-8 gives the declaration text version="1.0" encoding="UTF-8".
    if (!encoding.empty()) declaration += " encoding=\"" + encoding + "\"";
    win32::ComPtr<IXMLDOMProcessingInstruction> pi;
    if (FAILED(doc_->createProcessingInstruction(Bstr(L"xml").get(), Bstr(declaration).get(), pi.Put()))) return;
    win32::ComPtr<IXMLDOMNode> added;
    doc_->appendChild(pi.get(), added.Put());
  }

  // Saves into a growable memory stream and copies out the bytes MSXML wrote, in the encoding the
  // declaration names.
  bool Serialize(std::string& bytes, std::string& error) override {
    if (!doc_ && !New()) {
      error = "the system's XML service is not available";
      return false;
    }
    win32::ComPtr<IStream> stream;
    // TRUE makes the stream free its memory block when the stream is released.
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()))) {
      error = "out of memory";
      return false;
    }
    Variant target;
    target.get().vt = VT_UNKNOWN;
    target.get().punkVal = stream.get();
    stream->AddRef();  // the variant's reference
    if (FAILED(doc_->save(target.get()))) {
      error = "the document cannot be written in its encoding";
      return false;
    }
    HGLOBAL memory = nullptr;
    STATSTG stat{};
    // The stream's own size is used, because the global block can be larger than what was written.
    if (FAILED(::GetHGlobalFromStream(stream.get(), &memory)) || FAILED(stream->Stat(&stat, STATFLAG_NONAME))) {
      error = "the written document cannot be read back";
      return false;
    }
    const char* data = static_cast<const char*>(::GlobalLock(memory));
    bytes.assign(data, static_cast<size_t>(stat.cbSize.QuadPart));
    ::GlobalUnlock(memory);
    return true;
  }

  XmlNode DocumentElement() override {
    if (!doc_) return {};
    win32::ComPtr<IXMLDOMElement> root;
    // Anything other than S_OK, including S_FALSE for a document with no root, gives a null node.
    if (doc_->get_documentElement(root.Put()) != S_OK || !root) return {};
    return Keep(root.get());
  }

  // The new element takes the old root's place through replaceChild, or is appended when there is
  // no root; the old root keeps its reference in kept_, because DocumentElement kept it.
  XmlNode ReplaceDocumentElement(const std::string& name) override {
    if (!doc_ && !New()) return {};
    win32::ComPtr<IXMLDOMElement> element;
    if (FAILED(doc_->createElement(Bstr(name).get(), element.Put()))) return {};
    XmlNode old = DocumentElement();
    win32::ComPtr<IXMLDOMNode> placed;
    if (old)
      doc_->replaceChild(element.get(), N(old), placed.Put());
    else
      doc_->appendChild(element.get(), placed.Put());
    return Keep(element.get());
  }

  void RemoveDocumentElement() override {
    if (XmlNode root = DocumentElement()) Remove(root);
  }

  XmlNodeKind Kind(XmlNode node) override {
    DOMNodeType type = NODE_INVALID;
    // A failed call leaves NODE_INVALID, which maps to Other.
    N(node)->get_nodeType(&type);
    switch (type) {
      case NODE_ELEMENT:
        return XmlNodeKind::Element;
      case NODE_ATTRIBUTE:
        return XmlNodeKind::Attribute;
      case NODE_TEXT:
        return XmlNodeKind::Text;
      case NODE_CDATA_SECTION:
        return XmlNodeKind::CData;
      case NODE_COMMENT:
        return XmlNodeKind::Comment;
      case NODE_PROCESSING_INSTRUCTION:
        return XmlNodeKind::ProcessingInstruction;
      default:
        return XmlNodeKind::Other;
    }
  }

  std::string Name(XmlNode node) override {
    Bstr name;
    N(node)->get_nodeName(name.Put());
    // MSXML's nodeName already gives "prefix:local", "#text", "#comment" and similar names, so no
    // mapping is needed.
    return name.Ansi();
  }

  std::string Value(XmlNode node) override {
    DOMNodeType type = NODE_INVALID;
    N(node)->get_nodeType(&type);
    // Entity references have no nodeValue, so their replacement text comes from get_text.
    if (type == NODE_ENTITY_REFERENCE) {
      Bstr text;
      N(node)->get_text(text.Put());
      return text.Ansi();
    }
    Variant value;
    // Elements, and any other node whose value is not a string, give an empty string.
    if (FAILED(N(node)->get_nodeValue(&value)) || value.get().vt != VT_BSTR) return {};
    return win32::Narrow(std::wstring_view(value.get().bstrVal, ::SysStringLen(value.get().bstrVal)));
  }

  std::string Markup(XmlNode node) override {
    Bstr xml;
    N(node)->get_xml(xml.Put());
    return xml.Ansi();
  }

  std::string TextContent(XmlNode node) override {
    // With whitespace preserved the text is the nodes' own, not normalised.
    Bstr text;
    N(node)->get_text(text.Put());
    return text.Ansi();
  }

  std::vector<XmlNode> Children(XmlNode node) override {
    std::vector<XmlNode> children;
    DOMNodeType type = NODE_INVALID;
    N(node)->get_nodeType(&type);
    // Entity references are read whole through their text (their child lists are
    // not dependable in every implementation).
    if (type == NODE_ATTRIBUTE || type == NODE_DOCUMENT_TYPE || type == NODE_ENTITY_REFERENCE) return children;
    win32::ComPtr<IXMLDOMNodeList> list;
    if (FAILED(N(node)->get_childNodes(list.Put())) || !list) return children;
    return Items(list.get());
  }

  std::vector<XmlNode> Attributes(XmlNode element) override {
    std::vector<XmlNode> attributes;
    win32::ComPtr<IXMLDOMNamedNodeMap> map;
    // A node without an attribute map gives an empty list.
    if (N(element)->get_attributes(map.Put()) != S_OK || !map) return attributes;
    long count = 0;
    map->get_length(&count);
    for (long i = 0; i < count; ++i) {
      win32::ComPtr<IXMLDOMNode> item;
      if (map->get_item(i, item.Put()) != S_OK || !item) continue;
      // Every attribute is kept, namespace declarations included, before the name check drops the
      // declarations.
      XmlNode kept = Keep(item.get());
      std::string name = Name(kept);
      // Namespace declarations are not attributes of the element's data.
      if (name == "xmlns" || name.rfind("xmlns:", 0) == 0) continue;
      attributes.push_back(kept);
    }
    return attributes;
  }

  void SetAttribute(XmlNode element, const std::string& name, const std::string& value) override {
    win32::ComPtr<IXMLDOMElement> e;
    // Only elements take attributes; for other nodes the call silently does nothing.
    if (FAILED(N(element)->QueryInterface(IID_IXMLDOMElement, e.PutVoid()))) return;
    Variant v;
    v.get().vt = VT_BSTR;
    v.get().bstrVal = ::SysAllocString(win32::Widen(value).c_str());
    e->setAttribute(Bstr(name).get(), v.get());
  }

  void RemoveAttribute(XmlNode element, const std::string& name) override {
    win32::ComPtr<IXMLDOMElement> e;
    if (SUCCEEDED(N(element)->QueryInterface(IID_IXMLDOMElement, e.PutVoid()))) e->removeAttribute(Bstr(name).get());
  }

  XmlNode AppendElement(XmlNode parent, const std::string& name) override {
    win32::ComPtr<IXMLDOMElement> element;
    // On failure to create or attach the element, the caller gets a null node.
    if (FAILED(doc_->createElement(Bstr(name).get(), element.Put()))) return {};
    win32::ComPtr<IXMLDOMNode> added;
    if (FAILED(N(parent)->appendChild(element.get(), added.Put())) || !added) return {};
    return Keep(added.get());
  }

  void InsertText(XmlNode parent, XmlNode before, const std::string& text) override {
    win32::ComPtr<IXMLDOMText> node;
    if (FAILED(doc_->createTextNode(Bstr(text).get(), node.Put()))) return;
    Variant reference;
    // When before is null, the variant stays empty, and insertBefore then appends at the end.
    if (before) {
      reference.get().vt = VT_UNKNOWN;
      reference.get().punkVal = N(before);
      N(before)->AddRef();  // the variant's reference
    }
    win32::ComPtr<IXMLDOMNode> inserted;
    N(parent)->insertBefore(node.get(), reference.get(), inserted.Put());
  }

  void Remove(XmlNode node) override {
    win32::ComPtr<IXMLDOMNode> parent;
    // A node with no parent, such as one already removed, is left as it is; handles to removed
    // nodes stay usable through their references in kept_.
    if (N(node)->get_parentNode(parent.Put()) != S_OK || !parent) return;
    win32::ComPtr<IXMLDOMNode> removed;
    parent->removeChild(N(node), removed.Put());
  }

  bool Select(XmlNode context, const std::string& xpath, std::vector<XmlNode>& nodes, std::string& error) override {
    nodes.clear();
    win32::ComPtr<IXMLDOMNodeList> list;
    // Selection uses XPath because New set SelectionLanguage, and each result is kept through
    // Items.
    if (FAILED(N(context)->selectNodes(Bstr(xpath).get(), list.Put())) || !list) {
      error = "not a valid XPath expression selecting nodes";
      return false;
    }
    nodes = Items(list.get());
    return true;
  }

 private:
  // A fresh document with the engine's settings; false when MSXML is missing.
  bool New() {
    // Clearing kept_ before replacing doc_ releases every handle of the previous document, so no
    // XmlNode from before a Parse or Create may be used afterwards.
    kept_.clear();
    doc_.Reset();
    CLSID clsid;
    if (FAILED(::CLSIDFromProgID(kProgId, &clsid)) ||
        FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, kIidDocument2, doc_.PutVoid())))
      return false;
    // Synchronous loading, no DTD validation, no external resolution and whitespace preserved, as
    // the interface's contract requires.
    doc_->put_async(VARIANT_FALSE);
    doc_->put_validateOnParse(VARIANT_FALSE);
    doc_->put_resolveExternals(VARIANT_FALSE);
    doc_->put_preserveWhiteSpace(VARIANT_TRUE);
    SetProperty(L"SelectionLanguage", Bstr(L"XPath"));
    Variant depth;
    depth.get().vt = VT_I4;
    depth.get().lVal = kMaxElementDepth;
    doc_->setProperty(Bstr(L"MaxElementDepth").get(), depth.get());
    return true;
  }

  void SetProperty(const wchar_t* name, const Bstr& text) {
    Variant value;
    value.get().vt = VT_BSTR;
    value.get().bstrVal = ::SysAllocString(text.get());
    doc_->setProperty(Bstr(name).get(), value.get());
  }

  std::string ParseError() {
    win32::ComPtr<IXMLDOMParseError> parseError;
    if (FAILED(doc_->get_parseError(parseError.Put())) || !parseError) return "not well-formed";
    Bstr reason;
    long line = 0;
    parseError->get_reason(reason.Put());
    parseError->get_line(&line);
    std::string text = reason.Ansi();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) text = "not well-formed";
    if (line > 0) text += " (line " + std::to_string(line) + ")";
    return text;
  }

  // Items that cannot be fetched are skipped, so the result can be shorter than the list's length.
  std::vector<XmlNode> Items(IXMLDOMNodeList* list) {
    std::vector<XmlNode> items;
    long count = 0;
    list->get_length(&count);
    for (long i = 0; i < count; ++i) {
      win32::ComPtr<IXMLDOMNode> item;
      if (list->get_item(i, item.Put()) == S_OK && item) items.push_back(Keep(item.get()));
    }
    return items;
  }

  // Handles stay valid while the document lives: it keeps a reference to every
  // node it handed out.
  XmlNode Keep(IXMLDOMNode* node) {
    // The added reference is the one the entry in kept_ owns; the caller's ComPtr still releases
    // its own.
    node->AddRef();
    kept_.emplace_back();
    *kept_.back().Put() = node;
    return XmlNode{node};
  }

  // apartment_ is declared before doc_ and kept_, so it is destroyed after them, and COM stays
  // initialised while they release their interfaces.
  Apartment apartment_;
  win32::ComPtr<IXMLDOMDocument2> doc_;
  std::vector<win32::ComPtr<IXMLDOMNode>> kept_;
};

class MsxmlEngine : public XmlEngine {
 public:
  std::unique_ptr<XmlDocument> NewDocument() override { return std::make_unique<MsxmlDocument>(); }
};

}  // namespace

XmlEngine& SystemXmlEngine() {
  // One engine serves the process; each NewDocument gives an independent document with its own
  // Apartment.
  static MsxmlEngine engine;
  return engine;
}

}  // namespace qm
