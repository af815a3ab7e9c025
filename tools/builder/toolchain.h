// The tool chain quillbuild builds with: the engine stub, the archive library and
// the standard wizard pages. An installed quillbuild finds them relative to its
// own file (PREFIX/bin/quillbuild, PREFIX/share/quillmere/...), so that a vendor's
// build command names nothing but the source and the output folder. A quillbuild
// run from a build tree takes the pages of its source tree and the files of the
// Windows build beside it, when there are any.
#pragma once

#include <filesystem>
#include <string>

namespace qm::builder {

// The builder's version, also the version of the engine it ships with.
extern const char* const kVersion;

struct Toolchain {
  std::filesystem::path stub;     // empty: none found
  std::filesystem::path zyr;      // empty: none found
  std::filesystem::path dialogs;  // the standard wizard pages
  bool installed = false;         // found in an installed layout
};

// The running program's own file: /proc/self/exe, or argv0 as given when that
// cannot be read.
std::filesystem::path ProgramFile(const char* argv0);

// The tool chain that belongs with the program at that path: the installed layout
// around it when there is one, otherwise the build tree's.
Toolchain FindToolchain(const std::filesystem::path& program);

// What --version prints: the version, then what the stub, the archive library and
// the standard pages are (path, size, link time, SHA-1), or why one is missing or
// unusable.
std::string VersionText(const Toolchain& toolchain);

}  // namespace qm::builder
