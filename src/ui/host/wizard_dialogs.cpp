/*
 * Runs the wizard's pages for a script. It preloads one hidden DialogHost per command key, shows a
 * host modally or modelessly, places it on screen and routes the keys of the page on screen. A
 * single object serves as dialog port, message port, host owner and services, and the module-level
 * instance pointer lets the free functions at the end reach it. The pages' one-second ticks drive
 * the progress refresh and start the installer worker, which RunInstaller waits on while pumping
 * messages. Initialise comes first, and Preload must precede Show for the same key.
 */
#include "ui/host/wizard_dialogs.h"

#include <windows.h>
#include <mmsystem.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "commands/command_context.h"
#include "script/script_error.h"
#include "texts/bootstrap_texts.h"
#include "ui/binding/binding.h"
#include "ui/components/component_view.h"
#include "ui/components/store_components.h"
#include "ui/controls/pictures.h"
#include "ui/forms/control_rules.h"
#include "ui/handlers/progress_refresh.h"
#include "ui/host/dialog_host.h"
#include "ui/mainwindow/main_window.h"
#include "ui/messages/message_commands.h"
#include "ui/progress/progress_report.h"
#include "ui/progress/taskbar_progress.h"
#include "ui/wizard/dialog_port.h"
#include "ui/workers/worker_wait.h"
#include "win32/files.h"
#include "win32/folder_browser.h"

namespace qm::ui {

namespace {

constexpr int kCancelQuestion = 40;  // "Are you sure you want to cancel?"
// Thrown as a ScriptError when the installer is run with no page on screen, or when no dialog
// system exists.
constexpr const char* kNoProgressDialog = "A progress dialog must be displayed before changes are applied";
constexpr int kWizardCaption = 23;   // "Quillmere Wizard"

// The process's component store, unless something else is plugged in.
StoreComponents storeComponents(Components());
// Swapped by SetWizardComponents; a null source puts the process's store back.
ComponentSource* components = &storeComponents;
ControlTranslator noTranslations;
// Swapped by SetWizardTranslator; a null source puts back the translator that has no language.
ControlTranslator* translator = &noTranslations;
// Set by SetProgressDisplay. While true, SecondTick refreshes the progress of pages that are not
// running the installer.
bool progressDisplay = false;

// The store the pages see: whatever the engine plugged in at the moment.
class PluggedComponents : public ComponentSource {
 public:
  // Each call is forwarded to whatever components points at when it is made. The context, built
  // once in the constructor, therefore follows later SetWizardComponents changes.
  std::vector<ComponentEntry> List() override { return components->List(); }
  std::string Description(const std::string& name) override { return components->Description(name); }
  std::int64_t Size(const std::string& name) override { return components->Size(name); }
  std::int64_t TotalSelected() override { return components->TotalSelected(); }
  void SetSelected(const std::string& name, bool selected) override { components->SetSelected(name, selected); }
};
PluggedComponents pluggedComponents;

class WizardDialogs;
// Set by the constructor and cleared by the destructor only if it still points at that object. The
// free functions below do nothing, or throw, while it is null.
WizardDialogs* instance = nullptr;

// Runs the window messages that are waiting, without waiting for more. Keys for
// the page on screen get its dialog keys here too: this runs while a page is
// being shown, and an Esc or Enter typed then must not be lost.
void PumpPending() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A quit request is posted again so the outer GetMessage loop sees it, and pumping stops with
    // the other messages left waiting.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    // HandleDialogKeys acts only for the page whose window is dialogWindow_.
    if (HandleDialogKeys(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

std::string DriveRoot(const std::string& path) {
  // Worked example: C:\Setup\a.cfg gives C:\.
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2) + "\\";
  // For \\srv\share\dir, server is the backslash after srv and share the one after share, so
  // \\srv\share is kept before WithTrailingBackslash. A path without a share separator is taken
  // whole.
  if (path.rfind("\\\\", 0) == 0) {
    size_t server = path.find('\\', 2);
    size_t share = server == std::string::npos ? std::string::npos : path.find('\\', server + 1);
    return WithTrailingBackslash(share == std::string::npos ? path : path.substr(0, share));
  }
  // A relative path yields an empty root, for which FreeSpace answers -1.
  return {};
}

class WizardDialogs : public DialogSystem,
                      public DialogPort,
                      public HostOwner,
                      public UiServices,
                      public MainWindowOwner,
                      public MessagePort {
 public:
  // The context gets the variables, this object as its services and the plugged component store.
  // The object then registers itself as the process's dialog and message port.
  explicit WizardDialogs(Session& session) : session_(session), ctx_(Variables(), *this, pluggedComponents) {
    instance = this;
    SetDialogPort(this);
    SetMessagePort(this);
  }

  ~WizardDialogs() override {
    // Hosts and the main window are destroyed here, before OLE is uninitialised below. The ports
    // are cleared only if they still name this object, so a newer instance stays plugged in.
    ReleaseAll();
    if (instance == this) instance = nullptr;
    if (CurrentDialogPort() == this) SetDialogPort(nullptr);
    if (CurrentMessagePort() == this) SetMessagePort(nullptr);
    if (oleStarted_) ::OleUninitialize();
  }

  // --- Start-up ------------------------------------------------------------------

  void Initialise(const std::string& supportFolder) override {
    // The context keeps the folder with a trailing backslash, while Show switches the current
    // directory to it without one.
    ctx_.supportFolder = WithTrailingBackslash(supportFolder);
    supportFolder_ = WithoutTrailingBackslash(supportFolder);
    // The first page shown is centred.
    recentre_ = true;
    // OleUninitialize is paired only with an initialisation that succeeded.
    oleStarted_ = SUCCEEDED(::OleInitialize(nullptr));
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS |
                                                          ICC_ANIMATE_CLASS | ICC_UPDOWN_CLASS | ICC_LISTVIEW_CLASSES |
                                                          ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The main window is created only once; a second Initialise keeps the existing one.
    CreateMainWindow();
    // Clearing the registry destroys every preloaded host.
    registry_.clear();
    currentKey_.clear();
    ctx_.vars.SetVariable("KUVO_IsCancelled", "FALSE", tag::kShowDesign);
  }

  void Preload(const std::string& key, const std::string& designPath) override {
    // Keys are upper-cased here and in Find, so lookups ignore case.
    std::string upper = ToUpper(key);
    auto slot =
        std::find_if(registry_.begin(), registry_.end(), [&](const auto& entry) { return entry.first == upper; });
    // Reloading a known key hides and destroys its old host, but the slot keeps its place in the
    // registry. If visible_ pointed at that host, it is cleared so it does not point at a
    // destroyed one.
    if (slot != registry_.end()) {
      if (slot->second) {
        slot->second->Hide();
        if (visible_ == slot->second.get()) visible_ = nullptr;
        slot->second.reset();
      }
      PumpPending();
    } else {
      registry_.emplace_back(upper, nullptr);
      // The slot is taken afresh from the end after emplace_back.
      slot = registry_.end() - 1;
    }
    // Pictures are decoded only while designs load: a setup without pages (most
    // silent runs) never starts GDI+.
    if (!gdiplus_) gdiplus_ = std::make_unique<GdiplusToken>();
    // A design on an empty removable drive must not bring up a system box.
    ::SetErrorMode(SEM_FAILCRITICALERRORS);
    // If this constructor throws, the slot stays null, so Find returns null for the key and Show
    // throws.
    auto host = std::make_unique<DialogHost>(*this, designPath);
    // Control rules come from a file beside the design, named by the design path with the suffix
    // added.
    host->SetRules(forms::load_control_rules(designPath + ".zyrf"));
    NoteSecretFields(*host);
    // The timer runs from preload onwards, so SecondTick also sees hosts that are still hidden.
    host->SetOneSecondTimer(true);
    slot->second = std::move(host);
  }

  // --- Dialog port -----------------------------------------------------------------

  void Bind(const std::string& key) override {
    // An unknown key is ignored.
    if (DialogHost* host = Find(key)) BindPage(ctx_, *host);
  }

  void Release(const std::string& key) override {
    DialogHost* host = Find(key);
    if (!host) return;
    // Remembered so that BringToFront and HideCurrent can hide the page released last.
    previousBound_ = host->Window();
    ReleasePage(ctx_, *host);
  }

  Shown Show(const std::string& key, bool modal) override {
    // Reset on entry, so silent runs also leave KUVO_IsCancelled at FALSE.
    ctx_.vars.SetVariable("KUVO_IsCancelled", "FALSE", tag::kShowDesign);
    // The current directory is the support folder while the page runs; the saved one is restored
    // before returning.
    std::string directory = CurrentDirectory();
    ::SetCurrentDirectoryA(supportFolder_.c_str());
    currentKey_ = key;
    Shown shown;
    if (session_.silent) {
      // Nothing is shown; the process must not stay in the support folder,
      // which is deleted when the run ends.
      ::SetCurrentDirectoryA(directory.c_str());
      return shown;
    }
    DialogHost* host = Find(key);
    // Reached for a key never preloaded, or one whose design failed to load.
    if (!host) throw std::runtime_error("The dialog of command " + key + " was not loaded");
    Place(*host);
    ctx_.vars.SetVariable("KUVO_IsCancelled", "FALSE", tag::kShowDesign);
    host->modeless = !modal;
    if (modal) {
      // WaitForResult pumps messages until a handler replaces kWaiting. The result text is passed
      // on only for kCustom.
      host->wizardResult = result::kWaiting;
      BringToFront(*host);
      WaitForResult(*host);
      shown.result = host->wizardResult;
      shown.resultText = host->wizardResult == result::kCustom ? host->resultText : std::string();
      // After a modal page no key is current, so Refresh and RunInstaller find no page. A modeless
      // page keeps its key for HideCurrent and the progress calls.
      currentKey_.clear();
    } else {
      shown.modal = false;
      shown.window = reinterpret_cast<std::uintptr_t>(host->Window());
      BringToFront(*host);
    }
    RECT r;
    ::GetWindowRect(host->Window(), &r);
    // Saved so that Place can put a next page of the same size at this spot.
    lastLeft_ = r.left;
    lastTop_ = r.top;
    // If the saved directory no longer exists, the process stays in the support folder.
    if (win32::FolderExists(directory)) ::SetCurrentDirectoryA(directory.c_str());
    return shown;
  }

  void HideCurrent() override {
    DialogHost* host = Find(currentKey_);
    if (host) {
      // The host is allowed to close before it is hidden.
      host->closePermitted = true;
      host->Hide();
      // With no dialog window, ProgressShown is false and DialogKey stops routing keys.
      dialogWindow_ = nullptr;
      HideWindow(host->Window());
      HideWindow(visibleWindow_);
      HideWindow(previousBound_);
      // Waiting messages run before visible_ is cleared.
      PumpPending();
      if (visible_ == host) {
        visible_ = nullptr;
        visibleWindow_ = nullptr;
      }
    }
    currentKey_.clear();
    if (host) {
      RECT r;
      ::GetWindowRect(host->Window(), &r);
      lastLeft_ = r.left;
      lastTop_ = r.top;
    }
  }

  // The window handle crosses to the script side as an integer.
  std::uintptr_t DialogWindow() const override { return reinterpret_cast<std::uintptr_t>(dialogWindow_); }
  void SetDialogWindow(std::uintptr_t window) override { dialogWindow_ = reinterpret_cast<HWND>(window); }

  // Locks drawing of the page on screen; passing null unlocks it, since only one window can be
  // locked at a time.
  void LockDrawing(bool locked) override { ::LockWindowUpdate(locked ? dialogWindow_ : nullptr); }

  // --- Host owner --------------------------------------------------------------------

  WizardContext& Context() override { return ctx_; }

  void SecondTick(DialogHost& host) override {
    // The timer is off while the tick works and on again at its end.
    host.SetOneSecondTimer(false);
    // Set by LeaveInstallerMode. This tick is skipped, and it returns with the timer still off.
    if (host.skipNextTick) {
      host.skipNextTick = false;
      return;
    }
    // On the first tick after RunInstaller, the thread flags are reset and startInstaller_ runs.
    // Later ticks refresh progress unless the page is minimised, and they end the page as finished
    // once KUVO_thFinished is TRUE.
    if (host.installerProgress) {
      if (host.installerStarted) {
        if (!::IsIconic(host.Window())) RefreshPublished(true);
        if (ctx_.vars.Get("KUVO_thFinished") == "TRUE") host.wizardResult = result::kFinished;
      } else {
        host.installerStarted = true;
        ctx_.vars.SetVariable("KUVO_thCancelled", "FALSE", tag::kShowDesign);
        ctx_.vars.SetVariable("KUVO_thFinished", "FALSE", tag::kShowDesign);
        if (startInstaller_) startInstaller_();
      }
    } else if (progressDisplay) {
      // Pages without an installer refresh from the published values only while progressDisplay is
      // on.
      RefreshPublished(true);
    }
    host.SetOneSecondTimer(true);
  }

  // The tray icon's click, and the close box: the wizard comes back, with the
  // page the script showed while it was minimised to the tray.
  void RestoreWizard() override {
    // The flag is cleared before ShowHost is called, or ShowHost would defer the page again.
    if (trayMinimised_) {
      trayMinimised_ = false;
      // The page the script showed while the wizard was in the tray is shown now.
      if (DialogHost* deferred = std::exchange(deferred_, nullptr)) ShowHost(*deferred);
      if (dialogWindow_) {
        ::ShowWindow(dialogWindow_, SW_SHOW);
        ::BringWindowToTop(dialogWindow_);
        ::SendMessageA(dialogWindow_, WM_SYSCOMMAND, SC_RESTORE, 0);
      }
    } else if (dialogWindow_) {
      ::ShowWindow(dialogWindow_, SW_SHOW);
      ::BringWindowToTop(dialogWindow_);
      // SC_RESTORE is sent only to a page that is minimised.
      if (::IsIconic(dialogWindow_)) ::SendMessageA(dialogWindow_, WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    // The page on screen ends up in front, in both cases.
    if (dialogWindow_) ::SetForegroundWindow(dialogWindow_);
  }

  // The script's own moves into and out of the notification area.
  void HideToTray(bool showIcon) {
    // Without an icon, only RestoreFromTray or RestoreWizard bring the wizard back.
    if (showIcon) ShowTrayIcon();
    HideWindow(dialogWindow_);
    // While this flag is set, ShowHost only remembers the page it is asked to show.
    trayMinimised_ = true;
  }

  void ShowTrayIcon() {
    if (!main_) return;
    // The tray icon takes its text from the TITLE variable.
    main_->ShowTrayIcon(ctx_.vars.Get("TITLE"));
    main_->SetTaskbarOverlay(true);
  }

  void RestoreFromTray() {
    // Brought back as by a click on the icon, also when the script hid the
    // wizard without an icon to click.
    trayMinimised_ = true;
    // Because the flag is set, RestoreWizard also shows any deferred page.
    RestoreWizard();
  }

  void RemoveTrayIcon() {
    if (main_) {
      main_->HideTrayIcon();
      main_->SetTaskbarOverlay(false);
    }
    // The wizard is restored even when no icon was shown.
    RestoreFromTray();
  }

  // A page minimised while the tray icon is shown hides in the tray.
  void Minimised(DialogHost& host) override {
    (void)host;
    // Without a visible tray icon, the page stays an ordinary minimised window.
    if (!main_ || !main_->TrayIconVisible()) return;
    HideWindow(dialogWindow_);
    trayMinimised_ = true;
  }

  void PageShowing(DialogHost& host) override {
    (void)host;
    // The taskbar timer starts only where the taskbar is supported.
    if (main_ && TaskbarSupported()) main_->StartTaskbarTimer();
  }

  void ShowAbout(DialogHost& host) override {
    std::string caption = BootstrapText(kWizardCaption);
    // The text reads: the caption, a blank line, then "The setup of " followed by TITLE and a full
    // stop.
    std::string text = caption + "\r\n\r\nThe setup of " + ctx_.vars.Get("TITLE") + ".";
    // The pause lasts until the message box returns.
    PausedTaskbar paused;
    ::MessageBoxA(host.Window(), text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
  }

  // --- Main window owner ---------------------------------------------------------------

  HWND PageWindow() const override { return dialogWindow_; }

  // --- Message port ----------------------------------------------------------------------

  int ShowMessageBox(const std::string& caption, const std::string& text, unsigned style) override {
    // The pause is told whether the box is an error box.
    PausedTaskbar paused(IsErrorBox(style));
    int answer = ::MessageBoxA(dialogWindow_, text.c_str(), caption.c_str(), style);
    // MessageBoxA answers 0 on failure; the box is then tried again without an owner window.
    if (answer == 0) answer = ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), style);
    return answer;
  }

  void ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon, int seconds) override {
    if (main_) main_->ShowBalloon(title, text, icon, seconds);
  }

  // --- Services ----------------------------------------------------------------------

  bool FolderExists(const std::string& path) override { return win32::FolderExists(path); }
  bool FileExists(const std::string& path) override { return win32::FileExists(path); }

  std::int64_t FreeSpace(const std::string& path) override {
    std::string root = DriveRoot(path);
    // A relative path or a failed call gives -1.
    if (root.empty()) return -1;
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExA(root.c_str(), &available, nullptr, nullptr)) return -1;
    // QuadPart is unsigned, so the value is clamped to INT64_MAX before it becomes signed.
    return static_cast<std::int64_t>(std::min<unsigned long long>(available.QuadPart, INT64_MAX));
  }

  bool LanguageLoaded() override { return translator->LanguageLoaded(); }
  std::optional<std::string> TranslateControl(const std::string& dialog, const std::string& control) override {
    return translator->Translate(dialog, control);
  }

  bool ConfirmCancel(Page& page) override {
    // The static_cast requires the page to be a DialogHost.
    HWND owner = static_cast<DialogHost&>(page).Window();
    PausedTaskbar paused;
    int answer = ::MessageBoxA(owner, BootstrapText(kCancelQuestion).c_str(), MessageCaption(session_).c_str(),
                               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    return answer == IDYES;
  }

  std::optional<std::string> BrowseForFolder(Page& page) override {
    PausedTaskbar paused;
    return win32::BrowseForFolder(static_cast<DialogHost&>(page).Window());
  }

  // SND_ASYNC returns at once, while the sound plays.
  void PlaySoundFile(const std::string& path) override { ::sndPlaySoundA(path.c_str(), SND_ASYNC); }

  void StartProgram(const std::string& path, const std::string& parameters) override {
    // The program's path is quoted, so blanks in it cannot turn part of it
    // into arguments; the link's parameter text follows as its arguments.
    std::string commandLine = "\"" + path + "\"";
    // The program's folder becomes its working directory; a path with no folder inherits this
    // process's directory.
    if (!parameters.empty()) commandLine += " " + parameters;
    std::string folder = ExtractFileDir(path);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    // The new process is not waited on, and a failure to start is not reported.
    if (::CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
      ::CloseHandle(process.hThread);
      ::CloseHandle(process.hProcess);
    }
  }

  void OpenInShell(const std::string& target) override {
    ::ShellExecuteA(dialogWindow_, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }

  void PopupComponentMenu(Page& page, Control& tree, std::uintptr_t node, int x, int y) override {
    if (!main_) return;
    HWND owner = static_cast<DialogHost&>(page).Window();
    // The menu belongs to the main window; nothing is applied when no item is chosen.
    if (auto chosen = main_->PopupComponentMenu(owner, x, y)) ApplyComponentMenu(ctx_, page, tree, node, *chosen);
  }

  // --- Progress ------------------------------------------------------------------------

  bool ProgressShown() const { return dialogWindow_ != nullptr; }

  // Refreshes the current page and its taskbar button from the given values;
  // true when cancelled.
  bool Refresh(const ProgressValues& values, bool publishCancel) {
    // Cancel is read from KUVO_IsCancelled and, when asked, published to KUVO_thCancelled for the
    // installer thread.
    bool cancelled = IsTrue(ctx_.vars.Get("KUVO_IsCancelled"));
    if (publishCancel) ctx_.vars.SetVariable("KUVO_thCancelled", BoolText(cancelled), tag::kShowDesign);
    // With no page to draw on, the cancel state is still returned.
    if (session_.silent || currentKey_.empty()) return cancelled;
    DialogHost* host = Find(currentKey_);
    if (!host) return cancelled;
    // The taskbar button of the page on screen shows the same progress.
    if (main_) main_->TaskbarList().Apply(dialogWindow_, TaskbarProgressFor(ctx_.vars, values));
    RefreshProgressControls(ctx_, *host, values);
    return cancelled;
  }

  bool RefreshPublished(bool publishCancel) { return Refresh(PublishedProgress(ctx_.vars), publishCancel); }

  // The interpreter's mirror of PROGRESS and PROGRESSTEXT: publish them, show
  // them now, and let the messages that are waiting run. It never waits for a
  // message: waiting for the next one (the pages' one-second tick, at worst)
  // would stall the script each time it moves its progress bar.
  void MirrorScriptProgress(const std::string& text, int percent) {
    // The script's progress is published on a range of 0 to 100.
    ReportProgress(ctx_.vars, ::GetTickCount(), text, 0, 100, percent);
    bool previous = progressDisplay;
    // Forced on only for the refresh below, then put back.
    progressDisplay = true;
    Refresh(ProgressValues{text, 0, 100, percent}, false);
    progressDisplay = previous;
    PumpPending();
  }

  void RunInstaller(const std::shared_ptr<TWorkerThread>& installer) {
    DialogHost* host = Find(currentKey_);
    // Outside silent runs, a current page must exist, so host is not null below.
    if (currentKey_.empty() || (!host && !session_.silent)) throw ScriptError(kNoProgressDialog);
    if (session_.silent) {
      // In silent runs the worker runs straight away, with no page and no timer.
      RunWorker(installer, true);
      return;
    }
    installerOwner_ = host->Window();
    startFailure_ = nullptr;
    // The next one-second tick of the page runs this, so the installer starts from the page's own
    // timer.
    startInstaller_ = [this, installer] {
      try {
        installer->Start();
      } catch (...) {
        startFailure_ = std::current_exception();  // reported by the wait below, not lost in the timer
      }
    };
    // The host's flags are reset so the next tick starts the installer rather than refreshing.
    host->installerStarted = false;
    host->skipNextTick = false;
    host->installerProgress = true;
    host->SetOneSecondTimer(true);
    bool quit = false;
    int quitCode = 0;
    // The wait ends when the thread publishes finished, the worker reports finished, starting
    // failed, or a quit arrives.
    while (ctx_.vars.Get("KUVO_thFinished") != "TRUE" && !installer->Finished() && !startFailure_ && !quit) {
      WaitStep(installer->Handle(), false, quit, quitCode);
      // A signalled thread handle is reported to the worker as ended.
      if (installer->Handle() && ::WaitForSingleObject(installer->Handle(), 0) == WAIT_OBJECT_0)
        installer->NoteThreadEnded();
    }
    // A request to quit is left for the loops outside.
    if (quit) ::PostQuitMessage(quitCode);
    // exchange clears the failure so the next run starts clean.
    if (startFailure_) std::rethrow_exception(std::exchange(startFailure_, nullptr));
  }

  void LeaveInstallerMode() {
    // Message boxes are owned by the page on screen again.
    installerOwner_ = dialogWindow_;
    // The next tick of the current page is skipped.
    if (DialogHost* host = Find(currentKey_)) host->skipNextTick = true;
  }

  HWND InstallerOwner() const { return installerOwner_; }

  // A key for the page on screen.
  bool DialogKey(MSG& message) {
    if (!dialogWindow_) return false;
    // Only the host whose window is on screen gets the key.
    for (auto& [key, host] : registry_)
      if (host && host->Window() == dialogWindow_) return host->TranslateDialogKey(message);
    return false;
  }

  void ReleaseAll() {
    // Pointers into hosts are cleared before the registry destroys them.
    ctx_.metaRefreshViewer = nullptr;
    visible_ = nullptr;
    visibleWindow_ = previousBound_ = dialogWindow_ = nullptr;
    registry_.clear();
    ctx_.designTexts.Clear();
    // Destroying the main window also drops what it owned.
    main_.reset();
    deferred_ = nullptr;
    trayMinimised_ = false;
  }

 private:
  // Linear and case-insensitive. It returns null for an unknown key and for a key whose preload
  // failed.
  DialogHost* Find(const std::string& key) {
    std::string upper = ToUpper(key);
    for (auto& [k, host] : registry_)
      if (k == upper) return host.get();
    return nullptr;
  }

  static std::string CurrentDirectory() {
    char buffer[MAX_PATH] = {};
    ::GetCurrentDirectoryA(sizeof buffer, buffer);
    return buffer;
  }

  static void HideWindow(HWND window) {
    if (window) ::ShowWindow(window, SW_HIDE);
  }

  void CreateMainWindow() {
    // Never shown: it owns what no page owns (timers, tray icon, menus).
    if (!main_) main_ = std::make_unique<TImageListPool>(*this);
  }

  // Pages of the same size appear where the previous one was; another size is
  // centred on the screen.
  void Place(DialogHost& host) {
    RECT r;
    ::GetWindowRect(host.Window(), &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    // A size different from the last centred one forces recentring.
    if (!recentre_ && (width != lastWidth_ || height != lastHeight_)) recentre_ = true;
    if (recentre_) {
      RECT work;
      ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
      // Worked example: a work area of 0..1920 by 0..1040 and a 500 by 400 page give left 710 and
      // top 320.
      int left = work.left + (work.right - work.left - width) / 2;
      int top = work.top + (work.bottom - work.top - height) / 2;
      ::SetWindowPos(host.Window(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      // The size is recorded only when a page is centred.
      lastWidth_ = width;
      lastHeight_ = height;
    } else {
      ::SetWindowPos(host.Window(), nullptr, lastLeft_, lastTop_, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Later pages of the same size reuse lastLeft_ and lastTop_.
    recentre_ = false;
  }

  void ShowHost(DialogHost& host) {
    // While in the tray, the page is only remembered; RestoreWizard shows it later.
    if (trayMinimised_) {
      deferred_ = &host;
      return;
    }
    deferred_ = nullptr;
    host.Show();
    // dialogWindow_ changes only when a page is actually shown.
    dialogWindow_ = host.Window();
    PumpPending();
  }

  void BringToFront(DialogHost& host) {
    // The new page may not be closed; the one it replaces is allowed to close before it is hidden.
    host.closePermitted = false;
    ShowHost(host);
    // The new page is shown before the old one is hidden, so at no point is neither on screen.
    if (visible_ && visible_ != &host) {
      visible_->closePermitted = true;
      visible_->Hide();
      HideWindow(visibleWindow_);
      // The check keeps the page being shown from hiding itself when it was the last one released.
      if (previousBound_ != host.Window()) HideWindow(previousBound_);
      PumpPending();
    }
    visible_ = &host;
    visibleWindow_ = host.Window();
    // Shown again once the other windows are hidden.
    ShowHost(host);
  }

  // The modal wait: one message at a time until a handler set the result.
  void WaitForResult(DialogHost& host) {
    while (host.wizardResult == result::kWaiting) {
      MSG msg;
      BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
      // GetMessageA returns 0 for WM_QUIT and -1 on error; both end the page as cancelled.
      if (got == 0 || got == -1) {
        // The process is asked to quit: leave the page as cancelled and let
        // the outer loop see the request too.
        if (got == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
        host.wizardResult = result::kCancel;
        break;
      }
      // This page's dialog keys are taken before normal dispatch.
      if (!host.TranslateDialogKey(msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
      }
    }
  }

  Session& session_;
  WizardContext ctx_;
  // Upper-cased keys in preload order. A host is null while its load failed.
  std::vector<std::pair<std::string, std::unique_ptr<DialogHost>>> registry_;
  std::string supportFolder_;
  std::string currentKey_;
  // The page last brought to front; HideCurrent and Preload clear it.
  DialogHost* visible_ = nullptr;
  // The page shown while in the tray, waiting for RestoreWizard.
  DialogHost* deferred_ = nullptr;
  HWND visibleWindow_ = nullptr;
  HWND previousBound_ = nullptr;
  // The page on screen: the owner of message boxes and the target of keys and taskbar progress.
  // Null while nothing is shown.
  HWND dialogWindow_ = nullptr;
  std::unique_ptr<TImageListPool> main_;
  // The page window that owns installer messages while the installer runs; LeaveInstallerMode sets
  // it back to the page on screen.
  HWND installerOwner_ = nullptr;
  std::function<void()> startInstaller_;
  // Carries an exception from the timer-started installer back to RunInstaller.
  std::exception_ptr startFailure_;
  bool recentre_ = true;
  bool trayMinimised_ = false;
  int lastLeft_ = 0, lastTop_ = 0, lastWidth_ = 0, lastHeight_ = 0;
  bool oleStarted_ = false;
  // Created by the first Preload and kept until this object is destroyed.
  std::unique_ptr<GdiplusToken> gdiplus_;
};

}  // namespace

std::unique_ptr<DialogSystem> CreateWizardDialogs(Session& session) { return std::make_unique<WizardDialogs>(session); }

// A null source restores the process's component store.
void SetWizardComponents(ComponentSource* source) { components = source ? source : &storeComponents; }
// A null source restores the translator that has no language.
void SetWizardTranslator(ControlTranslator* source) { translator = source ? source : &noTranslations; }

// False without a dialog system or without a page on screen.
bool WizardProgressShown() { return instance && instance->ProgressShown(); }

void WizardRefreshProgress(const std::string& text, int percent) {
  if (instance) instance->MirrorScriptProgress(text, percent);
}

void SetProgressDisplay(bool on) { progressDisplay = on; }
bool ProgressDisplay() { return progressDisplay; }

// False when no dialog system exists, so the caller dispatches the message itself.
bool HandleDialogKeys(MSG& message) { return instance && instance->DialogKey(message); }

void RunInstallerProgress(const std::shared_ptr<TWorkerThread>& installer) {
  // Thrown with the same text as a run that has no page.
  if (!instance) throw ScriptError(kNoProgressDialog);
  instance->RunInstaller(installer);
}

void LeaveInstallerProgressMode() {
  if (instance) instance->LeaveInstallerMode();
}

std::uintptr_t InstallerMessageOwner() {
  // 0 when no dialog system exists.
  return instance ? reinterpret_cast<std::uintptr_t>(instance->InstallerOwner()) : 0;
}

void WizardHideToTray(bool showIcon) {
  if (instance) instance->HideToTray(showIcon);
}

void WizardShowTrayIcon() {
  if (instance) instance->ShowTrayIcon();
}

void WizardRestoreFromTray() {
  if (instance) instance->RestoreFromTray();
}

void WizardRemoveTrayIcon() {
  if (instance) instance->RemoveTrayIcon();
}

void ReleaseWizardDialogs() {
  if (instance) instance->ReleaseAll();
}

}  // namespace qm::ui
