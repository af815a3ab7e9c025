// Letter case of 8-bit ANSI text by the rules of a code page, as the string
// commands apply it ("Convert Case", the case-insensitive searches of "Parse String"
// and "Replace String"). Unlike the ASCII folding used for names, these change
// accented letters too, and never change a text's length.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// By the system's ANSI code page (in the Windows build, the system's own tables;
// elsewhere code page 1252, the engine's default).
std::string ToUpperAnsi(std::string_view text);
std::string ToLowerAnsi(std::string_view text);

// By code page 1252, from a fixed table.
std::string Cp1252Upper(std::string_view text);
std::string Cp1252Lower(std::string_view text);

}  // namespace qm
