// The global assembly cache through the framework's own cache library (Fusion.dll)
// of a framework folder.
#pragma once

#include <windows.h>
#include <fusion.h>

#include <memory>
#include <string>

#include "system/assembly_cache.h"
#include "win32/handles.h"

namespace qm {

class FusionAssemblyCache : public AssemblyCache {
 public:
  // Loads Fusion.dll from the framework folder (with a trailing backslash); without
  // the library or its CreateAssemblyCache the cache is absent and every call fails.
  explicit FusionAssemblyCache(const std::string& frameworkFolder);
  ~FusionAssemblyCache() override;
  FusionAssemblyCache(const FusionAssemblyCache&) = delete;
  FusionAssemblyCache& operator=(const FusionAssemblyCache&) = delete;

  bool Present() const { return static_cast<bool>(cache_); }
  bool Install(const std::string& path, const std::string& identifier, bool force) override;
  bool Remove(const std::string& name, const std::string& identifier, bool withoutReference) override;
  // The removal without a reference, with the cache's own answer of what happened
  // (IASSEMBLYCACHE_UNINSTALL_DISPOSITION_...); E_FAIL when the cache is absent.
  HRESULT Uninstall(const std::string& name, ULONG& disposition);

 private:
  win32::Library fusion_;
  win32::ComPtr<IAssemblyCache> cache_;
};

// The cache of the newest framework present (the native engine's "Install
// Assembly" and its undo use it).
std::unique_ptr<AssemblyCache> OpenSystemAssemblyCache();

// The reference's scheme as a GUID.
extern const GUID kOpaqueStringReferenceScheme;

}  // namespace qm
