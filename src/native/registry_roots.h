// How the native engine names registry roots: by a script's root index ("0" to
// "3"), by name in texts ("HKEY_LOCAL_MACHINE"), and by the signed value of the
// root's handle in the logs ("-2147483646").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "native/native_machine.h"

namespace qm::native {

// "0" classes root, "1" current user, "2" local machine, "3" users; nothing else.
std::optional<RegRoot> RootFromIndex(std::string_view index);
std::string RootName(RegRoot root);
std::string RootNumberText(RegRoot root);
std::optional<RegRoot> RootFromNumberText(std::string_view text);

// The registry view of a bitness mode: the 64-bit view for "x64" and "ia64".
RegView ViewOf(std::string_view bitnessMode);

}  // namespace qm::native
