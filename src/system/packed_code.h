// The packed form of a GUID that Windows Installer uses for the keys below
// "Installer\Products": the braces and dashes dropped, the first three groups written
// backwards and each pair of characters of the last two swapped.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// 32 hexadecimal characters, or empty when the text is not a GUID in braces.
std::string PackedProductCode(std::string_view guid);

}  // namespace qm
