// The configuration file written beside the setup's assembly-removal tool: it names
// the runtime whose assembly cache the tool works on, in the form .NET programs
// state the runtime they need.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// A configuration element with a startup element that requires the runtime version
// (safe mode, image and runtime version the same); 4.0 also takes the legacy
// activation policy.
std::string RemovalToolConfig(std::string_view runtime);

// The runtime version a configuration requires ("v4.0.30319"), or empty.
std::string RequiredRuntime(std::string_view config);

}  // namespace qm
