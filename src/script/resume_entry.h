// The resume entry: a value under the RunOnce key (or the Run key) that starts
// the setup again after a restart. "Reboot and Resume" and "Reboot and Login"
// write it; every start of the engine removes it, so that a resumed setup does
// not resume twice. Both name it by the one rule here: a value the engine never
// wrote is never taken for it.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// The two keys the entry may be under (below HKEY_CURRENT_USER or
// HKEY_LOCAL_MACHINE): RunOnce for the next logon, Run for every logon.
inline constexpr std::string_view kResumeOnceKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline constexpr std::string_view kResumeEveryLogonKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// The entry's value name: the eight characters after the product code's opening
// brace; empty when the product code has none to give (then there is no entry).
std::string ResumeValueName(std::string_view productCode);

}  // namespace qm
