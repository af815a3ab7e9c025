// The global assembly cache as the native engine's "Install Assembly" and its undo
// use it: assemblies installed and removed under a reference that names the product,
// so that another product's use of the same assembly keeps it in the cache.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// The reference's scheme (an opaque string: the product code) and its description.
inline constexpr std::string_view kInstallReferenceScheme = "{2ec93463-b0c3-45e1-8364-327e96aea856}";
inline constexpr std::string_view kInstallReferenceDescription = "Quillmere";

class AssemblyCache {
 public:
  virtual ~AssemblyCache() = default;
  // Installs the assembly file under a reference with the identifier; force replaces
  // an installed assembly of the same identity, otherwise only a damaged or missing
  // one is. True on success.
  virtual bool Install(const std::string& path, const std::string& identifier, bool force) = 0;
  // Removes the identifier's reference to the assembly (given by its name), or the
  // assembly itself when withoutReference is set. True on success.
  virtual bool Remove(const std::string& name, const std::string& identifier, bool withoutReference) = 0;
};

}  // namespace qm
