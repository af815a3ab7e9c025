/*
 * Wraps COM objects reached through IDispatch so callers can get properties, put properties and
 * call methods by name. Win32Automation::Create turns a ProgID into a CLSID and creates the
 * object. Each DispatchObject call looks up the name's DISPID and then calls Invoke. ToVariant and
 * FromVariant convert values in both directions, recursing into arrays. Any IDispatch that comes
 * back is wrapped in a new DispatchObject, so a result object can be called in turn. An object
 * passed as an argument converts only if it is a DispatchObject made here.
 */
#include "system/iis_automation_win32.h"

#include <windows.h>
#include <oaidl.h>
#include <objbase.h>
#include <oleauto.h>

#include <vector>

#include "win32/com_values.h"
#include "win32/handles.h"

namespace qm {

namespace {

using win32::Bstr;
using win32::ComPtr;
using win32::Variant;

void ToVariant(const AutomationValue& value, VARIANT* out);
AutomationValue FromVariant(const VARIANT& value);

// Holds one reference on the IDispatch for its whole life: the constructor adds it and the
// destructor releases it. Copying is deleted so the same reference cannot be released twice.
class DispatchObject : public AutomationObject {
 public:
  explicit DispatchObject(IDispatch* dispatch) : dispatch_(dispatch) { dispatch_->AddRef(); }
  ~DispatchObject() override { dispatch_->Release(); }
  DispatchObject(const DispatchObject&) = delete;
  DispatchObject& operator=(const DispatchObject&) = delete;

  // Returns the raw pointer without adding a reference; ToVariant adds its own before storing it
  // in a VARIANT.
  IDispatch* get() const { return dispatch_; }

  std::optional<AutomationValue> Property(const std::string& name) override {
    return Invoke(name, DISPATCH_PROPERTYGET, {});
  }
  bool SetProperty(const std::string& name, const AutomationValue& value) override {
    return Invoke(name, DISPATCH_PROPERTYPUT, {value}).has_value();
  }
  std::optional<AutomationValue> Call(const std::string& method, const std::vector<AutomationValue>& args) override {
    return Invoke(method, DISPATCH_METHOD, args);
  }
  std::optional<std::vector<AutomationRef>> Items() override;

 private:
  // The name is resolved to a DISPID on every call, with nothing cached. A name the object does
  // not know gives nothing before any argument is converted.
  std::optional<AutomationValue> Invoke(const std::string& name, WORD kind, const std::vector<AutomationValue>& args) {
    std::wstring wide = win32::Widen(name);
    LPOLESTR names[] = {wide.data()};
    DISPID id = 0;
    if (FAILED(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return std::nullopt;
    return InvokeId(id, kind, args);
  }

  // DISPPARAMS takes arguments last to first, so args {a, b} are stored in values as {b, a}.
  std::optional<AutomationValue> InvokeId(DISPID id, WORD kind, const std::vector<AutomationValue>& args) {
    // Arguments go in reverse order.
    std::vector<VARIANT> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) ToVariant(args[args.size() - 1 - i], &values[i]);
    // IDispatch expects the value of a property put as the named argument DISPID_PROPERTYPUT, so
    // only puts set the named-argument fields.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {values.data(), nullptr, static_cast<UINT>(values.size()), 0};
    if (kind == DISPATCH_PROPERTYPUT) {
      params.rgdispidNamedArgs = &named;
      params.cNamedArgs = 1;
    }
    Variant result;
    HRESULT hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, &result, nullptr, nullptr);
    // The argument VARIANTs own the BSTRs, arrays and references that ToVariant made. They are
    // cleared whether or not Invoke succeeded.
    for (VARIANT& v : values) ::VariantClear(&v);
    if (FAILED(hr)) return std::nullopt;
    // A call that succeeds without a result still gives a value (the empty one), which is what
    // SetProperty counts as success.
    return FromVariant(result.get());
  }

  IDispatch* dispatch_;
};

// Asks for DISPID_NEWENUM as either a method or a property get. It then takes IEnumVARIANT from
// whatever IUnknown or IDispatch that call returns.
std::optional<std::vector<AutomationRef>> DispatchObject::Items() {
  Variant enumerator;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  if (FAILED(dispatch_->Invoke(DISPID_NEWENUM, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                               &none, &enumerator, nullptr, nullptr)))
    return std::nullopt;
  const VARIANT& v = enumerator.get();
  IUnknown* unknown = v.vt == VT_UNKNOWN ? v.punkVal : v.vt == VT_DISPATCH ? v.pdispVal : nullptr;
  if (!unknown) return std::nullopt;
  ComPtr<IEnumVARIANT> items;
  if (FAILED(unknown->QueryInterface(IID_IEnumVARIANT, items.PutVoid()))) return std::nullopt;
  std::vector<AutomationRef> objects;
  for (;;) {
    Variant item;
    ULONG fetched = 0;
    // Items are fetched one at a time. S_FALSE, a failure or zero fetched ends the walk, and the
    // items read up to that point are still returned.
    if (items->Next(1, &item, &fetched) != S_OK || fetched != 1) break;
    AutomationValue value = FromVariant(item.get());
    // Items that are not objects, such as text or numbers, are skipped.
    if (const AutomationRef* object = value.Object()) objects.push_back(*object);
  }
  return objects;
}

// The output starts as VT_EMPTY. A monostate, a non-DispatchObject object, or an array whose
// SAFEARRAY cannot be created is therefore passed as empty.
void ToVariant(const AutomationValue& value, VARIANT* out) {
  ::VariantInit(out);
  if (const std::string* text = value.Text()) {
    out->vt = VT_BSTR;
    out->bstrVal = Bstr(*text).Release();
  } else if (const int32_t* number = std::get_if<int32_t>(&value.value)) {
    out->vt = VT_I4;
    out->lVal = *number;
  } else if (const bool* flag = std::get_if<bool>(&value.value)) {
    out->vt = VT_BOOL;
    out->boolVal = *flag ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (const AutomationRef* object = value.Object()) {
    // Only objects backed by this file's DispatchObject can be handed back to COM.
    auto* dispatch = dynamic_cast<DispatchObject*>(object->get());
    if (!dispatch) return;
    out->vt = VT_DISPATCH;
    out->pdispVal = dispatch->get();
    out->pdispVal->AddRef();
  } else if (const std::vector<AutomationValue>* array = value.Array()) {
    // The bound is the element count with a lower bound of 0, so element i goes to index i.
    SAFEARRAYBOUND bound = {static_cast<ULONG>(array->size()), 0};
    SAFEARRAY* safe = ::SafeArrayCreate(VT_VARIANT, 1, &bound);
    if (!safe) return;
    for (LONG i = 0; i < static_cast<LONG>(array->size()); ++i) {
      Variant element;
      // Elements convert recursively, so a nested array becomes a VARIANT holding its own
      // SAFEARRAY.
      ToVariant((*array)[i], &element);
      ::SafeArrayPutElement(safe, &i, &element);  // copies the element
    }
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = safe;
  }
}

// Reads the first dimension from its lower to its upper bound. A null array or an unreadable bound
// leaves high at -1, so the loop never runs and the result is an empty list. Elements that cannot
// be fetched are dropped, and later ones move down.
AutomationValue FromArray(SAFEARRAY* safe) {
  std::vector<AutomationValue> items;
  LONG low = 0, high = -1;
  if (!safe || FAILED(::SafeArrayGetLBound(safe, 1, &low)) || FAILED(::SafeArrayGetUBound(safe, 1, &high)))
    return items;
  for (LONG i = low; i <= high; ++i) {
    Variant element;
    if (SUCCEEDED(::SafeArrayGetElement(safe, &i, &element))) items.push_back(FromVariant(element.get()));
  }
  return items;
}

// Types with a direct match map straight across. Any other type is coerced first to a 32-bit
// integer and then to text; if both fail the value is empty. For example, a VT_UI2 holding 7
// becomes int32 7.
AutomationValue FromVariant(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return {};
    case VT_BSTR:
      // The length comes from SysStringLen, so embedded null characters are kept. A null BSTR
      // gives empty text.
      return value.bstrVal ? win32::Narrow(std::wstring_view(value.bstrVal, ::SysStringLen(value.bstrVal)))
                           : std::string();
    case VT_BOOL:
      // Any non-zero VARIANT_BOOL counts as true.
      return value.boolVal != VARIANT_FALSE;
    case VT_DISPATCH:
      if (!value.pdispVal) return {};
      // The wrapper adds its own reference, so the VARIANT it came from can still be cleared by
      // its owner.
      return AutomationRef(std::make_shared<DispatchObject>(value.pdispVal));
    case VT_ARRAY | VT_VARIANT:
      return FromArray(value.parray);
    case VT_BYREF | VT_ARRAY | VT_VARIANT:
      return FromArray(value.pparray ? *value.pparray : nullptr);
  }
  Variant converted;
  // The const_cast is needed because VariantChangeType takes its source as a non-const pointer.
  if (SUCCEEDED(::VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, VT_I4))) return int32_t{converted.get().lVal};
  // The destination is cleared so the second coercion starts from an empty VARIANT.
  converted.Clear();
  // The text result goes back through FromVariant so the VT_BSTR case narrows it.
  if (SUCCEEDED(::VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, VT_BSTR))) return FromVariant(converted.get());
  return {};
}

}  // namespace

// Accepts an in-process or a local server. An unknown ProgID or a failed creation gives null. The
// wrapper takes its own reference to the new object.
AutomationRef Win32Automation::Create(const std::string& progId) {
  CLSID clsid;
  if (FAILED(::CLSIDFromProgID(win32::Widen(progId).c_str(), &clsid))) return nullptr;
  ComPtr<IDispatch> dispatch;
  if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                dispatch.PutVoid())))
    return nullptr;
  return std::make_shared<DispatchObject>(dispatch.get());
}

}  // namespace qm
