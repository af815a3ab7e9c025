// Where libraries are loaded from. A setup runs from download folders, often
// elevated, where a file named like a system library could lie beside it: every
// system library must come from the system folder. The setup's own archive library
// (zyr.lib) is the one library taken from its own folder, by its full path.
#pragma once

#include <windows.h>

namespace qm::win32 {

// From here on, a library loaded by name alone (by the engine, a system library it
// calls, or the delay-load helper) is searched for in the system folder only.
// Called first thing in the program.
void LoadLibrariesFromSystemFolderOnly();

// Loads a system library (a bare file name) from the system folder; nullptr when it
// is not there.
HMODULE LoadSystemLibrary(const char* name);

}  // namespace qm::win32
