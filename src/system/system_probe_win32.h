// The machine facts of the system information commands, asked of Win32; also the
// group-membership test that start-up uses for ALLUSERS.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qm {

class SystemProbe;

// The probe of the Windows build (one for the process; it remembers the results of
// the virtual-machine tests).
SystemProbe& Win32Probe();

// Whether the system is of the NT family.
bool IsNtPlatform();

// Whether a well-known group of the built-in domain (kAdministratorsRid, ...) is
// held: its SID is among the group SIDs of the current thread's token (of the
// process when the thread has none), whatever the group's attributes. On the 95
// family, where there are no accounts, only Administrators is held.
bool IsBuiltinGroupMember(uint32_t rid);

// The administrator test: an NT system and a member of Administrators.
bool PassesAdministratorTest();

// The web server administration supplies the default anonymous user of a host;
// until it does (or when it cannot tell), the setting reads as empty.
void SetIisAnonymousUserSource(std::function<std::string(const std::string& host)> source);

}  // namespace qm
