/*
 * Implements the hidden main window. The constructor registers a class whose procedure is
 * DefWindowProcA and creates a zero-size popup window. It then stores `this` in GWLP_USERDATA and
 * swaps in Procedure, which hands the app messages and the timers to Handle. The file-scope
 * `window`, `guiThread` and `instance` are set at the end of the constructor and cleared at the
 * start of the destructor. Other threads reach the GUI thread through them: CallOnGuiThread sends
 * kCallMessage carrying a pointer to a std::function on the sender's stack. The watchdog, balloon,
 * taskbar and pin timers all share this one window and are told apart only by timer id.
 */
#include "ui/mainwindow/main_window.h"

#include <shellapi.h>

#include <atomic>
#include <cstring>

#include "script/variables.h"
#include "texts/bootstrap_texts.h"
#include "ui/mainwindow/shortcut_pin_option.h"
#include "win32/files.h"

namespace qm::ui {

namespace {

constexpr const char* kClassName = "QuillmereImageListPool";
constexpr const char* kCaption = "ImageListPool";
// Tag passed to SetVariable when a watchdog moves KUVO_LastActiveTick forward.
constexpr std::string_view kTag = "ShowDesign";

// Messages of the window.
constexpr UINT kCallMessage = WM_APP + 1;   // lParam: the call to run
constexpr UINT kPinMessage = WM_APP + 2;    // start the pin-option timer
constexpr UINT kTrayMessage = WM_APP + 3;   // the notification icon's mouse messages

// Timers of the window.
constexpr UINT_PTR kFirstWatchdogTimer = 100;  // one per watchdog, in the Watchdog order
constexpr UINT_PTR kBalloonTimer = 20;         // Win7Timer: the end of a balloon
constexpr UINT_PTR kTaskbarTimer = 21;         // TimerWin7: the taskbar again after a page was shown
constexpr UINT_PTR kPinTimer = 22;             // Marechal: the pin-option queue
constexpr UINT kTaskbarDelayMs = 314;
constexpr UINT kPinIntervalMs = 100;
constexpr UINT kTrayIconId = 1;

// Menu items of the component menu (their bootstrap texts).
constexpr UINT kInstallOnly = 1, kInstallWithSubComponents = 2, kUnavailable = 3;
constexpr int kInstallOnlyText = 113, kInstallAllText = 114, kUnavailableText = 115;

// Atomic because CallOnGuiThread, WakeGuiThread, OnGuiThread and QueuePinOption read these from
// worker threads; `instance` is only read on the GUI thread.
std::atomic<HWND> window{nullptr};
std::atomic<DWORD> guiThread{0};
TImageListPool* instance = nullptr;
// Read at each SetTimer, so a new interval only affects watchdogs armed or re-armed afterwards.
std::atomic<unsigned> watchdogInterval{kWatchdogIntervalMs};

PinOptionQueue pinOptions;

// Runs once per process through the static initialiser; a class that already exists counts as
// registered.
void RegisterClassOnce() {
  static bool registered = [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ::DefWindowProcA;  // replaced per window at creation
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = kClassName;
    return ::RegisterClassExA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  (void)registered;
}

// A 13 x 13 check box picture for the menu, checked or not.
HBITMAP CheckPicture(bool checked) {
  // The caller owns the returned bitmap; the old object is selected back before DeleteDC so that
  // the bitmap outlives the DC.
  constexpr int kSize = 13;
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kSize, kSize);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  RECT box = {0, 0, kSize, kSize};
  ::FillRect(dc, &box, ::GetSysColorBrush(COLOR_MENU));
  ::DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0));
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  return bitmap;
}

// Truncates to size - 1 characters and always terminates, so size must be at least 1; a
// 200-character text in a 128-byte field keeps 127 characters plus the NUL.
void CopyText(char* target, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(target, text.data(), n);
  target[n] = '\0';
}

DWORD BalloonFlags(BalloonIcon icon) {
  switch (icon) {
    case BalloonIcon::Information: return NIIF_INFO;
    case BalloonIcon::Warning: return NIIF_WARNING;
    case BalloonIcon::Error: return NIIF_ERROR;
    case BalloonIcon::None: break;
  }
  // BalloonIcon::None, and any value not listed, gives no balloon icon.
  return NIIF_NONE;
}

}  // namespace

TImageListPool::TImageListPool(MainWindowOwner& owner) : owner_(owner) {
  RegisterClassOnce();
  window_ = ::CreateWindowExA(0, kClassName, kCaption, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              ::GetModuleHandleA(nullptr), nullptr);
  // USERDATA is set before the procedure is swapped in, so the first message that reaches
  // Procedure finds its object; messages during creation went to DefWindowProcA.
  if (window_) {
    ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure));
  }
  trayIcon_ = ::LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  overlayIcon_ = static_cast<HICON>(
      ::LoadImageA(nullptr, reinterpret_cast<LPCSTR>(IDI_INFORMATION), IMAGE_ICON, 16, 16, LR_SHARED));
  CreateMenu();
  // Published last, so other threads see the window only once every member is ready.
  instance = this;
  guiThread = ::GetCurrentThreadId();
  window = window_;
}

// `instance` and `window` are cleared first, so CallOnGuiThread from another thread returns false
// instead of sending to a dying window; USERDATA is zeroed before DestroyWindow, so the
// destruction messages fall through to DefWindowProcA.
TImageListPool::~TImageListPool() {
  if (instance == this) instance = nullptr;
  window = nullptr;
  if (trayVisible_) NotifyIcon(NIM_DELETE, nullptr);
  if (popup_) ::DestroyMenu(popup_);
  for (HBITMAP image : menuImages_)
    if (image) ::DeleteObject(image);
  if (window_) {
    ::SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
}

// --- Window procedure ---------------------------------------------------------------

LRESULT CALLBACK TImageListPool::Procedure(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<TImageListPool*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Also rejects a window whose USERDATA belongs to another object.
  if (!self || self->window_ != hwnd) return ::DefWindowProcA(hwnd, message, wp, lp);
  try {
    return self->Handle(message, wp, lp);
  } catch (...) {
    // Calls and timers run from here; nothing may leave a window procedure.
    return 0;
  }
}

LRESULT TImageListPool::Handle(UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case kCallMessage:
      (*reinterpret_cast<const std::function<void()>*>(lp))();
      return 1;
    case kPinMessage:
      StartPinTimer();
      return 0;
    case kTrayMessage:
      // For the callback message, lParam carries the mouse message itself.
      if (lp == WM_LBUTTONUP || lp == WM_LBUTTONDBLCLK) owner_.RestoreWizard();
      return 0;
    case WM_TIMER:
      if (wp >= kFirstWatchdogTimer && wp < kFirstWatchdogTimer + kWatchdogCount) {
        WatchdogExpired(static_cast<int>(wp - kFirstWatchdogTimer));
      } else if (wp == kBalloonTimer) {
        BalloonTimer();
      } else if (wp == kTaskbarTimer) {
        TaskbarTimer();
      } else if (wp == kPinTimer) {
        PinTimer();
      }
      return 0;
  }
  // Every message not handled above, and every unknown timer id that falls through, goes to the
  // default procedure.
  return ::DefWindowProcA(window_, message, wp, lp);
}

// --- Watchdogs ----------------------------------------------------------------------

void TImageListPool::SetWatchdogInterval(unsigned ms) { watchdogInterval = ms; }

// If SetTimer fails, armed stays false, so a later Arm tries again; giveUp is replaced in that
// case.
void TImageListPool::Arm(Watchdog watchdog, std::function<void()> giveUp) {
  int index = static_cast<int>(watchdog);
  WatchdogState& state = watchdogs_[index];
  if (state.armed) return;
  state.giveUp = std::move(giveUp);
  state.armed = ::SetTimer(window_, kFirstWatchdogTimer + index, watchdogInterval, nullptr) != 0;
}

// Harmless on a watchdog that is not armed; its giveUp is dropped without running.
void TImageListPool::Disarm(Watchdog watchdog) {
  int index = static_cast<int>(watchdog);
  ::KillTimer(window_, kFirstWatchdogTimer + index);
  watchdogs_[index].armed = false;
  watchdogs_[index].giveUp = nullptr;
}

bool TImageListPool::AnyArmed() const {
  for (const WatchdogState& state : watchdogs_)
    if (state.armed) return true;
  return false;
}

// Dispatches every due WM_TIMER of this window, so balloon, taskbar and pin ticks run here as well
// as the watchdogs.
void TImageListPool::RunDueWatchdogs() {
  MSG msg;
  while (::PeekMessageA(&msg, window_, WM_TIMER, WM_TIMER, PM_REMOVE)) ::DispatchMessageA(&msg);
}

void TImageListPool::WatchdogExpired(int index) {
  WatchdogState& state = watchdogs_[index];
  ::KillTimer(window_, kFirstWatchdogTimer + index);
  if (!state.armed) return;
  state.armed = false;
  TVariableManager& vars = Variables();
  std::string delegateTick = vars.Get("KUVO_LastDelegateTick");
  if (Judge(static_cast<Watchdog>(index), vars.Get("KUVO_LastActiveTick"), delegateTick) == WatchdogVerdict::Rearm) {
    // The worker reported since the baseline: one more interval from here.
    vars.SetVariable("KUVO_LastActiveTick", delegateTick, kTag);
    state.armed = ::SetTimer(window_, kFirstWatchdogTimer + index, watchdogInterval, nullptr) != 0;
    return;
  }
  // The callback is moved out and the state is cleared before it runs, so a giveUp that arms the
  // same watchdog again keeps its new callback.
  std::function<void()> giveUp = std::move(state.giveUp);
  state.giveUp = nullptr;
  if (giveUp) giveUp();
}

// --- Notification icon --------------------------------------------------------------

bool TImageListPool::NotifyIcon(DWORD action, const std::string* hint) {
  // NIM_DELETE needs only the window and the icon id; the other actions take the hint given, or
  // else the stored trayHint_.
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kTrayIconId;
  if (action != NIM_DELETE) {
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = trayIcon_;
    CopyText(data.szTip, sizeof data.szTip, hint ? *hint : trayHint_);
  }
  return ::Shell_NotifyIconA(action, &data) != FALSE;
}

bool TImageListPool::ShowTrayIcon(const std::string& hint) {
  trayHint_ = hint;
  // NIM_MODIFY when the icon already counts as shown, so repeated calls only update the hint.
  bool shown = NotifyIcon(trayVisible_ ? NIM_MODIFY : NIM_ADD, &hint);
  // Whatever the shell answered, the wizard now counts on the icon: a page
  // minimised from here on hides in it.
  trayVisible_ = true;
  return shown;
}

void TImageListPool::HideTrayIcon() {
  if (!trayVisible_) return;
  NotifyIcon(NIM_DELETE, nullptr);
  trayVisible_ = false;
}

bool TImageListPool::ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon, int seconds) {
  std::string hint = Variables().Get("TITLE");
  // Ensures the icon exists so that the NIM_MODIFY below has a target; TITLE becomes its hint.
  ShowTrayIcon(hint);
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kTrayIconId;
  data.uFlags = NIF_INFO | NIF_TIP;
  CopyText(data.szTip, sizeof data.szTip, hint);
  CopyText(data.szInfo, sizeof data.szInfo, text);
  CopyText(data.szInfoTitle, sizeof data.szInfoTitle, title);
  data.dwInfoFlags = BalloonFlags(icon);
  // For example, seconds = 10 gives a 10000 ms balloon and a 10000 ms kBalloonTimer, after which
  // BalloonTimer lifts the paused state.
  data.uTimeout = static_cast<UINT>(seconds) * 1000;
  bool shown = ::Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
  SetTaskbarPaused(true, false);
  ::SetTimer(window_, kBalloonTimer, data.uTimeout, nullptr);
  return shown;
}

void TImageListPool::BalloonTimer() {
  ::KillTimer(window_, kBalloonTimer);
  SetTaskbarPaused(false, false);
}

// --- Taskbar --------------------------------------------------------------------------

HRESULT TImageListPool::SetTaskbarOverlay(bool on) {
  // Remembered so that TaskbarTimer can apply the overlay again to a new page's button.
  overlay_ = on;
  HWND dialog = owner_.PageWindow();
  if (!on) return taskbar_.SetOverlay(dialog, nullptr, {});
  return taskbar_.SetOverlay(dialog, overlayIcon_, Variables().Get("TITLE"));
}

HRESULT TImageListPool::SetTaskbarPaused(bool on, bool error) {
  TVariableManager& vars = Variables();
  TaskbarState state = on ? pause_.On(vars, error) : pause_.Off(vars);
  return taskbar_.SetState(owner_.PageWindow(), state);
}

void TImageListPool::StartTaskbarTimer() { ::SetTimer(window_, kTaskbarTimer, kTaskbarDelayMs, nullptr); }

// One-shot: it applies the overlay and, while a pause is active, the state taken from
// PROGRESSMODE; an unavailable taskbar or any failed call schedules another try 314 ms later.
void TImageListPool::TaskbarTimer() {
  ::KillTimer(window_, kTaskbarTimer);
  bool failed = !taskbar_.Available();
  HWND dialog = owner_.PageWindow();
  if (!failed && overlay_) failed = FAILED(taskbar_.SetOverlay(dialog, overlayIcon_, Variables().Get("TITLE")));
  if (!failed && pause_.Active())
    failed = FAILED(taskbar_.SetState(dialog, TaskbarStateOfMode(Variables().Get("PROGRESSMODE"))));
  if (failed) StartTaskbarTimer();
}

// --- Pin option queue -------------------------------------------------------------------

void TImageListPool::StartPinTimer() {
  // pinStopped_ is final once a tick ends the queue; pinTimer_ keeps a second timer from starting.
  if (pinStopped_ || pinTimer_) return;
  pinTimer_ = ::SetTimer(window_, kPinTimer, kPinIntervalMs, nullptr) != 0;
}

// The timer is killed and restarted after each tick, so ticks never pile up; missing files are
// checked by existence, and each path found gets kNoPinOnInstall written.
void TImageListPool::PinTimer() {
  ::KillTimer(window_, kPinTimer);
  pinTimer_ = false;
  bool goOn = pinOptions.Tick(
      StartScreenSupported(), [](const std::string& path) { return win32::FileExists(path); },
      [](const std::string& path) { WriteStartPinOption(path, kNoPinOnInstall); });
  if (!goOn) {
    pinStopped_ = true;
    return;
  }
  StartPinTimer();
}

// --- Component menu ---------------------------------------------------------------------

void TImageListPool::CreateMenu() {
  // Without a menu, PopupComponentMenu always answers nullopt.
  popup_ = ::CreatePopupMenu();
  if (!popup_) return;
  menuImages_[0] = CheckPicture(false);
  menuImages_[1] = CheckPicture(true);
  auto add = [&](UINT id, int text, HBITMAP image) {
    std::string caption = BootstrapText(text);
    MENUITEMINFOA item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_STRING | MIIM_BITMAP;
    item.wID = id;
    item.dwTypeData = caption.data();
    item.hbmpItem = image;
    ::InsertMenuItemA(popup_, ::GetMenuItemCount(popup_), TRUE, &item);
  };
  // Both install items show the checked picture and the unavailable item the unchecked one;
  // InsertMenuItemA copies the caption, so the local string may go.
  add(kInstallOnly, kInstallOnlyText, menuImages_[1]);
  add(kInstallWithSubComponents, kInstallAllText, menuImages_[1]);
  ::AppendMenuA(popup_, MF_SEPARATOR, 0, nullptr);
  add(kUnavailable, kUnavailableText, menuImages_[0]);
}

std::optional<ComponentMenuChoice> TImageListPool::PopupComponentMenu(HWND owner, int x, int y) {
  if (!popup_) return std::nullopt;
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND; a dismissed menu gives 0,
  // which maps to nullopt.
  int choice = ::TrackPopupMenu(popup_, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, x, y, 0, owner, nullptr);
  switch (choice) {
    case kInstallOnly: return ComponentMenuChoice::InstallOnly;
    case kInstallWithSubComponents: return ComponentMenuChoice::InstallWithSubComponents;
    case kUnavailable: return ComponentMenuChoice::Unavailable;
  }
  return std::nullopt;
}

// --- Process-wide access ------------------------------------------------------------------

TImageListPool* MainWindow() { return instance; }

PinOptionQueue& PinOptions() { return pinOptions; }

// False before any window exists; the destructor does not reset guiThread, so after release the
// GUI thread still counts as itself.
bool OnGuiThread() { return guiThread != 0 && ::GetCurrentThreadId() == guiThread; }

bool CallOnGuiThread(const std::function<void()>& call) {
  if (OnGuiThread()) {
    call();
    return true;
  }
  HWND target = window;
  if (!target) return false;
  // ran stays false if the window is destroyed before the message is handled, or if call throws
  // and Procedure swallows the exception.
  bool ran = false;
  std::function<void()> marked = [&] {
    call();
    ran = true;
  };
  ::SendMessageA(target, kCallMessage, 0, reinterpret_cast<LPARAM>(&marked));
  return ran;
}

void WakeGuiThread() {
  // WM_NULL does nothing except wake a wait that is blocked on GetMessage.
  if (HWND target = window) ::PostMessageA(target, WM_NULL, 0, 0);
}

void SetTaskbarPaused(bool on, bool error) {
  // Capturing by reference is fine because CallOnGuiThread blocks; with no main window nothing
  // happens.
  CallOnGuiThread([&] {
    if (instance) instance->SetTaskbarPaused(on, error);
  });
}

void QueuePinOption(const std::string& folder, const std::string& name) {
  // Add runs on the caller's thread; another thread only posts kPinMessage, so it does not wait
  // for the GUI thread.
  pinOptions.Add(Variables(), folder, name);
  if (OnGuiThread()) {
    if (instance) instance->StartPinTimer();
  } else if (HWND target = window) {
    ::PostMessageA(target, kPinMessage, 0, 0);
  }
}

}  // namespace qm::ui
