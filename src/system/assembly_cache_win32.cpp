/*
 * Reaches the global assembly cache through Fusion.dll's IAssemblyCache. The constructor loads the
 * library from a framework folder and creates the interface once. Install, Remove and Uninstall
 * each check for that interface first and fail without it. Install and Remove wrap the caller's
 * identifier in an opaque-string install reference, which Remove leaves out when withoutReference
 * is set and Uninstall never passes. The destructor releases the interface before the library
 * goes.
 */
#include "system/assembly_cache_win32.h"

#include "system/dotnet_framework_win32.h"
#include "win32/text.h"

namespace qm {

// {2ec93463-b0c3-45e1-8364-327e96aea856}, written out as kInstallReferenceScheme.
const GUID kOpaqueStringReferenceScheme = {
    0x2ec93463, 0xb0c3, 0x45e1, {0x83, 0x64, 0x32, 0x7e, 0x96, 0xae, 0xa8, 0x56}};

namespace {

using CreateCache = HRESULT(WINAPI*)(IAssemblyCache**, DWORD);

// A reference naming the product; the texts live as long as the reference.
class InstallReference {
 public:
  explicit InstallReference(const std::string& identifier)
      : identifier_(win32::Widen(identifier)), description_(win32::Widen(kInstallReferenceDescription)) {
    reference_.cbSize = sizeof reference_;
    reference_.dwFlags = 0;
    reference_.guidScheme = kOpaqueStringReferenceScheme;
    // These point into the object's own strings, so the reference is used only while its
    // InstallReference lives, a local in Install and Remove.
    reference_.szIdentifier = identifier_.c_str();
    reference_.szNonCannonicalData = description_.c_str();
  }
  const FUSION_INSTALL_REFERENCE* get() const { return &reference_; }

 private:
  std::wstring identifier_, description_;
  FUSION_INSTALL_REFERENCE reference_ = {};
};

}  // namespace

FusionAssemblyCache::FusionAssemblyCache(const std::string& frameworkFolder) {
  if (frameworkFolder.empty()) return;
  // The folder must end with a backslash; an empty folder loads nothing and leaves the cache
  // absent.
  std::string path = frameworkFolder + "Fusion.dll";
  // A missing or damaged file must not stop the setup with a system error box.
  UINT previous = ::SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
  // LOAD_WITH_ALTERED_SEARCH_PATH makes the loader look for Fusion.dll's own dependencies in its
  // folder first.
  fusion_ = win32::Library(::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  ::SetErrorMode(previous);
  auto create = fusion_.Function<CreateCache>("CreateAssemblyCache");
  // A failed creation resets cache_, so Present() reports false and every later call fails.
  if (!create || FAILED(create(cache_.Put(), 0))) cache_.Reset();
}

FusionAssemblyCache::~FusionAssemblyCache() {
  // The interface goes before the library that implements it.
  cache_.Reset();
}

bool FusionAssemblyCache::Install(const std::string& path, const std::string& identifier, bool force) {
  if (!cache_) return false;
  InstallReference reference(identifier);
  DWORD flags = force ? IASSEMBLYCACHE_INSTALL_FLAG_FORCE_REFRESH : IASSEMBLYCACHE_INSTALL_FLAG_REFRESH;
  return SUCCEEDED(cache_->InstallAssembly(flags, win32::Widen(path).c_str(), reference.get()));
}

bool FusionAssemblyCache::Remove(const std::string& name, const std::string& identifier, bool withoutReference) {
  if (!cache_) return false;
  InstallReference reference(identifier);
  ULONG disposition = 0;
  return SUCCEEDED(cache_->UninstallAssembly(0, win32::Widen(name).c_str(),
                                             withoutReference ? nullptr : reference.get(), &disposition));
}

HRESULT FusionAssemblyCache::Uninstall(const std::string& name, ULONG& disposition) {
  disposition = 0;
  if (!cache_) return E_FAIL;
  return cache_->UninstallAssembly(0, win32::Widen(name).c_str(), nullptr, &disposition);
}

std::unique_ptr<AssemblyCache> OpenSystemAssemblyCache() {
  // No framework found gives an empty folder and so an absent cache, whose calls return false.
  return std::make_unique<FusionAssemblyCache>(SystemFrameworkLocator().Folder(FrameworkChoice::Newest));
}

}  // namespace qm
