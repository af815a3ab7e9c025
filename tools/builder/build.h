// One run of the builder: setup source in, setup program + resource archive +
// archive library (and the project's optional files) out.
#pragma once

#include <string>

namespace qm::builder {

struct BuildOptions {
  std::string source;        // the setup source file
  std::string outputFolder;  // where the setup is written
  std::string stub;          // the engine's setup program without a script
  std::string zyr;           // the archive library shipped beside it
  std::string base = "setup";
  std::string scriptOnly;    // when set, only the compiled script is written, to this file
};

// The compiled script of the source file, as the engine reads it.
std::string CompileSourceFile(const std::string& source);

// Builds as options say. Throws a SourceError for mistakes in the source and a
// BuildError for anything else; nothing in the output folder changes then.
void Build(const BuildOptions& options);

}  // namespace qm::builder
