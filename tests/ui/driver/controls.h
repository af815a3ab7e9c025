// Acting on the controls of another process the way a user would, through the
// messages the standard controls answer. Every action that changes something
// is followed by round trips to the control's thread, so that the engine has
// usually run its handler when the action returns (or has entered a modal
// loop, such as a message box, that the next command deals with). "Usually":
// a thread may answer a sent message in the middle of handling a posted one
// (under Wine, while it changes the focus), so the checks that follow an
// action give the wizard a moment to catch up instead of trusting one look.
#pragma once

#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm::uidriver {

// A step that could not be done or whose expectation was not met.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ControlKind {
  PushButton,
  CheckBox,
  RadioButton,
  GroupBox,
  Edit,
  ComboBox,
  ListBox,
  TreeView,
  ListView,
  ProgressBar,
  TrackBar,
  Static,
  Other,
};

ControlKind KindOf(HWND control);
const char* KindName(ControlKind kind);

// Waits until the window's thread has handled everything sent or posted to it
// before this call (or is waiting in a modal loop).
void Settle(HWND window);

// The window's own text (WM_GETTEXT, which the system copies across processes).
std::string WindowText(HWND window);

// A button click: refused when the control or an ancestor is disabled, because
// a click message would reach a disabled button and fire it anyway.
void Click(HWND control);
// A click with real mouse input at the control's centre: goes wherever the
// system sends it, so a disabled control does not react.
void ClickWithInput(HWND control);

// Replaces the text of an edit (or of a combo box's edit) as a user selecting
// all and typing does: one character message at a time.
void TypeText(HWND control, const std::string& text);

// Selects an item of a combo box, list box, list view or tree view (a tree
// item by its path, "Parent\Child"), with the notification the control sends
// when a user selects it.
void SelectItem(HWND control, const std::string& item);

// Ticks or clears a check box, or chooses a radio button, by clicking it.
void SetChecked(HWND control, bool checked);
bool IsChecked(HWND control);

// What a control holds: an edit's, static's or combo box's text; "true" or
// "false" for check boxes and radio buttons; the selected item(s) of lists
// ("|" between several); a tree's selected path; a progress bar's or track
// bar's position in decimal.
std::string Value(HWND control);

// The items of a list, combo box, list view, or every tree item as a path.
std::vector<std::string> Items(HWND control);

// Key names: ENTER, ESCAPE, SPACE, TAB, APPS (the context-menu key), UP, DOWN,
// LEFT, RIGHT, HOME, END, PAGEUP, PAGEDOWN, DELETE, BACKSPACE, F1..F12, or one
// letter or digit.
std::optional<WORD> KeyCode(const std::string& name);

// A key with the modifiers held while it is pressed: "SHIFT+TAB", "ALT+N",
// "CTRL+SHIFT+END" (names as KeyCode's, modifiers SHIFT, CTRL, ALT).
struct KeyChord {
  std::vector<WORD> modifiers;
  WORD key = 0;
};
std::optional<KeyChord> ParseKeyChord(const std::string& text);
// Posts a key press (down, up) to a window, as the keyboard would deliver it to
// the focused control.
void PostKey(HWND window, WORD key);
// Posts a typed character (WM_CHAR).
void PostChar(HWND window, char c);
// Presses a key (with its modifiers) with real keyboard input, which goes to
// the focused window of the foreground program, and waits until window's
// thread has handled it (and the characters it made).
void PressKeys(HWND window, const KeyChord& chord);
// Types text with real keyboard input, one key (with Shift where the keyboard
// needs it) per character.
void TypeKeys(HWND window, const std::string& text);

// The control of dialog that has the keyboard focus, or null.
HWND FocusedControl(HWND dialog);

}  // namespace qm::uidriver
