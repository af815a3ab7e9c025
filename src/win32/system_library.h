// System libraries loaded by their full path in the system folder: a setup runs
// from a downloads folder, where a planted library of the same name must never be
// picked up instead.
#pragma once

#include "win32/handles.h"

namespace qm::win32 {

// Loads name (e.g. "netapi32.dll") from the system folder; an empty Library when
// that fails.
Library LoadSystemLibrary(const char* name);

}  // namespace qm::win32
