// One run of the builder: setup source in, setup program + resource archive +
// archive library (and the project's optional files) out.
#pragma once

#include <string>
#include <vector>

#include "builder/build_progress.h"
#include "builder/code_signing.h"
#include "builder/compiler_variables.h"
#include "builder/diagnostics.h"

namespace qm::builder {

// Where the standard wizard pages lie when neither an installed tool chain nor a
// --dialogs option says otherwise: the builder's own source tree, fixed when the
// builder is compiled.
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
  std::vector<Define> defines;   // -D: compiler variables that override the source's
  // Off only to build a script the engine will reject, for testing the engine's own check.
  bool checkScript = true;
  bool warningsAsErrors = false;  // --werror
  SigningOptions signing;         // --sign: the setup program is signed before anything is moved into place
  ProgressFn progress;            // told about the long steps, when set
};

// The compiled script of the source file, as the engine reads it.
std::string CompileSourceFile(const std::string& source);

// Builds as options say. Throws a SourceError for mistakes in the source (each at
// its line: what the parser, the code page and the engine's own check of the
// script find, at most kMaxReportedErrors of them) and a BuildError for anything
// else; nothing in the output folder changes then. Returns warnings, in the order
// of their lines: things the build allows but that the setup will do wrong (a
// dialog without a design, a variable read but never set, a branch that holds only
// disabled commands, a catalog file that is not shipped). With warningsAsErrors
// they are thrown as a SourceError instead. summary, when given, receives what
// was built.
std::vector<Diagnostic> Build(const BuildOptions& options, BuildSummary* summary = nullptr);

}  // namespace qm::builder
