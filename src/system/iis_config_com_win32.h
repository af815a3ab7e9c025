// The IIS 7 configuration system through its administration COM objects (the
// writable admin manager), for the administration libraries. Changes are kept
// until Commit and written to the server's own configuration file.
#pragma once

#include <memory>

#include "system/iis_config.h"

namespace qm {

// The configuration system of this computer; null when the server's
// administration objects are not installed.
std::unique_ptr<IisConfigSystem> OpenIisConfigSystem();

}  // namespace qm
