// Where the .NET Framework keeps its tools and its assembly cache library: the
// three framework versions the setup knows, newest first, the folder of a tool of a
// version below the Windows folder, and the framework folder chosen by the policy
// keys a version leaves in the registry.
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace qm {

inline constexpr std::string_view kFramework4 = "v4.0.30319";
inline constexpr std::string_view kFramework2 = "v2.0.50727";
inline constexpr std::string_view kFramework11 = "v1.1.4322";
inline constexpr std::array<std::string_view, 3> kFrameworkVersions{kFramework4, kFramework2, kFramework11};

// Windows folder (with its trailing backslash) + "Microsoft.NET\Framework\" +
// version + "\" + tool.
std::string FrameworkToolPath(std::string_view windowsFolder, std::string_view version, std::string_view tool);

// Which framework a look-up may take: 0 only 1.1, 1 only 2.0, 2 only 4.0, 3 the
// newest present.
enum class FrameworkChoice { V11 = 0, V2 = 1, V4 = 2, Newest = 3 };

// The registry facts the choice reads, all below HKEY_LOCAL_MACHINE.
class FrameworkRegistry {
 public:
  virtual ~FrameworkRegistry() = default;
  // "InstallRoot" of "SOFTWARE\Microsoft\.NETFramework"; empty when missing.
  virtual std::string InstallRoot() = 0;
  // Whether "SOFTWARE\Microsoft\.NETFramework\Policy\" + policy opens ("v4.0", ...).
  virtual bool PolicyKeyExists(std::string_view policy) = 0;
};

// The framework folder of a choice (install root + version + "\"), or empty when
// no allowed version is present or the install root is unknown. The install root
// and each choice's answer are looked up once and kept; the interpreter and the
// native engine's thread may both ask.
class FrameworkLocator {
 public:
  explicit FrameworkLocator(FrameworkRegistry& registry) : registry_(registry) {}
  std::string Folder(FrameworkChoice choice);

 private:
  FrameworkRegistry& registry_;
  std::mutex lock_;
  bool rootRead_ = false;
  std::string root_;
  std::map<FrameworkChoice, std::string> folders_;
};

}  // namespace qm
