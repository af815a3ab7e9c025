/*
 * Drives the standard Win32 controls of another process with messages, as a user's actions would.
 * Every message is sent with a timeout. Texts are read in UTF-16 and narrowed. Tree-view and
 * list-view structures are built in a RemoteMemory block inside the control's process. KindOf
 * classifies a control by its window class and button style. The actions (Click, TypeText,
 * SelectItem, SetChecked) dispatch on that kind and check that the control is visible and takes
 * input. They end with Settle, so the control's thread has handled what was sent or posted. Keys
 * are either posted to one window or injected as real input with SendInput, followed by round
 * trips to the window's thread. Every failure is thrown as a Failure whose text explains the step.
 */
#include "controls.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "remote_memory.h"
#include "script.h"
#include "win32/text.h"
#include "window_finder.h"

namespace qm::uidriver {

namespace {

// Bound on every message sent to the other process; the same figure appears in the error texts as
// whole seconds (10000 / 1000 gives "10 s").
constexpr UINT kSendTimeoutMs = 10000;
// Capacity in characters of the text buffer for a tree or list view item; the remote blocks get
// one byte more so a terminator fits after a full text.
constexpr std::size_t kItemTextMax = 1024;
// How long SetChecked keeps polling for the check state to follow its click.
constexpr DWORD kChangeWaitMs = 5000;

// Returns the message's own result. SMTO_ABORTIFHUNG makes a thread the system already judges hung
// fail at once instead of using up the whole timeout. Any failure or timeout becomes a Failure.
LRESULT Send(HWND window, UINT message, WPARAM w, LPARAM l) {
  DWORD_PTR result = 0;
  if (!::SendMessageTimeoutA(window, message, w, l, SMTO_NORMAL | SMTO_ABORTIFHUNG, kSendTimeoutMs, &result))
    throw Failure("the window did not answer within " + std::to_string(kSendTimeoutMs / 1000) + " s");
  return static_cast<LRESULT>(result);
}

// Texts are read in UTF-16 and converted here: the system's conversion of
// ANSI text messages between processes is not reliable for every message.
LRESULT SendWide(HWND window, UINT message, WPARAM w, LPARAM l) {
  DWORD_PTR result = 0;
  if (!::SendMessageTimeoutW(window, message, w, l, SMTO_NORMAL | SMTO_ABORTIFHUNG, kSendTimeoutMs, &result))
    throw Failure("the window did not answer within " + std::to_string(kSendTimeoutMs / 1000) + " s");
  return static_cast<LRESULT>(result);
}

// Reads a text in two steps: a length message, then a text message into a buffer of that length
// plus a terminator. With index_in_length, both messages take the item index as wParam, as the
// list-box and combo-box pairs do; otherwise the text message gets the buffer size, as WM_GETTEXT
// does. Example: length 5 gives a buffer of 6 wide characters, WM_GETTEXT is told 6 and returns 5.
std::string ReadText(HWND window, UINT length_message, UINT text_message, WPARAM index, bool index_in_length) {
  const LRESULT length = SendWide(window, length_message, index_in_length ? index : 0, 0);
  // Error results of the length messages are negative, so no buffer is sized from them.
  if (length < 0) throw Failure("cannot read the text");
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const WPARAM w = index_in_length ? index : text.size();
  const LRESULT got = SendWide(window, text_message, w, reinterpret_cast<LPARAM>(text.data()));
  // A negative result reads as empty text, and the count is clamped to the buffer less its
  // terminator, so a larger reported count never reaches past the allocated characters.
  text.resize(got < 0 ? 0 : std::min(static_cast<std::size_t>(got), text.size() - 1));
  return win32::Narrow(text);
}

// Tells the control's parent what the control itself would tell it after a
// user's selection: the notifications that a selection message leaves out.
void NotifyParent(HWND control, WORD code) {
  // A control without a parent has no one to notify, so nothing is sent.
  HWND parent = ::GetParent(control);
  if (!parent) return;
  // WM_COMMAND carries the control's id in the low word and the notification code in the high
  // word, with the control's handle in lParam, as the control's own notification would.
  const WORD id = static_cast<WORD>(::GetDlgCtrlID(control));
  Send(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

// The visibility check comes first, so a hidden control is reported as hidden even if it is also
// disabled. The what word goes into the text, as in "cannot select: the control is disabled".
void RequireInput(HWND control, const char* what) {
  if (!::IsWindowVisible(control)) throw Failure(std::string("cannot ") + what + ": the control is not visible");
  if (!AcceptsInput(control)) throw Failure(std::string("cannot ") + what + ": the control is disabled");
}

// Index of the item whose text is wanted: an exact match first, then one that
// differs only in letter case.
int FindIndex(const std::vector<std::string>& items, const std::string& wanted) {
  // The exact pass runs over all items before the case-blind pass, so an exact match wins even
  // when a case-only match comes earlier in the list.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == wanted) return static_cast<int>(i);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (SameName(items[i], wanted)) return static_cast<int>(i);
  // Callers turn -1 into a Failure that lists the items.
  return -1;
}

// Puts "|" between items, with none at either end: {"a", "b"} gives "a|b", and an empty list gives
// an empty string. Value and expect-items use this same form.
std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : "|") + item;
  return out;
}

// ---------------------------------------------------------------------------
// Combo boxes and list boxes: their string messages are copied between
// processes by the system.

std::vector<std::string> ListStrings(HWND control, UINT count_message, UINT length_message, UINT text_message) {
  // An error count is negative, so the loop below then reads no items.
  const LRESULT count = Send(control, count_message, 0, 0);
  std::vector<std::string> items;
  // The item index goes with both the length and the text message, which is why index_in_length is
  // true here.
  for (LRESULT i = 0; i < count; ++i) items.push_back(ReadText(control, length_message, text_message, i, true));
  return items;
}

// Multiple and extended selection both allow several selected items; any of the two style bits
// makes the result true.
bool IsMultiSelect(HWND list) { return ::GetWindowLongA(list, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }

// ---------------------------------------------------------------------------
// Tree views: items are reached by handle, their texts through a structure in
// the tree's process.

HTREEITEM NextItem(HWND tree, UINT how, HTREEITEM item) {
  // A null result means there is no such item, which ends the loops and the recursion in
  // CollectTree.
  return reinterpret_cast<HTREEITEM>(Send(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

// Lays out the remote block with the TVITEMA at offset 0 and the text buffer right after it.
// pszText must be an address in the tree's process, because TVM_GETITEMA writes the text there. A
// terminator is written first, so an item whose text is not filled in reads back as empty.
std::string TreeItemText(HWND tree, RemoteMemory& memory, HTREEITEM item) {
  TVITEMA query = {};
  query.mask = TVIF_TEXT;
  query.hItem = item;
  query.pszText = memory.address() + sizeof(TVITEMA);
  query.cchTextMax = kItemTextMax;
  // The structure is rewritten on every call because the tree writes into the same block each
  // time.
  memory.Write(0, &query, sizeof query);
  const char nothing = '\0';
  memory.Write(sizeof(TVITEMA), &nothing, 1);
  // TVM_GETITEMA returns zero when it cannot fill in the item.
  if (!Send(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(memory.address())))
    throw Failure("cannot read a tree item");
  return memory.ReadString(sizeof(TVITEMA), kItemTextMax);
}

// Walks the tree depth first, adding each item before its children and giving children the
// parent's path followed by a backslash. Example: a root "A" with child "B" and sibling "C" yields
// "A", "A\B", "C" in that order. The recursion is as deep as the tree, and one memory block serves
// every item.
void CollectTree(HWND tree, RemoteMemory& memory, HTREEITEM first, const std::string& prefix,
                 std::vector<std::pair<std::string, HTREEITEM>>& out) {
  for (HTREEITEM item = first; item; item = NextItem(tree, TVGN_NEXT, item)) {
    const std::string path = prefix + TreeItemText(tree, memory, item);
    out.emplace_back(path, item);
    CollectTree(tree, memory, NextItem(tree, TVGN_CHILD, item), path + "\\", out);
  }
}

std::vector<std::pair<std::string, HTREEITEM>> TreeItems(HWND tree) {
  // One remote block serves the whole walk: a TVITEMA, kItemTextMax characters and a terminator.
  RemoteMemory memory(tree, sizeof(TVITEMA) + kItemTextMax + 1);
  std::vector<std::pair<std::string, HTREEITEM>> items;
  CollectTree(tree, memory, NextItem(tree, TVGN_ROOT, nullptr), "", items);
  return items;
}

// ---------------------------------------------------------------------------
// List views, likewise.

std::vector<std::string> ListViewItems(HWND view) {
  // One remote block is reused for every item. The item's index travels as wParam, and iSubItem 0
  // asks for the first column's text only.
  RemoteMemory memory(view, sizeof(LVITEMA) + kItemTextMax + 1);
  const LRESULT count = Send(view, LVM_GETITEMCOUNT, 0, 0);
  std::vector<std::string> items;
  for (LRESULT i = 0; i < count; ++i) {
    LVITEMA query = {};
    query.iSubItem = 0;
    query.pszText = memory.address() + sizeof(LVITEMA);
    query.cchTextMax = kItemTextMax;
    memory.Write(0, &query, sizeof query);
    // LVM_GETITEMTEXTA returns the text's length, so an empty item is recorded without reading the
    // buffer.
    const LRESULT length = Send(view, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(memory.address()));
    items.push_back(length > 0 ? memory.ReadString(sizeof(LVITEMA), kItemTextMax) : std::string());
  }
  return items;
}

// Only the bits in mask change. Index -1 applies the change to every item, so state 0 with mask
// selected|focused clears both marks from the whole list.
void SetListViewState(HWND view, int index, UINT state, UINT mask) {
  RemoteMemory memory(view, sizeof(LVITEMA));
  LVITEMA change = {};
  change.state = state;
  change.stateMask = mask;
  memory.Write(0, &change, sizeof change);
  Send(view, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(memory.address()));
}

// A combo box that can be typed into holds a child window of class "Edit", which is returned.
// Other combo boxes and other controls give null, and TypeText refuses them.
HWND EditOf(HWND control) {
  if (KindOf(control) == ControlKind::Edit) return control;
  if (KindOf(control) == ControlKind::ComboBox)
    for (HWND child = ::GetWindow(control, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
      if (WindowClass(child) == "Edit") return child;
  return nullptr;
}

// Fills in the scan code as well as the virtual key, so the event carries both codes as a physical
// key press does.
INPUT KeyInput(WORD key, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

}  // namespace

// Buttons are told apart by their BS_TYPEMASK style. Any button type not listed as a check box,
// radio button or group box counts as a push button. Unlisted classes give Other.
ControlKind KindOf(HWND control) {
  const std::string cls = WindowClass(control);
  if (cls == "Button") {
    switch (::GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
        return ControlKind::CheckBox;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return ControlKind::RadioButton;
      case BS_GROUPBOX:
        return ControlKind::GroupBox;
      default:
        return ControlKind::PushButton;
    }
  }
  if (cls == "Edit") return ControlKind::Edit;
  if (cls == "ComboBox") return ControlKind::ComboBox;
  if (cls == "ListBox") return ControlKind::ListBox;
  if (cls == "SysTreeView32") return ControlKind::TreeView;
  if (cls == "SysListView32") return ControlKind::ListView;
  if (cls == "msctls_progress32") return ControlKind::ProgressBar;
  if (cls == "msctls_trackbar32") return ControlKind::TrackBar;
  if (cls == "Static") return ControlKind::Static;
  return ControlKind::Other;
}

// Gives the words the error texts use; Other and any unlisted value read as "control".
const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton: return "button";
    case ControlKind::CheckBox: return "check box";
    case ControlKind::RadioButton: return "radio button";
    case ControlKind::GroupBox: return "group box";
    case ControlKind::Edit: return "edit";
    case ControlKind::ComboBox: return "combo box";
    case ControlKind::ListBox: return "list box";
    case ControlKind::TreeView: return "tree view";
    case ControlKind::ListView: return "list view";
    case ControlKind::ProgressBar: return "progress bar";
    case ControlKind::TrackBar: return "track bar";
    case ControlKind::Static: return "static text";
    case ControlKind::Other: break;
  }
  return "control";
}

// A failed round trip counts only while the window still exists, so a window destroyed by the
// action (a dialog closed by a click) counts as settled. Unlike Send, it leaves out
// SMTO_ABORTIFHUNG, so a thread busy in a long handler gets the whole timeout.
void Settle(HWND window) {
  // A sent message is handled before the posted ones still queued, so one
  // round trip can overtake a posted click; the second one is handled only
  // after the thread has gone back to its queue and dispatched that click.
  for (int round = 0; round < 2; ++round) {
    DWORD_PTR ignored = 0;
    if (!::SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &ignored) && ::IsWindow(window))
      throw Failure("the window's thread did not answer within " + std::to_string(kSendTimeoutMs / 1000) + " s");
  }
}

// WM_GETTEXT takes the buffer size as wParam, hence index_in_length is false.
std::string WindowText(HWND window) { return ReadText(window, WM_GETTEXTLENGTH, WM_GETTEXT, 0, false); }

void Click(HWND control) {
  RequireInput(control, "click");
  const ControlKind kind = KindOf(control);
  // Only button kinds that act on a click are accepted; a group box and every other kind are
  // refused.
  if (kind != ControlKind::PushButton && kind != ControlKind::CheckBox && kind != ControlKind::RadioButton)
    throw Failure(std::string("cannot click a ") + KindName(kind) + " (use click-input for real mouse input)");
  // Posted, not sent: the click may open a modal message box, and a sent click
  // would not return before someone answers it.
  if (!::PostMessageA(control, BM_CLICK, 0, 0)) throw Failure("cannot post the click");
  Settle(control);
}

// Checks only that the control is visible: the input goes wherever the system routes it, so
// whether the control is enabled is left to the system.
void ClickWithInput(HWND control) {
  if (!::IsWindowVisible(control)) throw Failure("cannot click: the control is not visible");
  RECT r;
  ::GetWindowRect(control, &r);
  // The mouse events below carry no coordinates, so they act at the cursor, which is first moved
  // to the centre of the window's screen rectangle. Example: left 100 and right 201 give x = 150
  // by integer division.
  if (!::SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2)) throw Failure("cannot move the mouse");
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  // SendInput returns how many events it inserted; anything short of both means the click was not
  // delivered whole.
  if (::SendInput(2, clicks, sizeof(INPUT)) != 2) throw Failure("the system refused the mouse input");
  // The input reaches the window's queue a moment later.
  ::Sleep(200);
  Settle(control);
}

// Selects the whole text with EM_SETSEL 0, -1, then sends each character as WM_CHAR so the edit's
// change handling runs per character, as with typing. Afterwards it reads the text back. An empty
// text instead sends a Delete key press to remove the selection.
void TypeText(HWND control, const std::string& text) {
  HWND edit = EditOf(control);
  if (!edit) throw Failure(std::string("cannot type into a ") + KindName(KindOf(control)));
  RequireInput(edit, "type");
  if (::GetWindowLongA(edit, GWL_STYLE) & ES_READONLY) throw Failure("cannot type: the edit is read-only");
  Send(edit, EM_SETSEL, 0, -1);
  if (text.empty()) {
    // Delete removes the selected text, as the key does.
    Send(edit, WM_KEYDOWN, VK_DELETE, 0);
    // The key-up lParam has a repeat count of 1 and bits 30 and 31 set: the key was down before
    // and is being released.
    Send(edit, WM_KEYUP, VK_DELETE, 0xC0000001);
  }
  // Each character goes through unsigned char, so bytes from 0x80 upwards are not sign-extended
  // into a wrong character code.
  for (char c : text) Send(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
  Settle(edit);
  // The read-back runs after Settle. An edit that limits or changes what it accepts shows a
  // different text, and the step fails.
  const std::string now = WindowText(edit);
  if (now != text) throw Failure("typed \"" + text + "\" but the edit shows \"" + now + "\"");
}

void SelectItem(HWND control, const std::string& item) {
  RequireInput(control, "select");
  const ControlKind kind = KindOf(control);
  switch (kind) {
    case ControlKind::ComboBox: {
      // The items are read again when building the error text.
      const int index = FindIndex(Items(control), item);
      if (index < 0) throw Failure("no item \"" + item + "\" (items: " + Joined(Items(control)) + ")");
      // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a user's choice would bring
      // is sent after it.
      Send(control, CB_SETCURSEL, index, 0);
      NotifyParent(control, CBN_SELCHANGE);
      break;
    }
    case ControlKind::ListBox: {
      const int index = FindIndex(Items(control), item);
      if (index < 0) throw Failure("no item \"" + item + "\" (items: " + Joined(Items(control)) + ")");
      // In a multi-select list, LB_SETSEL with TRUE adds the item at index lParam to the selection
      // without clearing the others. A single-select list moves its one selection with
      // LB_SETCURSEL.
      if (IsMultiSelect(control))
        Send(control, LB_SETSEL, TRUE, index);
      else
        Send(control, LB_SETCURSEL, index, 0);
      NotifyParent(control, LBN_SELCHANGE);
      break;
    }
    case ControlKind::TreeView: {
      const auto items = TreeItems(control);
      std::vector<std::string> paths;
      for (const auto& [path, _] : items) paths.push_back(path);
      // Tree items are matched on their full paths, so a child is named as "Parent\Child".
      const int index = FindIndex(paths, item);
      if (index < 0) throw Failure("no tree item \"" + item + "\" (items: " + Joined(paths) + ")");
      HTREEITEM handle = items[static_cast<std::size_t>(index)].second;
      // TVM_ENSUREVISIBLE expands the item's ancestors and scrolls it into view before it is
      // selected.
      Send(control, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(handle));
      // The tree sends its own selection notifications to its parent.
      if (!Send(control, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(handle)))
        throw Failure("the tree refused to select \"" + item + "\"");
      break;
    }
    case ControlKind::ListView: {
      const int index = FindIndex(ListViewItems(control), item);
      if (index < 0) throw Failure("no item \"" + item + "\" (items: " + Joined(ListViewItems(control)) + ")");
      // The selection and focus marks are first cleared from every item, then both are set on the
      // wanted item, so exactly one item ends up selected.
      SetListViewState(control, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
      SetListViewState(control, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      break;
    }
    default:
      throw Failure(std::string("cannot select an item of a ") + KindName(kind));
  }
  // Every kind that got this far settles the control once, after its messages.
  Settle(control);
}

bool IsChecked(HWND control) {
  const ControlKind kind = KindOf(control);
  if (kind != ControlKind::CheckBox && kind != ControlKind::RadioButton)
    throw Failure(std::string("a ") + KindName(kind) + " is neither checked nor unchecked");
  // Only BST_CHECKED counts: a three-state box in its indeterminate state reads as not checked.
  return Send(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Refuses to clear a radio button before looking at its state. A control already in the wanted
// state gets no click. Otherwise it clicks, then polls every 20 ms for up to kChangeWaitMs until
// the state follows.
void SetChecked(HWND control, bool checked) {
  const ControlKind kind = KindOf(control);
  if (kind == ControlKind::RadioButton && !checked)
    throw Failure("a radio button is cleared by choosing another one, not by clicking it");
  if (IsChecked(control) == checked) return;
  Click(control);
  // The click may still be on its way through the control's queue.
  const DWORD start = ::GetTickCount();
  while (IsChecked(control) != checked) {
    // Unsigned subtraction keeps the elapsed time right even across a wrap of GetTickCount.
    if (::GetTickCount() - start > kChangeWaitMs)
      throw Failure(std::string("the ") + KindName(kind) + " did not change when clicked");
    ::Sleep(20);
  }
  // What the click set off (the engine's handler, the page's rules) runs in
  // the same dispatch, before the control's thread answers again.
  Settle(control);
}

std::string Value(HWND control) {
  switch (KindOf(control)) {
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      return IsChecked(control) ? "true" : "false";
    case ControlKind::ListBox: {
      const std::vector<std::string> items = Items(control);
      std::vector<std::string> selected;
      for (std::size_t i = 0; i < items.size(); ++i)
        if (Send(control, LB_GETSEL, i, 0) > 0) selected.push_back(items[i]);
      return Joined(selected);
    }
    case ControlKind::TreeView: {
      // TVGN_CARET with no start item gives the selected item. Its path is found by walking all
      // items; no selection, or a handle missing from the walk, gives an empty string.
      HTREEITEM selected = NextItem(control, TVGN_CARET, nullptr);
      if (!selected) return {};
      for (const auto& [path, handle] : TreeItems(control))
        if (handle == selected) return path;
      return {};
    }
    case ControlKind::ListView: {
      const std::vector<std::string> items = ListViewItems(control);
      std::vector<std::string> selected;
      for (std::size_t i = 0; i < items.size(); ++i)
        if (Send(control, LVM_GETITEMSTATE, i, LVIS_SELECTED) & LVIS_SELECTED) selected.push_back(items[i]);
      return Joined(selected);
    }
    case ControlKind::ProgressBar:
      return std::to_string(Send(control, PBM_GETPOS, 0, 0));
    case ControlKind::TrackBar:
      return std::to_string(Send(control, TBM_GETPOS, 0, 0));
    default:
      // Edits, statics, combo boxes, push buttons and every other kind report their window text.
      return WindowText(control);
  }
}

std::vector<std::string> Items(HWND control) {
  switch (KindOf(control)) {
    case ControlKind::ComboBox:
      return ListStrings(control, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
    case ControlKind::ListBox:
      return ListStrings(control, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
    case ControlKind::ListView:
      return ListViewItems(control);
    case ControlKind::TreeView: {
      std::vector<std::string> paths;
      for (const auto& [path, _] : TreeItems(control)) paths.push_back(path);
      return paths;
    }
    default:
      // The kind is looked up again only to name it in the error.
      throw Failure(std::string("a ") + KindName(KindOf(control)) + " has no items");
  }
}

// Matches the names through SameName, the same comparison FindIndex uses for its second pass. Then
// it tries function keys, then single letters and digits, and gives nullopt for anything else.
std::optional<WORD> KeyCode(const std::string& name) {
  static const struct {
    const char* name;
    WORD key;
  } kKeys[] = {
      {"ENTER", VK_RETURN}, {"RETURN", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE},
      {"SPACE", VK_SPACE},  {"TAB", VK_TAB},       {"APPS", VK_APPS},     {"UP", VK_UP},
      {"DOWN", VK_DOWN},    {"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT},   {"HOME", VK_HOME},
      {"END", VK_END},      {"PAGEUP", VK_PRIOR},  {"PAGEDOWN", VK_NEXT}, {"DELETE", VK_DELETE},
      {"BACKSPACE", VK_BACK},
  };
  for (const auto& k : kKeys)
    if (SameName(name, k.name)) return k.key;
  // Accepts "F1" to "F12". The round trip through to_string rejects leading zeros and trailing
  // characters: "F01" parses to 1 but "1" differs from "01", and "F13" is out of range.
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
    const int n = std::atoi(name.c_str() + 1);
    if (n >= 1 && n <= 12 && std::to_string(n) == name.substr(1)) return static_cast<WORD>(VK_F1 + n - 1);
  }
  // Virtual key codes for letters and digits equal their uppercase character codes, so "a" gives
  // 'A' (0x41) and "7" gives '7'.
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return static_cast<WORD>(std::toupper(static_cast<unsigned char>(name[0])));
  return std::nullopt;
}

// lParam holds the scan code in bits 16 to 23 and a repeat count of 1. The key-up also sets bit 30
// (the key was down) and bit 31 (it is being released).
void PostKey(HWND window, WORD key) {
  const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyA(key, MAPVK_VK_TO_VSC)) << 16;
  if (!::PostMessageA(window, WM_KEYDOWN, key, scan | 1) ||
      !::PostMessageA(window, WM_KEYUP, key, scan | 1 | (1u << 30) | (1u << 31)))
    throw Failure("cannot post the key");
}

void PostChar(HWND window, char c) {
  // The unsigned char cast keeps bytes from 0x80 upwards from being sign-extended into the wParam.
  if (!::PostMessageA(window, WM_CHAR, static_cast<unsigned char>(c), 1)) throw Failure("cannot post the character");
}

// Splits the text at '+': every part before the last must be SHIFT, CTRL or ALT, and the rest is
// handed to KeyCode. Example: "CTRL+SHIFT+END" gives the modifiers CONTROL and SHIFT and the key
// END. "A+B" gives nullopt because "A" is not a modifier. An empty text fails in KeyCode.
std::optional<KeyChord> ParseKeyChord(const std::string& text) {
  KeyChord chord;
  std::size_t start = 0;
  while (true) {
    std::size_t plus = text.find('+', start);
    // A '+' at the very end is the key itself ("SHIFT++" is not needed: no key is named "+").
    if (plus == std::string::npos || plus + 1 >= text.size()) break;
    const std::string modifier = text.substr(start, plus - start);
    if (SameName(modifier, "SHIFT")) chord.modifiers.push_back(VK_SHIFT);
    else if (SameName(modifier, "CTRL")) chord.modifiers.push_back(VK_CONTROL);
    else if (SameName(modifier, "ALT")) chord.modifiers.push_back(VK_MENU);
    else return std::nullopt;
    // Modifiers keep the order they were written in, which PressKeys follows when pressing them.
    start = plus + 1;
  }
  const auto key = KeyCode(text.substr(start));
  if (!key) return std::nullopt;
  chord.key = *key;
  return chord;
}

namespace {

// Sends the key presses of input and waits until the thread of window has
// handled them. The system puts real input into the queue of the focused
// window's thread before SendInput returns; each round trip of a sent message
// is answered only when that thread next looks at its queue, after it has
// handled one message more, so one round per message (the keys, the
// characters they make, and one to spare) is enough.
void SendKeys(HWND window, std::vector<INPUT>& input) {
  // SendInput returns how many events it inserted; any shortfall fails the step before any
  // waiting.
  if (::SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT)) != input.size())
    throw Failure("the system refused the keyboard input");
  // Example: SHIFT+TAB makes four events, so six round trips are made.
  for (std::size_t round = 0; round < input.size() + 2; ++round) {
    DWORD_PTR ignored = 0;
    if (!::SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &ignored)) {
      // A window that no longer exists ends the wait quietly, since the keys may have closed it.
      if (!::IsWindow(window)) return;
      throw Failure("the window's thread did not answer within " + std::to_string(kSendTimeoutMs / 1000) + " s");
    }
  }
}

}  // namespace

// Presses the modifiers in order, then presses and releases the key, then releases the modifiers
// in reverse. Example: CTRL+SHIFT+END gives Ctrl down, Shift down, End down, End up, Shift up,
// Ctrl up.
void PressKeys(HWND window, const KeyChord& chord) {
  std::vector<INPUT> input;
  for (WORD modifier : chord.modifiers) input.push_back(KeyInput(modifier, false));
  input.push_back(KeyInput(chord.key, false));
  input.push_back(KeyInput(chord.key, true));
  for (auto it = chord.modifiers.rbegin(); it != chord.modifiers.rend(); ++it) input.push_back(KeyInput(*it, true));
  SendKeys(window, input);
}

void TypeKeys(HWND window, const std::string& text) {
  std::vector<INPUT> input;
  for (char c : text) {
    // VkKeyScanA gives the virtual key in the low byte and the shift state in the high byte, of
    // which bit 0 is Shift; -1 means the current layout has no key for the character.
    const SHORT scan = ::VkKeyScanA(c);
    if (scan == -1) throw Failure(std::string("no key types \"") + c + "\"");
    const WORD key = LOBYTE(scan);
    const bool shift = HIBYTE(scan) & 1;
    if (shift) input.push_back(KeyInput(VK_SHIFT, false));
    input.push_back(KeyInput(key, false));
    input.push_back(KeyInput(key, true));
    if (shift) input.push_back(KeyInput(VK_SHIFT, true));
  }
  // An empty text produces no events and no wait.
  if (!input.empty()) SendKeys(window, input);
}

// Asks for the focus of the dialog's thread, then walks up from the focused window to the first
// ancestor with a non-empty name property. The walk stops before the dialog itself. Null comes
// back when the thread cannot be queried, the focus lies outside the dialog, or no named window is
// on the way.
HWND FocusedControl(HWND dialog) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, nullptr), &info)) return nullptr;
  // A control built of windows (a combo box's edit) counts as the control.
  for (HWND at = info.hwndFocus; at && at != dialog; at = ::GetParent(at))
    if (!PropertyText(at, "Quillmere.Name").empty()) return at;
  return nullptr;
}

}  // namespace qm::uidriver
