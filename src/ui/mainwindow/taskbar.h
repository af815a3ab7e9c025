// The taskbar button of a wizard page (Windows 7 and later): its progress
// state and value and its overlay icon, through the shell's taskbar list
// object. The object is created on first use on the GUI thread; without it
// (older systems, or an error) every call does nothing and says so.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <cstdint>
#include <string>

#include "ui/progress/taskbar_progress.h"
#include "win32/handles.h"

namespace qm::ui {

class Taskbar {
 public:
  // Creates the object when it does not exist yet; false when it cannot.
  bool Available();

  // Each answers the object's result, or E_NOINTERFACE without the object or
  // without a window.
  HRESULT SetState(HWND window, TaskbarState state);
  HRESULT SetValue(HWND window, std::uint64_t completed, std::uint64_t total);
  HRESULT SetOverlay(HWND window, HICON icon, const std::string& description);
  // The state and, unless it is a marquee, the value of a progress refresh.
  HRESULT Apply(HWND window, const TaskbarProgress& progress);

 private:
  win32::ComPtr<ITaskbarList3> list_;
};

// Windows 7 (6.1) or later: the taskbar has progress and overlays.
bool TaskbarSupported();

}  // namespace qm::ui
