// The product's registrations: its entry in the system's list of installed
// programs (two keys under the uninstall key) and the registration of its
// installer cache folder, written after an install and deleted after a removal.
//
// Keys are named after TITLE and PRODUCTCODE. A name that is empty or holds a
// backslash would name the uninstall key itself, the registration's parent or a
// key of another product: such a registration is skipped (with a trace line),
// never written or deleted.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

inline constexpr const char* kUninstallKeyBase = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The registry as the registrations need it: the process's own view, one of two
// roots. Writes create the key; failures answer false.
class EntryRegistry {
 public:
  enum class Root { LocalMachine, CurrentUser };
  virtual ~EntryRegistry() = default;
  virtual bool WriteString(Root root, const std::string& key, const std::string& name, const std::string& value) = 0;
  virtual bool WriteDword(Root root, const std::string& key, const std::string& name, uint32_t value) = 0;
  // Deletes the key with everything below it; a missing key is no failure.
  virtual void DeleteKeyTree(Root root, const std::string& key) = 0;
  // Deletes the key only when it holds neither values nor sub-keys.
  virtual void DeleteKeyIfEmpty(Root root, const std::string& key) = 0;
};

// Whether a TITLE or PRODUCTCODE can name a key of its own below the uninstall
// or registration key.
bool IsProductKeyName(const std::string& name);

// A version text's leading number and the rest after its first ".": "5.2.1" is
// 5 and "2.1", "7" is 7 and "", "" is 0. A part that is not a number reads as 0
// (and is traced).
struct VersionPartResult {
  uint32_t number = 0;
  std::string rest;
};
VersionPartResult VersionPart(const std::string& text);

struct ProductEntry {
  std::string title;         // TITLE
  std::string productCode;   // PRODUCTCODE
  std::string cacheFolder;   // the installer cache folder, with a trailing backslash
  std::string programName;   // the setup program's file name
  std::string baseName;      // its name without extension
  std::string publisher, contact, helpLink, updateLink, comments, version;
  std::string installLocation;  // TARGETDIR, path-expanded
};

// The uninstall entry (and, on Windows 2000 and later, the entry named by the
// product code) and the cache registration, under root. Throws ScriptError when
// a value cannot be written.
void RegisterProduct(EntryRegistry& registry, EntryRegistry::Root root, const ProductEntry& entry,
                     bool windows2000OrLater);

// Deletes the uninstall entry under both roots, the entry named by the product
// code when the native engine installed the product (Windows Installer owns it
// otherwise), then the cache registration under both roots, and the keys above
// it that the last registration leaves empty.
void UnregisterProduct(EntryRegistry& registry, const std::string& title, const std::string& productCode,
                       bool nativeInstall);

}  // namespace qm
