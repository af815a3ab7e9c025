// The setup's own tool for taking assemblies out of a global assembly cache:
//
//   zgacy.exe /u "Name,Version=1.2.0.0" [/u "..."]
//
// The configuration file beside it (its own path + ".config") names the runtime
// whose cache it works on; the tool loads that runtime's cache library and removes
// each assembly named. Exit codes: 0 every assembly named was removed, 1 one was not
// (not in this cache, still in use, or refused), 2 the runtime's cache library is
// not there, 3 the command line or the configuration is not understood.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script/text.h"
#include "system/assembly_cache_win32.h"
#include "system/dotnet_framework_win32.h"
#include "system/removal_tool_config.h"
#include "win32/files.h"

namespace {

constexpr int kRemoved = 0;
constexpr int kNotRemoved = 1;
constexpr int kNoRuntime = 2;
constexpr int kUsage = 3;

std::string OwnPath() {
  std::string path(MAX_PATH, '\0');
  DWORD n = ::GetModuleFileNameA(nullptr, path.data(), MAX_PATH);
  path.resize(n < MAX_PATH ? n : 0);
  return path;
}

// The runtime's folder: below the framework's install root, or below the Windows
// folder when the root is not recorded.
std::string RuntimeFolder(const std::string& runtime) {
  qm::Win32FrameworkRegistry registry;
  std::string root = registry.InstallRoot();
  if (root.empty()) {
    char windows[MAX_PATH] = {};
    UINT n = ::GetWindowsDirectoryA(windows, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    root = qm::WithTrailingBackslash(windows) + "Microsoft.NET\\Framework\\";
  }
  return qm::WithTrailingBackslash(root) + runtime + "\\";
}

bool Removed(HRESULT hr, ULONG disposition) {
  return SUCCEEDED(hr) && (disposition == IASSEMBLYCACHE_UNINSTALL_DISPOSITION_UNINSTALLED ||
                           disposition == IASSEMBLYCACHE_UNINSTALL_DISPOSITION_DELETE_PENDING);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (!qm::EqualsNoCase(argv[i], "/u") || i + 1 >= argc) {
      std::fputs("usage: /u \"Name,Version=...\" ...\n", stderr);
      return kUsage;
    }
    names.push_back(argv[++i]);
  }
  std::optional<std::string> config = qm::win32::ReadWholeFile(OwnPath() + ".config");
  std::string runtime = config ? qm::RequiredRuntime(*config) : std::string();
  if (names.empty() || runtime.empty()) {
    std::fputs("nothing to remove, or no runtime named in the configuration file\n", stderr);
    return kUsage;
  }
  qm::FusionAssemblyCache cache(RuntimeFolder(runtime));
  if (!cache.Present()) {
    std::fprintf(stderr, "the assembly cache of %s is not available\n", runtime.c_str());
    return kNoRuntime;
  }
  int result = kRemoved;
  for (const std::string& name : names) {
    ULONG disposition = 0;
    HRESULT hr = cache.Uninstall(name, disposition);
    bool removed = Removed(hr, disposition);
    std::printf("%s: %s (0x%08lX, %lu)\n", name.c_str(), removed ? "removed" : "not removed",
                static_cast<unsigned long>(hr), disposition);
    if (!removed) result = kNotRemoved;
  }
  return result;
}
