// The state of a service, as "Check Service" and the scheduled-task commands
// read it.
#pragma once

#include <string>

namespace qm {

// The service's current state (SERVICE_STOPPED ... SERVICE_PAUSED, 1 to 7), or
// 0 when the service manager of the computer ("" for this one), the service or
// its status cannot be reached.
unsigned long QueryServiceState(const std::string& computer, const std::string& service);

}  // namespace qm
