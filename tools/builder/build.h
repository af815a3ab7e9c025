// One run of the builder: setup source in, setup program + resource archive +
// archive library (and the project's optional files) out.
#pragma once

#include <string>
#include <vector>

#include "builder/diagnostics.h"

namespace qm::builder {

// Where the standard wizard pages lie when no --dialogs option says otherwise:
// the builder's own source tree, fixed when the builder is compiled.
#ifdef QM_STANDARD_DIALOGS_DIR
inline constexpr const char* kDefaultDialogsFolder = QM_STANDARD_DIALOGS_DIR;
#else
inline constexpr const char* kDefaultDialogsFolder = "dialogs/standard";
#endif

struct BuildOptions {
  std::string source;        // the setup source file
  std::string outputFolder;  // where the setup is written
  std::string stub;          // the engine's setup program without a script
  std::string zyr;           // the archive library shipped beside it
  std::string base = "setup";
  std::string scriptOnly;    // when set, only the compiled script is written, to this file
  std::string dialogsFolder = kDefaultDialogsFolder;  // the standard wizard pages
};

// The compiled script of the source file, as the engine reads it.
std::string CompileSourceFile(const std::string& source);

// Builds as options say. Throws a SourceError for mistakes in the source and a
// BuildError for anything else; nothing in the output folder changes then.
// Returns warnings: things the build allows but that will fail when the setup
// runs (a dialog without a design, for example).
std::vector<Diagnostic> Build(const BuildOptions& options);

}  // namespace qm::builder
