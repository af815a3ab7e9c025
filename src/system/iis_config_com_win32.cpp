// The administration objects' interfaces are declared here as this code uses them:
// each in its published order of methods, the ones this code never calls kept as
// placeholders so that the slots line up.
#include "system/iis_config_com_win32.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include "script/text.h"
#include "win32/com_values.h"
#include "win32/handles.h"

namespace qm {

// Outside the unnamed namespace, so that calls through them are not taken for
// calls into a closed hierarchy without implementations.
struct AppHostElement;
// Both element and property are declared ahead because the collection interfaces below return them
// before their full declarations.
struct AppHostProperty;

// Only the first two slots after IUnknown's are used. Slots after the last declared method need no
// declaration, since leaving them out does not shift the ones before them.
struct AppHostPropertyCollection : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Count(DWORD* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, AppHostProperty** property) = 0;
};

struct AppHostChildElementCollection : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Count(DWORD* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, AppHostElement** element) = 0;
};

// Unlike the child collection above, this one also declares the editing methods, because AddItem,
// RemoveItem and ClearItems call them in this order of slots.
struct AppHostElementCollection : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Count(DWORD* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, AppHostElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddElement(AppHostElement* element, int position) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteElement(VARIANT index) = 0;
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateNewElement(BSTR name, AppHostElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Schema(IUnknown** schema) = 0;
};

// Each method here fills a slot, even those this code never calls, such as GetMetadata,
// SetMetadata and get_Schema. Removing or reordering one would send GetElementByName and
// GetPropertyByName calls to the wrong method.
struct AppHostElement : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Collection(AppHostElementCollection** collection) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Properties(AppHostPropertyCollection** properties) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ChildElements(AppHostChildElementCollection** children) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMetadata(BSTR type, VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMetadata(BSTR type, VARIANT value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Schema(IUnknown** schema) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetElementByName(BSTR name, AppHostElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyByName(BSTR name, AppHostProperty** property) = 0;
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Methods(IUnknown** methods) = 0;
};

// get_StringValue follows Clear and precedes get_Exception. PropertyText calls it first, so its
// position must stay fixed.
struct AppHostProperty : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Value(VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Value(VARIANT value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_StringValue(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Exception(IUnknown** exception) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMetadata(BSTR type, VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMetadata(BSTR type, VARIANT value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Schema(IUnknown** schema) = 0;
};

struct AppHostWritableAdminManager : IUnknown {
  // The admin manager's methods, then the writable one's.
  virtual HRESULT STDMETHODCALLTYPE GetAdminSection(BSTR section, BSTR path, AppHostElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMetadata(BSTR type, VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMetadata(BSTR type, VARIANT value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ConfigManager(IUnknown** manager) = 0;
  // CommitChanges opens the writable part, so the three admin methods above it must keep their
  // count and order.
  virtual HRESULT STDMETHODCALLTYPE CommitChanges() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CommitPath(BSTR* path) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_CommitPath(BSTR path) = 0;
};

namespace {

using win32::Bstr;
using win32::ComPtr;
using win32::Variant;

// The class id and interface id that OpenIisConfigSystem passes to CoCreateInstance.
constexpr CLSID kWritableAdminManager = {
    0x2B72133B, 0x3F5B, 0x4602, {0x89, 0x52, 0x80, 0x35, 0x46, 0xCE, 0x33, 0x44}};
constexpr IID kIidWritableAdminManager = {
    0xFA7660F6, 0x7B3F, 0x4237, {0xA8, 0xBF, 0xED, 0x0A, 0xD0, 0xDC, 0xBB, 0xD9}};

// Builds an integer VARIANT to pass by value as a collection position. For example, Index(3) gives
// vt VT_I4 with lVal 3. It holds no string, so the caller has nothing to free.
VARIANT Index(size_t i) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = static_cast<LONG>(i);
  return v;
}

// Prefers the property's own string form. Otherwise it reads the raw value and converts it to a
// string. It gives nullopt only when both reads fail or the conversion fails.
std::optional<std::string> PropertyText(AppHostProperty* property) {
  Bstr text;
  if (SUCCEEDED(property->get_StringValue(text.Put()))) return text.Ansi();
  Variant value;
  if (FAILED(property->get_Value(&value))) return std::nullopt;
  // Booleans are written as the words "true"/"false" here rather than converted, and TypedValue
  // accepts those words back.
  if (value.get().vt == VT_BOOL) return std::string(value.get().boolVal ? "true" : "false");
  Variant converted;
  if (FAILED(::VariantChangeType(&converted, &value, 0, VT_BSTR))) return std::nullopt;
  // A converted value with a null string reads as empty text.
  return win32::Narrow(converted.get().bstrVal ? converted.get().bstrVal : L"");
}

// The text as the property's own type when it converts, for a typed put.
bool TypedValue(AppHostProperty* property, const std::string& text, Variant& out) {
  Variant have;
  if (FAILED(property->get_Value(&have))) return false;
  VARTYPE type = have.get().vt;
  if (type == VT_BOOL) {
    // The word forms are matched without regard to case. For example, "TRUE", "1" and "-1" set the
    // flag, and "False" and "0" clear it. Any other text, such as "yes", makes this return false.
    bool flag = EqualsNoCase(text, "true") || text == "1" || text == "-1";
    if (!flag && !EqualsNoCase(text, "false") && text != "0") return false;
    out.get().vt = VT_BOOL;
    out.get().boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return true;
  }
  // String and empty-typed properties get no typed form, so SetProperty puts them as plain text.
  if (type == VT_BSTR || type == VT_EMPTY) return false;
  Variant source;
  source.get().vt = VT_BSTR;
  source.get().bstrVal = Bstr(text).Release();
  // Converts the text to the property's type. For example, "80" against an integer property yields
  // the number 80. Text that does not parse returns false.
  return SUCCEEDED(::VariantChangeType(&out, &source, 0, type));
}

// Fails only when the property is missing or both the typed put and the text put are refused.
bool SetProperty(AppHostElement* element, const std::string& name, const std::string& text) {
  ComPtr<AppHostProperty> property;
  if (FAILED(element->GetPropertyByName(Bstr(name).get(), property.Put())) || !property) return false;
  Variant typed;
  if (TypedValue(property.get(), text, typed) && SUCCEEDED(property->put_Value(typed.get()))) return true;
  // Enumerations, flags and time spans take their text form.
  Variant plain;
  plain.get().vt = VT_BSTR;
  plain.get().bstrVal = Bstr(text).Release();
  return SUCCEEDED(property->put_Value(plain.get()));
}

// Holds one reference to a raw element and releases it on destruction. Copying is deleted so that
// reference is released exactly once. Every pointer handed to the constructor comes straight from
// an out-parameter.
class ComElement : public IisConfigElement {
 public:
  explicit ComElement(AppHostElement* element) : element_(element) {}
  ~ComElement() override { element_->Release(); }
  ComElement(const ComElement&) = delete;
  ComElement& operator=(const ComElement&) = delete;

  std::string Name() override {
    Bstr name;
    return SUCCEEDED(element_->get_Name(name.Put())) ? name.Ansi() : std::string();
  }

  std::optional<std::string> Attribute(const std::string& name) override {
    ComPtr<AppHostProperty> property;
    if (FAILED(element_->GetPropertyByName(Bstr(name).get(), property.Put())) || !property) return std::nullopt;
    return PropertyText(property.get());
  }

  bool SetAttribute(const std::string& name, const std::string& value) override {
    return SetProperty(element_, name, value);
  }

  IisAttributes Attributes() override {
    IisAttributes attributes;
    ComPtr<AppHostPropertyCollection> properties;
    DWORD count = 0;
    if (FAILED(element_->get_Properties(properties.Put())) || !properties || FAILED(properties->get_Count(&count)))
      return attributes;
    for (DWORD i = 0; i < count; ++i) {
      ComPtr<AppHostProperty> property;
      Bstr name;
      if (FAILED(properties->get_Item(Index(i), property.Put())) || !property ||
          FAILED(property->get_Name(name.Put())))
        continue;
      // A property whose value cannot be read still appears in the list, with empty text.
      attributes.emplace_back(name.Ansi(), PropertyText(property.get()).value_or(""));
    }
    return attributes;
  }

  IisElementPtr Child(const std::string& name) override {
    AppHostElement* child = nullptr;
    if (FAILED(element_->GetElementByName(Bstr(name).get(), &child)) || !child) return nullptr;
    return std::make_unique<ComElement>(child);
  }

  std::vector<std::string> ChildNames() override {
    std::vector<std::string> names;
    ComPtr<AppHostChildElementCollection> children;
    DWORD count = 0;
    if (FAILED(element_->get_ChildElements(children.Put())) || !children || FAILED(children->get_Count(&count)))
      return names;
    for (DWORD i = 0; i < count; ++i) {
      AppHostElement* child = nullptr;
      if (FAILED(children->get_Item(Index(i), &child)) || !child) continue;
      // The temporary wrapper releases the child as soon as its name has been read.
      names.push_back(ComElement(child).Name());
    }
    return names;
  }

  // Returns nullopt when the element is not a collection or cannot be counted, and an empty vector
  // for an empty collection. Items that cannot be fetched are skipped, so positions in the result
  // match the collection's only when none were skipped.
  std::optional<std::vector<IisElementPtr>> Items() override {
    ComPtr<AppHostElementCollection> collection;
    DWORD count = 0;
    if (!Collection(collection) || FAILED(collection->get_Count(&count))) return std::nullopt;
    std::vector<IisElementPtr> items;
    for (DWORD i = 0; i < count; ++i) {
      AppHostElement* item = nullptr;
      if (SUCCEEDED(collection->get_Item(Index(i), &item)) && item) items.push_back(std::make_unique<ComElement>(item));
    }
    return items;
  }

  // All attributes are set on the new element before it is added. If any attribute is refused, the
  // collection is left unchanged.
  IisElementPtr AddItem(const std::string& elementName, const IisAttributes& attributes) override {
    ComPtr<AppHostElementCollection> collection;
    AppHostElement* item = nullptr;
    if (!Collection(collection) || FAILED(collection->CreateNewElement(Bstr(elementName).get(), &item)) || !item)
      return nullptr;
    // Wrapping the element right away means each early return below releases it. On success, the
    // returned wrapper still refers to the element now in the collection.
    auto added = std::make_unique<ComElement>(item);
    for (const auto& [name, value] : attributes)
      if (!SetProperty(item, name, value)) return nullptr;
    if (FAILED(collection->AddElement(item, -1))) return nullptr;
    return added;
  }

  // The index is a position in the collection, counted as in Items.
  bool RemoveItem(size_t index) override {
    ComPtr<AppHostElementCollection> collection;
    return Collection(collection) && SUCCEEDED(collection->DeleteElement(Index(index)));
  }

  bool ClearItems() override {
    ComPtr<AppHostElementCollection> collection;
    return Collection(collection) && SUCCEEDED(collection->Clear());
  }

 private:
  // Fails for an element that has no collection of items, so every item method reports failure
  // there.
  bool Collection(ComPtr<AppHostElementCollection>& collection) {
    return SUCCEEDED(element_->get_Collection(collection.Put())) && collection;
  }

  AppHostElement* element_;
};

// Hands out sections of the configuration as ComElements. Edits made through them stay pending in
// the manager until Commit is called.
class ComConfigSystem : public IisConfigSystem {
 public:
  explicit ComConfigSystem(ComPtr<AppHostWritableAdminManager> manager) : manager_(std::move(manager)) {}

  IisElementPtr Section(const std::string& section, const std::string& path) override {
    AppHostElement* element = nullptr;
    // The path is the configuration path. Per the header, a site's path is the host's path
    // followed by the site's name and folder.
    if (FAILED(manager_->GetAdminSection(Bstr(section).get(), Bstr(path).get(), &element)) || !element)
      return nullptr;
    return std::make_unique<ComElement>(element);
  }

  bool Commit() override { return SUCCEEDED(manager_->CommitChanges()); }

 private:
  ComPtr<AppHostWritableAdminManager> manager_;
};

}  // namespace

// Returns nullptr when the manager cannot be created in process or its commit path is refused.
// Otherwise the returned system owns the manager.
std::unique_ptr<IisConfigSystem> OpenIisConfigSystem() {
  ComPtr<AppHostWritableAdminManager> manager;
  // PutVoid supplies the void** that CoCreateInstance fills with the requested interface.
  if (FAILED(::CoCreateInstance(kWritableAdminManager, nullptr, CLSCTX_INPROC_SERVER, kIidWritableAdminManager,
                                manager.PutVoid())))
    return nullptr;
  // Changes below a site go into the server's file as location entries.
  if (FAILED(manager->put_CommitPath(Bstr("MACHINE/WEBROOT/APPHOST").get()))) return nullptr;
  return std::make_unique<ComConfigSystem>(std::move(manager));
}

}  // namespace qm
