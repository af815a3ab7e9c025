// Finding the wizard's windows from outside its process. The engine marks them
// with window properties: a dialog host carries "Quillmere.Dialog" (its dialog
// identifier, such as "welcome.dfm"), every control "Quillmere.Name" (its
// design Name). A property's value is read as a global atom holding the text,
// or else as the address of a NUL-terminated ANSI string in the window's
// process; both work across processes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qm::uidriver {

// The text a window property names, or empty when the window has none.
std::string PropertyText(HWND window, const char* property);

// Visible top-level dialog hosts whose identifier is name (ignoring case); an
// empty name matches every dialog host.
std::vector<HWND> FindDialogs(const std::string& name);

// The control inside dialog whose design Name is name (ignoring case), or null.
HWND FindControl(HWND dialog, const std::string& name);

// The design Names of the controls inside dialog, for messages.
std::vector<std::string> ControlNames(HWND dialog);

// The class of a window: its registered name, or for a control built on a
// system class under another name, the system class it is built on.
std::string WindowClass(HWND window);

// Visible top-level windows of a class ("#32770" message boxes, "#32768" menus)
// belonging to the process, or to any process when pid is 0.
std::vector<HWND> FindTopLevel(const char* class_name, DWORD pid);

DWORD ProcessOf(HWND window);

// Whether the window and every ancestor up to its top-level window are enabled:
// a control in a disabled panel, or in a dialog disabled by a modal message
// box, takes no input.
bool AcceptsInput(HWND window);

}  // namespace qm::uidriver
