// Conversions between the ANSI code page and UTF-16 at the edges of Win32 W calls.
#pragma once

#include <string>
#include <string_view>

namespace qm::win32 {

std::wstring Widen(std::string_view ansi);
// Characters the code page cannot hold become "?" (no best-fit substitutes).
std::string Narrow(std::wstring_view wide);
// The message text of a Win32 error code.
std::string ErrorText(unsigned long code);
// The system's message for a code as it stands; empty when it has none.
std::string SystemText(unsigned long code);
// A freshly generated GUID in registry form ("{...}", upper case); empty when
// none can be made.
std::string NewGuid();

}  // namespace qm::win32
