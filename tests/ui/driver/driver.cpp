/*
 * Runs a script of steps against the dialogs of a program. Run echoes and executes each step in
 * turn. On the first failure it reports the failure, optionally saves a screenshot, ends a program
 * it started that is still running, and returns false. Execute adds waiting: before an action it
 * waits for the control to take input, and it retries expect commands until a grace period runs
 * out. ExecuteOnce maps each command word to a controls function or a Driver method. The Driver
 * keeps state across steps: the started process, the current dialog that wait-dialog chose with
 * its name and process, and a handle to that process. Commands that need a dialog therefore fail
 * until wait-dialog has found one.
 */
#include "driver.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "controls.h"
#include "screenshot.h"
#include "window_finder.h"
#include "win32/text.h"

namespace qm::uidriver {

namespace {

// Used when a script leaves out the seconds of wait-dialog, wait-gone, menu, answer, wait-exit or
// expect-exit; ExpectMessage always uses it.
constexpr double kDefaultWaitSeconds = 30;
// How long an expect command waits for the wizard to catch up with the last
// action before it fails.
constexpr double kExpectGraceSeconds = 2;
// Pause between two looks in every polling loop.
constexpr DWORD kPollMs = 100;

// The classes the system gives message boxes and pop-up menus.
constexpr const char* kMessageBoxClass = "#32770";
constexpr const char* kPopupMenuClass = "#32768";
// Asks a pop-up menu window for its menu.
constexpr UINT kMenuGetHandle = 0x01E1;
// The static control of a message box that holds its text.
constexpr int kMessageTextId = 0xFFFF;

// Compares the signed difference of tick counts, so the deadline still works when GetTickCount
// wraps, for spans well under the wrap period. Example: end_ 0xFFFFFF00 and a current count of
// 0x10 give a difference of 0x110, which is non-negative, so the deadline has passed.
class Deadline {
 public:
  explicit Deadline(double seconds) : end_(::GetTickCount() + static_cast<DWORD>(seconds * 1000)) {}
  bool Passed() const { return static_cast<LONG>(::GetTickCount() - end_) >= 0; }

 private:
  DWORD end_;
};

// Returns an argument with no space, tab or quote unchanged. Anything else is put in quotes, with
// a backslash before each inner quote: a"b becomes "a\"b", and an empty argument becomes "". Used
// both for echoed steps and for the command line of a started program.
std::string Quote(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Reads an optional seconds argument at index, giving fallback when the script ends before it.
double SecondsArg(const std::vector<std::string>& words, std::size_t index, double fallback) {
  return index < words.size() ? *ParseSeconds(words[index]) : fallback;
}

void Expect(bool ok, const std::string& message) {
  if (!ok) throw Failure(message);
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "none" : out;
}

// Whether the dialog is the only one its program shows.
bool AloneInItsProgram(HWND dialog) {
  // Compares the dialog's process with the processes of the other dialogs that FindDialogs
  // reports.
  const DWORD pid = ProcessOf(dialog);
  for (HWND other : FindDialogs(""))
    if (other != dialog && ProcessOf(other) == pid) return false;
  return true;
}

// Lists the dialog names for error texts, giving "none" when there are none.
std::string VisibleDialogs() {
  std::vector<std::string> names;
  for (HWND w : FindDialogs("")) names.push_back(PropertyText(w, "Quillmere.Dialog"));
  return JoinNames(names);
}

// Maps a button name, compared through SameName, to the standard command id. Message box buttons
// use these ids as their control ids, which is how Answer finds them.
WORD ButtonId(const std::string& name) {
  static const struct {
    const char* name;
    WORD id;
  } kButtons[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
                  {"ignore", IDIGNORE}, {"yes", IDYES},     {"no", IDNO}};
  for (const auto& b : kButtons)
    if (SameName(name, b.name)) return b.id;
  throw Failure("\"" + name + "\" is not a message box button (ok, cancel, abort, retry, ignore, yes, no)");
}

}  // namespace

Driver::~Driver() = default;

bool Driver::Run(const std::vector<Step>& steps) {
  const DWORD begin = ::GetTickCount();
  for (const Step& step : steps) {
    std::string line;
    // The quoted line serves both the verbose trace and the failure report.
    for (const std::string& w : step.words) line += (line.empty() ? "" : " ") + Quote(w);
    if (options_.verbose) {
      // The time is counted in seconds from the start of this run.
      std::printf("[%6.1f s] %s: %s\n", (::GetTickCount() - begin) / 1000.0, step.where.c_str(), line.c_str());
      std::fflush(stdout);
    }
    try {
      // Every top-level step gets the default grace; "within" sets a different one for its nested
      // command.
      Execute(step.words, 0, kExpectGraceSeconds);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "uidriver: %s: %s: %s\n", step.where.c_str(), line.c_str(), e.what());
      if (!options_.failure_screenshot.empty()) {
        try {
          SaveScreenshot(nullptr, options_.failure_screenshot);
          std::fprintf(stderr, "uidriver: the screen is saved in %s\n", options_.failure_screenshot.c_str());
        } catch (const std::exception& shot) {
          std::fprintf(stderr, "uidriver: no screenshot of the failure: %s\n", shot.what());
        }
      }
      // Only a program that is still running is ended; the zero-timeout wait gives WAIT_TIMEOUT in
      // that case.
      if (started_ && ::WaitForSingleObject(started_.get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(started_.get(), 1);
        std::fprintf(stderr, "uidriver: ended the started program\n");
      }
      // The steps after the first failure are not run.
      return false;
    }
  }
  return true;
}

// first is the index of the command word, which lets "within" run the command that follows its
// seconds argument.
void Driver::Execute(const std::vector<std::string>& w, std::size_t first, double grace_seconds) {
  const std::string& command = w[first];
  // expect-exit and expect-message wait by themselves.
  const bool retried = command.rfind("expect-", 0) == 0 && command != "expect-exit" && command != "expect-message";
  const bool acts_on_control = command == "click" || command == "click-input" || command == "type" ||
                               command == "select" || command == "check" || command == "uncheck";
  if (acts_on_control && w.size() > first + 1) {
    // A control that a previous action enables (Next after an accepting
    // check box) may take a moment under load: wait for it to take input,
    // then act once; the action itself still reports a control that never did.
    const Deadline deadline(std::max(grace_seconds, 5.0));
    while (!deadline.Passed()) {
      try {
        HWND control = Control(w[first + 1]);
        if (::IsWindowVisible(control) && AcceptsInput(control)) break;
      } catch (const Failure&) {
      }
      ::Sleep(kPollMs);
    }
  }
  if (!retried) return ExecuteOnce(w, first);
  const Deadline deadline(grace_seconds);
  while (true) {
    try {
      // Only a Failure is retried; after the deadline the last one is rethrown, and any other
      // exception leaves at once.
      return ExecuteOnce(w, first);
    } catch (const Failure&) {
      if (deadline.Passed()) throw;
    }
    ::Sleep(kPollMs);
  }
}

void Driver::ExecuteOnce(const std::vector<std::string>& w, std::size_t first) {
  const std::string& command = w[first];
  // arg(k) is the k-th word after the command, and args counts those words.
  auto arg = [&](std::size_t k) -> const std::string& { return w[first + k]; };
  const std::size_t args = w.size() - first - 1;

  if (command == "start") {
    Start(w, first + 1);
  } else if (command == "wait-dialog") {
    WaitDialog(arg(1), SecondsArg(w, first + 2, kDefaultWaitSeconds));
  } else if (command == "wait-gone") {
    WaitGone(SecondsArg(w, first + 1, kDefaultWaitSeconds));
  } else if (command == "click") {
    Click(Control(arg(1)));
  } else if (command == "click-input") {
    ClickWithInput(Control(arg(1)));
  } else if (command == "type") {
    TypeText(Control(arg(1)), arg(2));
  } else if (command == "select") {
    SelectItem(Control(arg(1)), arg(2));
  } else if (command == "check" || command == "uncheck") {
    SetChecked(Control(arg(1)), command == "check");
  } else if (command == "key") {
    // The key name is checked before the control is looked up.
    const auto key = KeyCode(arg(2));
    if (!key) throw Failure("unknown key \"" + arg(2) + "\"");
    HWND control = Control(arg(1));
    PostKey(control, *key);
    Settle(control);
  } else if (command == "press") {
    const auto chord = ParseKeyChord(arg(1));
    if (!chord) throw Failure("unknown key \"" + arg(1) + "\"");
    // Real input goes to the focused window of the foreground program; the dialog only names the
    // thread that SendKeys waits on.
    PressKeys(Dialog(), *chord);
  } else if (command == "type-keys") {
    TypeKeys(Dialog(), arg(1));
  } else if (command == "expect-focus") {
    HWND wanted = Control(arg(1));
    HWND focused = FocusedControl(Dialog());
    Expect(focused == wanted, "the focus is on " + (focused ? PropertyText(focused, "Quillmere.Name") : "no control"));
  } else if (command == "enter") {
    // The key goes where the keyboard would send it: the focused control of
    // the dialog's thread, or the dialog itself.
    HWND dialog = Dialog();
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    HWND target = dialog;
    // The focused window counts only if it is the dialog or inside it; otherwise the key goes to
    // the dialog.
    if (::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus &&
        (info.hwndFocus == dialog || ::IsChild(dialog, info.hwndFocus)))
      target = info.hwndFocus;
    PostKey(target, VK_RETURN);
    Settle(target);
  } else if (command == "menu") {
    Menu(arg(1), SecondsArg(w, first + 2, kDefaultWaitSeconds));
  } else if (command == "answer") {
    Answer(arg(1), SecondsArg(w, first + 2, kDefaultWaitSeconds));
  } else if (command == "expect-message") {
    ExpectMessage(arg(1));
  } else if (command == "expect-dialog") {
    Expect(!FindDialogs(arg(1)).empty(), "dialog " + arg(1) + " is not shown (shown: " + VisibleDialogs() + ")");
  } else if (command == "expect-enabled") {
    const bool now = ::IsWindowEnabled(Control(arg(1))) != FALSE;
    Expect(now == *ParseBool(arg(2)), arg(1) + " is " + (now ? "enabled" : "disabled"));
  } else if (command == "expect-visible") {
    const bool now = ::IsWindowVisible(Control(arg(1))) != FALSE;
    Expect(now == *ParseBool(arg(2)), arg(1) + " is " + (now ? "visible" : "hidden"));
  } else if (command == "expect-checked") {
    const bool now = IsChecked(Control(arg(1)));
    Expect(now == *ParseBool(arg(2)), arg(1) + " is " + (now ? "checked" : "not checked"));
  } else if (command == "expect-text") {
    const std::string now = WindowText(Control(arg(1)));
    Expect(now == arg(2), arg(1) + " shows \"" + now + "\"");
  } else if (command == "expect-contains") {
    const std::string now = WindowText(Control(arg(1)));
    Expect(now.find(arg(2)) != std::string::npos, arg(1) + " shows \"" + now + "\"");
  } else if (command == "expect-value") {
    const std::string now = Value(Control(arg(1)));
    Expect(now == arg(2), arg(1) + " holds \"" + now + "\"");
  } else if (command == "expect-items") {
    std::string now;
    for (const std::string& item : Items(Control(arg(1)))) now += (now.empty() ? "" : "|") + item;
    Expect(now == arg(2), arg(1) + " lists \"" + now + "\"");
  } else if (command == "within") {
    try {
      // The nested command runs with the seconds given as its grace, and a failure carries a note
      // of that time.
      Execute(w, first + 2, *ParseSeconds(arg(1)));
    } catch (const Failure& e) {
      throw Failure(std::string(e.what()) + " (still after " + arg(1) + " s)");
    }
  } else if (command == "screenshot") {
    // With a second argument, as in "screenshot file whole", the whole screen is saved;
    // "screenshot file" alone saves the current dialog.
    SaveScreenshot(args == 2 ? nullptr : Dialog(), arg(1));
  } else if (command == "sleep") {
    ::Sleep(static_cast<DWORD>(*ParseSeconds(arg(1)) * 1000));
  } else if (command == "wait-exit") {
    const DWORD code = WaitExit(SecondsArg(w, first + 1, kDefaultWaitSeconds));
    std::printf("exit=%lu\n", static_cast<unsigned long>(code));
    std::fflush(stdout);
  } else if (command == "expect-exit") {
    const DWORD code = WaitExit(SecondsArg(w, first + 2, kDefaultWaitSeconds));
    // The expected code is compared as decimal text, so "0" matches exit code 0.
    Expect(std::to_string(code) == arg(1), "the program ended with exit code " + std::to_string(code));
  } else {
    // A logic_error rather than a Failure, so Execute does not retry it.
    throw std::logic_error("command \"" + command + "\" has no implementation");
  }
}

// Allows one started program per driver. The path is made absolute from the current folder, and
// each argument is quoted into the command line. The thread handle is closed at once; the process
// handle and id are kept for WaitExit, for the process lookups and for ending the program on
// failure.
void Driver::Start(const std::vector<std::string>& w, std::size_t first) {
  if (started_) throw Failure("a program was started already");
  // Relative to the current folder, as a shell would find it.
  char program[MAX_PATH] = {};
  if (!::GetFullPathNameA(w[first].c_str(), MAX_PATH, program, nullptr)) throw Failure("bad program path");
  std::string command_line = Quote(program);
  for (std::size_t i = first + 1; i < w.size(); ++i) command_line += " " + Quote(w[i]);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessA(program, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    throw Failure(std::string("cannot start ") + program + ": " + win32::ErrorText(::GetLastError()));
  ::CloseHandle(pi.hThread);
  started_.reset(pi.hProcess);
  started_pid_ = pi.dwProcessId;
}

void Driver::WaitDialog(const std::string& name, double seconds) {
  const Deadline deadline(seconds);
  while (true) {
    const std::vector<HWND> found = FindDialogs(name);
    // A page with a message box over it is shown but takes no input yet. A
    // page beside another page of its program is in a page change: the wizard
    // shows its next page before it hides the last one, and the page the
    // wizard is leaving would lose a click, so the change must end first.
    for (HWND w : found) {
      // The conditions are checked again after Settle, because the program may have hidden the
      // page or shown another one in the meantime.
      if (!AcceptsInput(w) || !AloneInItsProgram(w)) continue;
      Settle(w);
      if (!::IsWindowVisible(w) || !AloneInItsProgram(w)) continue;
      dialog_ = w;
      dialog_name_ = name;
      // A new process handle is opened only when the dialog belongs to a different process than
      // before, so WaitExit can also wait for a program the driver did not start.
      if (dialog_pid_ != ProcessOf(w)) {
        dialog_pid_ = ProcessOf(w);
        attached_.reset(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, dialog_pid_));
      }
      return;
    }
    // A started program that has ended fails the wait at once, with its exit code, instead of
    // waiting out the time.
    if (started_ && ::WaitForSingleObject(started_.get(), 0) == WAIT_OBJECT_0) {
      DWORD code = 0;
      ::GetExitCodeProcess(started_.get(), &code);
      throw Failure("the program ended (exit code " + std::to_string(code) + ") before dialog " + name +
                    " was shown");
    }
    if (deadline.Passed())
      throw Failure("dialog " + name + " was not shown within the time (shown: " + VisibleDialogs() + ")");
    ::Sleep(kPollMs);
  }
}

// The dialog counts as gone once it is destroyed or hidden.
void Driver::WaitGone(double seconds) {
  if (!dialog_) throw Failure("no dialog to wait for: use wait-dialog first");
  const Deadline deadline(seconds);
  while (::IsWindow(dialog_) && ::IsWindowVisible(dialog_)) {
    if (deadline.Passed()) throw Failure("dialog " + dialog_name_ + " is still shown");
    ::Sleep(kPollMs);
  }
}

HWND Driver::Dialog() const {
  if (!dialog_) throw Failure("no dialog yet: use wait-dialog first");
  if (!::IsWindow(dialog_) || !::IsWindowVisible(dialog_))
    throw Failure("dialog " + dialog_name_ + " is no longer shown (shown: " + VisibleDialogs() + ")");
  return dialog_;
}

HWND Driver::Control(const std::string& name) const {
  HWND dialog = Dialog();
  HWND control = FindControl(dialog, name);
  if (!control)
    throw Failure("dialog " + dialog_name_ + " has no control named " + name + " (controls: " +
                  JoinNames(ControlNames(dialog)) + ")");
  return control;
}

// Uses the current dialog's process once one was found, the started program's otherwise, and zero
// before either exists.
DWORD Driver::TargetProcessId() const { return dialog_pid_ ? dialog_pid_ : started_pid_; }

void Driver::Menu(const std::string& item, double seconds) {
  const Deadline deadline(seconds);
  std::vector<HWND> menus;
  // Takes the first pop-up menu window found among the target process's top-level windows.
  while ((menus = FindTopLevel(kPopupMenuClass, TargetProcessId())).empty()) {
    if (deadline.Passed()) throw Failure("no menu was shown");
    ::Sleep(kPollMs);
  }
  HWND menu = menus.front();
  const std::size_t amp = item.find('&');
  // An '&' followed by anything but another '&' marks a mnemonic ("&&" is a literal ampersand).
  // Example: "&Open" posts the character 'o'.
  if (amp != std::string::npos && amp + 1 < item.size() && item[amp + 1] != '&') {
    // The item's mnemonic chooses it, as a user typing the underlined letter.
    PostChar(menu, static_cast<char>(std::tolower(static_cast<unsigned char>(item[amp + 1]))));
  } else {
    HMENU handle = reinterpret_cast<HMENU>(::SendMessageA(menu, kMenuGetHandle, 0, 0));
    const int count = handle ? ::GetMenuItemCount(handle) : -1;
    if (count <= 0)
      throw Failure("cannot read the menu's items: name the item with its & mnemonic, as in \"&Open\"");
    // Arrow keys move over the items that are not separators; the first press
    // selects the first of them.
    int steps = 0;
    std::vector<std::string> captions;
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
      if (::GetMenuState(handle, i, MF_BYPOSITION) & MF_SEPARATOR) continue;
      // Example: with items Open, a separator and Save, "Save" is found at steps 2, so two Down
      // presses and Return are posted.
      ++steps;
      char text[256] = {};
      ::GetMenuStringA(handle, i, text, sizeof text, MF_BYPOSITION);
      captions.push_back(WithoutMnemonic(text));
      found = SameName(captions.back(), item);
    }
    if (!found) throw Failure("the menu has no item \"" + item + "\" (items: " + JoinNames(captions) + ")");
    for (int i = 0; i < steps; ++i) PostKey(menu, VK_DOWN);
    PostKey(menu, VK_RETURN);
  }
  // A mnemonic that matches no item leaves the menu open, which this 5 s wait turns into a
  // failure.
  const Deadline closed(5);
  while (::IsWindow(menu) && ::IsWindowVisible(menu)) {
    if (closed.Passed()) throw Failure("the menu stayed open: no item \"" + item + "\"");
    ::Sleep(kPollMs);
  }
  // Settling the dialog lets the handler of the chosen item run before the next step.
  if (dialog_ && ::IsWindow(dialog_)) Settle(dialog_);
}

HWND Driver::MessageBoxWindow(double seconds) const {
  const Deadline deadline(seconds);
  while (true) {
    // Takes the first window of the message-box class among the target process's top-level
    // windows.
    const std::vector<HWND> boxes = FindTopLevel(kMessageBoxClass, TargetProcessId());
    if (!boxes.empty()) return boxes.front();
    if (deadline.Passed()) throw Failure("no message box was shown");
    ::Sleep(kPollMs);
  }
}

void Driver::Answer(const std::string& button, double seconds) {
  const WORD id = ButtonId(button);
  HWND box = MessageBoxWindow(seconds);
  // When the id is missing, the error lists the captions of the box's push buttons, without their
  // mnemonics.
  HWND target = ::GetDlgItem(box, id);
  if (!target) {
    std::vector<std::string> buttons;
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
      if (KindOf(child) == ControlKind::PushButton) buttons.push_back(WithoutMnemonic(WindowText(child)));
    throw Failure("the message box has no " + button + " button (buttons: " + JoinNames(buttons) + ")");
  }
  // Click posts BM_CLICK, so the box closes asynchronously, and the wait below gives it 5 s.
  Click(target);
  const Deadline closed(5);
  while (::IsWindow(box) && ::IsWindowVisible(box)) {
    if (closed.Passed()) throw Failure("the message box stayed open after " + button);
    ::Sleep(kPollMs);
  }
  if (dialog_ && ::IsWindow(dialog_)) Settle(dialog_);
}

void Driver::ExpectMessage(const std::string& text) {
  HWND box = MessageBoxWindow(kDefaultWaitSeconds);
  HWND label = ::GetDlgItem(box, kMessageTextId);
  // A box without the text control reads as empty text, which matches only an empty expected text;
  // the match is a substring search.
  const std::string shown = label ? WindowText(label) : std::string();
  Expect(shown.find(text) != std::string::npos, "the message box says \"" + shown + "\"");
}

DWORD Driver::WaitExit(double seconds) {
  // A started program takes precedence over the process of a dialog that was only waited for.
  HANDLE process = started_ ? started_.get() : attached_.get();
  if (!process) throw Failure("no program to wait for: start one or wait for one of its dialogs first");
  // The timeout is given in milliseconds, so 30 s waits 30000 ms.
  if (::WaitForSingleObject(process, static_cast<DWORD>(seconds * 1000)) != WAIT_OBJECT_0)
    throw Failure("the program is still running");
  DWORD code = 0;
  ::GetExitCodeProcess(process, &code);
  return code;
}

}  // namespace qm::uidriver
