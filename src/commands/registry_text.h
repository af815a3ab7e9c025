// Registry values as the registry commands show them: text for the types a script
// can use, and sentinel texts for everything else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/registry_platform.h"

namespace qm {

// The registry's value types that have a text form.
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;

// The sentinels "Check Registry" gives instead of a value.
inline constexpr std::string_view kNoKey = "NO$KEY";
inline constexpr std::string_view kNoValue = "NO$VALUE";
inline constexpr std::string_view kUnknownType = "UNKNOWN$TYPE";
inline constexpr std::string_view kReadError = "READ$ERROR";

// A value as text: strings as stored (environment references not expanded), a
// DWORD in unsigned decimal, binary data as two upper-case hexadecimal digits per
// byte, a multi-string's strings joined by "$NEWLINE$"; a sentinel for a missing key
// or value, a type without a text form (REG_QWORD, REG_NONE, ...) or a failed read.
std::string RegistryValueText(const RegistryValue& value);

// The bytes as pairs of upper-case hexadecimal digits.
std::string HexText(std::string_view data);

// Whether text is one of the sentinels.
bool IsRegistrySentinel(std::string_view text);

// The root of a registry code 0-4; a run-time error (ScriptError) for any other code.
RegistryRoot RegistryRootOfCode(int64_t code);

// A key path as the registry takes it: without backslashes at either end.
std::string RegistryKeyPath(std::string_view path);

}  // namespace qm
