// Reads the compiled script (a line-oriented text of 27 sections, optionally
// followed by the digests of the web media archives) into the run's global lists.
#pragma once

#include <string>
#include <string_view>

#include "script/compiled_script.h"

namespace qm {

// Parses the whole text of a compiled script. Fails with a ScriptError naming the
// section and line when the text ends early or an integer line is malformed. The
// loaded script keeps the text (its lists are views into it): hand it over rather
// than copy it when it is big.
CompiledScript ParseScript(std::string text);
CompiledScript ParseScript(std::string_view text);

// Reads the file at path (a local file name in the ANSI code page) and parses it.
CompiledScript LoadScript(const std::string& path);

}  // namespace qm
