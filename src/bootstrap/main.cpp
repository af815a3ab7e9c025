// setup.exe: the engine stub. Everything happens in RunSetup on this (the GUI) thread.
#include <windows.h>

#include "bootstrap/startup.h"
#include "win32/library_search.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Before anything loads a library by name.
  qm::win32::LoadLibrariesFromSystemFolderOnly();
  int code = 11;
  try {
    code = qm::RunSetup();
  } catch (...) {
    // Nothing may escape to the C runtime: it would end the process without a code.
  }
  ::ExitProcess(static_cast<UINT>(code));
}
