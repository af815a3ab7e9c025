// Owners of the automation value types: a BSTR freed once and a VARIANT cleared
// once, with the conversions from and to ANSI text at their edge.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

#include "win32/text.h"

namespace qm::win32 {

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::string_view ansi) : b_(::SysAllocString(Widen(ansi).c_str())) {}
  explicit Bstr(const wchar_t* text) : b_(::SysAllocString(text)) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { ::SysFreeString(b_); }
  BSTR get() const { return b_; }
  BSTR* Put() {
    ::SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  // Hands the string to a VARIANT or a callee that frees it.
  BSTR Release() {
    BSTR b = b_;
    b_ = nullptr;
    return b;
  }
  std::string Ansi() const { return b_ ? Narrow(std::wstring_view(b_, ::SysStringLen(b_))) : std::string(); }

 private:
  BSTR b_ = nullptr;
};

class Variant {
 public:
  Variant() { ::VariantInit(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { ::VariantClear(&v_); }
  VARIANT* operator&() { return &v_; }
  VARIANT& get() { return v_; }
  const VARIANT& get() const { return v_; }
  void Clear() { ::VariantClear(&v_); }

 private:
  VARIANT v_;
};

}  // namespace qm::win32
