// The hidden main window: created when the dialogs are initialised, never
// shown, destroyed when they are released. It owns what no single page owns:
// the notification-area icon and its balloons, the component tree's pop-up
// menu, the taskbar button's overlay and paused state, the queue of shortcuts
// whose pin option is stamped, and the watchdog timers through which the GUI
// thread supervises worker threads. It is also where worker threads run code
// on the GUI thread: a synchronous call is a message sent to this window.
//
// Everything here runs on the GUI thread, except the free functions marked
// "any thread", which carry their work over to it.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/components/component_view.h"
#include "ui/mainwindow/pin_option_queue.h"
#include "ui/mainwindow/taskbar.h"
#include "ui/messages/message_box_style.h"
#include "ui/progress/taskbar_progress.h"
#include "ui/workers/watchdog.h"

namespace qm::ui {

// What the main window needs of the dialog system.
class MainWindowOwner {
 public:
  virtual ~MainWindowOwner() = default;
  // A click on the notification icon brings the wizard back.
  virtual void RestoreWizard() = 0;
  // The page last put on screen; the taskbar calls act on its button.
  virtual HWND PageWindow() const = 0;
};

class TImageListPool {
 public:
  explicit TImageListPool(MainWindowOwner& owner);
  ~TImageListPool();
  TImageListPool(const TImageListPool&) = delete;
  TImageListPool& operator=(const TImageListPool&) = delete;

  HWND Window() const { return window_; }

  // --- Watchdogs --------------------------------------------------------------
  // Starts the watchdog unless it runs already: arming a running watchdog again
  // must not restart its countdown, or a wait loop that arms it on every turn
  // would keep it from ever expiring. giveUp runs when it expires for good.
  void Arm(Watchdog watchdog, std::function<void()> giveUp);
  void Disarm(Watchdog watchdog);
  bool Armed(Watchdog watchdog) const { return watchdogs_[static_cast<int>(watchdog)].armed; }
  bool AnyArmed() const;
  // Runs the watchdog timers that are due (the silent wait runs no other
  // messages).
  void RunDueWatchdogs();
  // 5000 ms unless a test shortens it.
  static void SetWatchdogInterval(unsigned ms);

  // --- Notification icon ------------------------------------------------------
  bool ShowTrayIcon(const std::string& hint);
  void HideTrayIcon();
  bool TrayIconVisible() const { return trayVisible_; }
  // A balloon at the icon (shown first when hidden); the taskbar button shows
  // the paused state until the balloon's time is up.
  bool ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon, int seconds);

  // --- Taskbar button ---------------------------------------------------------
  Taskbar& TaskbarList() { return taskbar_; }
  // The overlay icon with TITLE as its description, or none.
  HRESULT SetTaskbarOverlay(bool on);
  bool TaskbarOverlay() const { return overlay_; }
  // The paused (or error) state around a modal box, and back.
  HRESULT SetTaskbarPaused(bool on, bool error);
  // A page's new button has neither overlay nor state: they are applied again
  // shortly after a page is shown, and retried until the taskbar takes them.
  void StartTaskbarTimer();

  // --- Pin option queue -------------------------------------------------------
  // Starts the queue's timer (on Windows 7 and older its first tick stops it
  // for good).
  void StartPinTimer();
  bool PinTimerRunning() const { return pinTimer_; }

  // --- Component menu ---------------------------------------------------------
  std::optional<ComponentMenuChoice> PopupComponentMenu(HWND owner, int x, int y);

 private:
  struct WatchdogState {
    bool armed = false;
    std::function<void()> giveUp;
  };

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT message, WPARAM wp, LPARAM lp);
  void CreateMenu();
  void WatchdogExpired(int index);
  void BalloonTimer();
  void TaskbarTimer();
  void PinTimer();
  bool NotifyIcon(DWORD action, const std::string* hint);

  MainWindowOwner& owner_;
  HWND window_ = nullptr;
  std::array<WatchdogState, kWatchdogCount> watchdogs_{};
  Taskbar taskbar_;
  TaskbarPause pause_;
  bool overlay_ = false;
  HICON overlayIcon_ = nullptr;
  HICON trayIcon_ = nullptr;
  bool trayVisible_ = false;
  std::string trayHint_;
  bool pinTimer_ = false;
  bool pinStopped_ = false;
  HMENU popup_ = nullptr;
  std::array<HBITMAP, 2> menuImages_{};
};

// The main window of this process; none before the dialogs are initialised and
// after they are released.
TImageListPool* MainWindow();

// The process's pin-option queue.
PinOptionQueue& PinOptions();

// --- For worker threads (any thread) -------------------------------------------

// Runs call on the GUI thread and returns when it has run; on the GUI thread
// itself it runs at once. False when it could not run: there is no main
// window (any more). The GUI thread runs it inside whatever message loop it is
// in, so a thread that calls this must not hold the variable store's lock.
bool CallOnGuiThread(const std::function<void()>& call);
// Posts an empty message to the GUI thread, so that a wait blocked on the
// next message looks at its worker again.
void WakeGuiThread();
bool OnGuiThread();

// The taskbar's paused (or error) state around a box, from any thread.
void SetTaskbarPaused(bool on, bool error);

// The taskbar's paused (or error) state for as long as a box is open.
class PausedTaskbar {
 public:
  explicit PausedTaskbar(bool error = false) { SetTaskbarPaused(true, error); }
  ~PausedTaskbar() { SetTaskbarPaused(false, false); }
  PausedTaskbar(const PausedTaskbar&) = delete;
  PausedTaskbar& operator=(const PausedTaskbar&) = delete;
};
// Queues a shortcut for the pin option (folder + "\" + name + ".lnk").
void QueuePinOption(const std::string& folder, const std::string& name);

}  // namespace qm::ui
