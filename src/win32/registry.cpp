/*
 * Wraps registry calls with an explicit view flag so a 32-bit process on 64-bit Windows can reach
 * either view. Value and name functions each open a RegKey for one call and close it on return.
 * Reads give nothing on any error, while writes and deletes return the Win32 error. DeleteKeyTree
 * recurses through SubKeyNames before deleting a key, and DeleteKey uses RegDeleteKeyExA when
 * advapi32 exports it.
 */
#include "win32/registry.h"

#include "win32/fs_redirection.h"

namespace qm::win32 {

namespace {

using DeleteKeyEx = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);

// Looked up once; null where advapi32 lacks the function.
DeleteKeyEx DeleteKeyExFunction() {
  static const DeleteKeyEx fn = reinterpret_cast<DeleteKeyEx>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA")));
  return fn;
}

std::vector<std::string> Names(HKEY root, const std::string& key, REGSAM view, bool subKeys) {
  std::vector<std::string> names;
  RegKey k;
  if (OpenKey(root, key, KEY_READ | view, k) != ERROR_SUCCESS) return names;
  // Enumeration stops at the first non-success, normally ERROR_NO_MORE_ITEMS after the last index.
  for (DWORD i = 0;; ++i) {
    char name[16384];
    // Reset on each pass, because the call overwrites it with the length of the name found, which
    // the emplace below uses.
    DWORD size = sizeof name;
    LONG r = subKeys ? ::RegEnumKeyExA(k.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr)
                     : ::RegEnumValueA(k.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (r != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

}  // namespace

REGSAM RegistryView(bool bits64) {
  if (!IsWow64Process()) return 0;
  return bits64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

LONG OpenKey(HKEY root, const std::string& key, REGSAM access, RegKey& out) {
  return out.Open(root, key.c_str(), access);
}

LONG CreateKey(HKEY root, const std::string& key, REGSAM access, RegKey& out) {
  return out.Create(root, key.c_str(), access);
}

bool KeyExists(HKEY root, const std::string& key, REGSAM view) {
  RegKey k;
  return OpenKey(root, key, KEY_READ | view, k) == ERROR_SUCCESS;
}

std::optional<RegistryValue> ReadValue(HKEY root, const std::string& key, const std::string& name, REGSAM view) {
  RegKey k;
  if (OpenKey(root, key, KEY_QUERY_VALUE | view, k) != ERROR_SUCCESS) return std::nullopt;
  RegistryValue value;
  DWORD size = 0;
  // A first call with no buffer gives the type and the size needed.
  if (::RegQueryValueExA(k.get(), name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
    return std::nullopt;
  // A value may grow between the two calls: ask again until it fits.
  for (int tries = 0; tries < 4; ++tries) {
    value.data.resize(size);
    DWORD got = size;
    LONG r = ::RegQueryValueExA(k.get(), name.c_str(), nullptr, &value.type,
                                reinterpret_cast<BYTE*>(value.data.data()), &got);
    if (r == ERROR_SUCCESS) {
      // The size reported may be smaller than the buffer, so the data is cut to it.
      value.data.resize(got);
      return value;
    }
    if (r != ERROR_MORE_DATA) return std::nullopt;
    // On ERROR_MORE_DATA, got holds the size now needed; after four misses the read gives nothing.
    size = got;
  }
  return std::nullopt;
}

LONG WriteValue(HKEY root, const std::string& key, const std::string& name, DWORD type, const std::string& data,
                REGSAM view) {
  RegKey k;
  // The key is created when missing, so writing a value also makes its key path.
  LONG r = CreateKey(root, key, KEY_SET_VALUE | view, k);
  if (r != ERROR_SUCCESS) return r;
  return ::RegSetValueExA(k.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
}

LONG DeleteValue(HKEY root, const std::string& key, const std::string& name, REGSAM view) {
  RegKey k;
  LONG r = OpenKey(root, key, KEY_SET_VALUE | view, k);
  if (r != ERROR_SUCCESS) return r;
  return ::RegDeleteValueA(k.get(), name.c_str());
}

// A key named by nothing would be the root itself.
bool NamesNoKey(const std::string& key) { return key.find_first_not_of('\\') == std::string::npos; }

LONG DeleteKey(HKEY root, const std::string& key, REGSAM view) {
  // Example: an empty name, or one made only of backslashes, is refused.
  if (NamesNoKey(key)) return ERROR_INVALID_PARAMETER;
  if (DeleteKeyEx fn = DeleteKeyExFunction()) return fn(root, key.c_str(), view, 0);
  // Without it there is only the process's own view to delete from.
  return ::RegDeleteKeyA(root, key.c_str());
}

LONG DeleteKeyTree(HKEY root, const std::string& key, REGSAM view) {
  if (NamesNoKey(key)) return ERROR_INVALID_PARAMETER;
  for (const std::string& sub : SubKeyNames(root, key, view)) {
    LONG r = DeleteKeyTree(root, key + "\\" + sub, view);
    // A subkey already gone counts as deleted; any other failure stops the tree before the parent
    // is tried.
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
  }
  return DeleteKey(root, key, view);
}

std::vector<std::string> SubKeyNames(HKEY root, const std::string& key, REGSAM view) {
  return Names(root, key, view, true);
}

std::vector<std::string> ValueNames(HKEY root, const std::string& key, REGSAM view) {
  return Names(root, key, view, false);
}

}  // namespace qm::win32
