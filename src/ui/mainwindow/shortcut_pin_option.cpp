/*
 * Writes properties of the shell's application-model set into a .lnk file through the shell link
 * COM object. Open creates the link object, loads the file through its IPersistFile in the given
 * mode and asks for its IPropertyStore. WriteProperty sets one value, commits the store and saves
 * back to the loaded file. The public writers only build a PROPVARIANT of the right type on the
 * stack, and StartScreenSupported compares the system version with 6.2.
 */
#include "ui/mainwindow/shortcut_pin_option.h"

#include <windows.h>
#include <objbase.h>
#include <propidl.h>
#include <propsys.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "win32/handles.h"
#include "win32/text.h"

namespace qm::ui {

namespace {

// The System.AppUserModel properties: {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, with
// StartPinOption as identifier 12.
constexpr GUID kAppUserModel = {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}};
constexpr DWORD kStartPinOptionId = 12;

// The three interfaces of one loaded shortcut are released together when the struct leaves scope,
// including after a step of Open fails part-way.
struct OpenShortcut {
  win32::ComPtr<IShellLinkA> link;
  win32::ComPtr<IPersistFile> file;
  win32::ComPtr<IPropertyStore> store;
};

bool Open(const std::string& path, DWORD mode, OpenShortcut& shortcut) {
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                shortcut.link.PutVoid())))
    return false;
  if (FAILED(shortcut.link->QueryInterface(IID_IPersistFile, shortcut.file.PutVoid()))) return false;
  std::wstring wide = win32::Widen(path);
  if (FAILED(shortcut.file->Load(wide.c_str(), mode))) return false;
  return SUCCEEDED(shortcut.link->QueryInterface(IID_IPropertyStore, shortcut.store.PutVoid()));
}

// Writes one property and saves the shortcut. The value's memory stays the
// caller's.
bool WriteProperty(const std::string& shortcutPath, DWORD id, const PROPVARIANT& value) {
  OpenShortcut shortcut;
  if (!Open(shortcutPath, STGM_READWRITE, shortcut)) return false;
  if (FAILED(shortcut.store->SetValue(PROPERTYKEY{kAppUserModel, id}, value))) return false;
  if (FAILED(shortcut.store->Commit())) return false;
  // A null name with TRUE saves to the file that was loaded and keeps it as the current file.
  return SUCCEEDED(shortcut.file->Save(nullptr, TRUE));
}

}  // namespace

bool WriteStartPinOption(const std::string& shortcutPath, std::uint32_t option) {
  PROPVARIANT value;
  ::PropVariantInit(&value);
  value.vt = VT_UI4;
  value.ulVal = option;
  return WriteProperty(shortcutPath, kStartPinOptionId, value);
}

bool WriteShortcutFlag(const std::string& shortcutPath, std::uint32_t propertyId, bool flag) {
  PROPVARIANT value;
  ::PropVariantInit(&value);
  value.vt = VT_BOOL;
  value.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
  return WriteProperty(shortcutPath, propertyId, value);
}

bool WriteShortcutText(const std::string& shortcutPath, std::uint32_t propertyId, const std::string& text) {
  std::wstring wide = win32::Widen(text);
  PROPVARIANT value;
  ::PropVariantInit(&value);
  value.vt = VT_LPWSTR;
  // The pointer aims into wide, which lives until WriteProperty returns; the variant is never
  // cleared, so the buffer stays owned by wide.
  value.pwszVal = wide.data();
  return WriteProperty(shortcutPath, propertyId, value);
}

bool StartScreenSupported() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (!::GetVersionExA(&version)) return false;
  return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2);
}

}  // namespace qm::ui
