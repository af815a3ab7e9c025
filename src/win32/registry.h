// Registry access by root handle and view: keys opened or created, values read,
// written and deleted, keys deleted one by one or with everything below them.
//
// view is the access flag of the view to use: KEY_WOW64_64KEY, KEY_WOW64_32KEY,
// or 0 (the process's own view). A 32-bit process reaches a key of the 64-bit
// view for deletion only through RegDeleteKeyExA, which older systems lack: it
// is looked up at run time.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "win32/handles.h"

namespace qm::win32 {

struct RegistryValue {
  DWORD type = REG_NONE;
  std::string data;  // the bytes as stored
};

// The view flag for 64-bit or 32-bit access; 0 outside WOW64.
REGSAM RegistryView(bool bits64);

LONG OpenKey(HKEY root, const std::string& key, REGSAM access, RegKey& out);
// Creates the key and its missing parents.
LONG CreateKey(HKEY root, const std::string& key, REGSAM access, RegKey& out);
bool KeyExists(HKEY root, const std::string& key, REGSAM view);
std::optional<RegistryValue> ReadValue(HKEY root, const std::string& key, const std::string& name, REGSAM view);
LONG WriteValue(HKEY root, const std::string& key, const std::string& name, DWORD type, const std::string& data,
                REGSAM view);
LONG DeleteValue(HKEY root, const std::string& key, const std::string& name, REGSAM view);
// Deletes a key without sub-keys.
LONG DeleteKey(HKEY root, const std::string& key, REGSAM view);
// Deletes a key and everything below it.
LONG DeleteKeyTree(HKEY root, const std::string& key, REGSAM view);
std::vector<std::string> SubKeyNames(HKEY root, const std::string& key, REGSAM view);
std::vector<std::string> ValueNames(HKEY root, const std::string& key, REGSAM view);

}  // namespace qm::win32
