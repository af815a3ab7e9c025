/*
 * Drives the taskbar button through one lazily created ITaskbarList3. Every setter first calls
 * Available, which creates and initialises the object on demand, so callers need no set-up step.
 * Apply combines the setters for one progress refresh.
 */
#include "ui/mainwindow/taskbar.h"

#include "win32/text.h"

namespace qm::ui {

namespace {

bool VersionAtLeast(DWORD major, DWORD minor) {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (!::GetVersionExA(&version)) return false;
  return version.dwMajorVersion > major || (version.dwMajorVersion == major && version.dwMinorVersion >= minor);
}

}  // namespace

bool TaskbarSupported() {
  // The version check runs once per process, because a function-local static is initialised only
  // on the first call.
  static const bool supported = VersionAtLeast(6, 1);
  return supported;
}

bool Taskbar::Available() {
  if (list_) return true;
  if (!TaskbarSupported()) return false;
  if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, list_.PutVoid())))
    return false;
  if (SUCCEEDED(list_->HrInit())) return true;
  // Dropping an object whose HrInit failed makes the next call try to create it again.
  list_.Reset();
  return false;
}

HRESULT Taskbar::SetState(HWND window, TaskbarState state) {
  if (!window || !Available()) return E_NOINTERFACE;
  return list_->SetProgressState(window, static_cast<TBPFLAG>(state));
}

HRESULT Taskbar::SetValue(HWND window, std::uint64_t completed, std::uint64_t total) {
  if (!window || !Available()) return E_NOINTERFACE;
  return list_->SetProgressValue(window, completed, total);
}

HRESULT Taskbar::SetOverlay(HWND window, HICON icon, const std::string& description) {
  if (!window || !Available()) return E_NOINTERFACE;
  std::wstring wide = win32::Widen(description);
  return list_->SetOverlayIcon(window, icon, icon ? wide.c_str() : nullptr);
}

HRESULT Taskbar::Apply(HWND window, const TaskbarProgress& progress) {
  // Example: a paused refresh with a value sets Normal, then the value, then Paused; an
  // indeterminate refresh stops after setting the marquee state.
  HRESULT result = SetState(window, progress.state == TaskbarState::Indeterminate ? progress.state : TaskbarState::Normal);
  if (FAILED(result) || progress.state == TaskbarState::Indeterminate) return result;
  if (progress.hasValue) result = SetValue(window, progress.completed, progress.total);
  // An error or paused mode colours the bar after its value is set.
  if (SUCCEEDED(result) && progress.state != TaskbarState::Normal) result = SetState(window, progress.state);
  return result;
}

}  // namespace qm::ui
