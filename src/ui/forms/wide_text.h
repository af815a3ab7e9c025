// Text that a design stores as UTF-16 or UTF-8 must end up as 8-bit ANSI, the
// engine's text everywhere. The conversion is a process-wide hook: the Windows
// build converts through the system ANSI code page, the portable default maps
// Latin-1 one to one and everything else to '?'.
#pragma once

#include <string>
#include <string_view>

namespace qm::forms {

using WideToAnsi = std::string (*)(std::u16string_view wide);

// Installs the conversion used by every design read from now on; nullptr
// restores the build's default.
void set_wide_to_ansi(WideToAnsi convert);

// Converts through the installed hook.
std::string wide_to_ansi(std::u16string_view wide);

// The portable conversion: code points up to 255 become that byte, any other
// code point (a surrogate pair counts as one) becomes '?'.
std::string latin1_from_wide(std::u16string_view wide);

// Decodes UTF-8 to UTF-16. Malformed sequences (overlong forms, surrogates,
// truncated or stray bytes) become U+FFFD each, so hostile input never stops
// the decoder.
std::u16string utf16_from_utf8(std::string_view utf8);

#ifdef _WIN32
// The Windows conversion: WideCharToMultiByte with the ANSI code page.
std::string system_ansi_from_wide(std::u16string_view wide);
#endif

}  // namespace qm::forms
