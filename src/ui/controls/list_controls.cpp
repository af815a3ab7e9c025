// Lists: list boxes (LISTBOX), check list boxes (an owner-drawn LISTBOX with a
// check mark before each item) and combo boxes (COMBOBOX). Their Items read
// and write as the item texts joined by CR LF.
#include <algorithm>

#include "ui/controls/control_factory.h"

namespace qm::ui {

namespace {

// Joins the texts with CR LF between items and none after the last one, so {"a", "b"} gives
// "a\r\nb" and an empty list gives an empty string.
std::string JoinItems(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += "\r\n";
    out += items[i];
  }
  return out;
}

// The messages of the two list window classes.
struct ListMessages {
  // Each field holds the window message one list class uses for that operation, so ListLike can
  // run the same code against a LISTBOX or a COMBOBOX.
  UINT reset, add, count, textLength, text, getSelection, setSelection, getData, setData;
};
constexpr ListMessages kListBox = {LB_RESETCONTENT, LB_ADDSTRING, LB_GETCOUNT,    LB_GETTEXTLEN, LB_GETTEXT,
                                   LB_GETCURSEL,    LB_SETCURSEL, LB_GETITEMDATA, LB_SETITEMDATA};
constexpr ListMessages kComboBox = {CB_RESETCONTENT, CB_ADDSTRING, CB_GETCOUNT,    CB_GETLBTEXTLEN, CB_GETLBTEXT,
                                    CB_GETCURSEL,    CB_SETCURSEL, CB_GETITEMDATA, CB_SETITEMDATA};

// Until the window exists, the items and the other properties come from the values Control stores;
// after that, reads go to the window itself.
class ListLike : public WindowControl {
 public:
  ListLike(std::string cls, std::string name, ControlHost& host, const ListMessages& messages)
      : WindowControl(std::move(cls), std::move(name), host), m_(messages) {}
  bool TakesFocus() const override { return true; }

  // With no window, the stored design items are returned. With a window, the item count is read
  // once and each text is then fetched in index order.
  std::vector<std::string> Items() override {
    if (!hwnd_) return Control::Items();
    std::vector<std::string> items;
    LRESULT count = ::SendMessageA(hwnd_, m_.count, 0, 0);
    for (LRESULT i = 0; i < count; ++i) items.push_back(ItemText(i));
    return items;
  }

  // The items are stored in Control first, so a list set before the window exists is still there
  // when CreateHandle fills the window. With a window, the old contents are cleared and each item
  // is added in order; a sorted style may reorder them.
  void SetItems(const std::vector<std::string>& items) override {
    Control::SetItems(items);
    if (!hwnd_) return;
    ::SendMessageA(hwnd_, m_.reset, 0, 0);
    for (const std::string& item : items) ::SendMessageA(hwnd_, m_.add, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }

  // Items is always answered, from the window or from the stored values. ItemIndex and Count are
  // read live only when there is a window; otherwise they fall through to the stored values in
  // WindowControl::Get.
  PropertyRead Get(std::string_view property) override {
    if (EqualsNoCase(property, "Items")) return PropertyRead::Of(JoinItems(Items()));
    if (hwnd_ && EqualsNoCase(property, "ItemIndex")) return PropertyRead::Of(std::to_string(ItemIndex()));
    if (hwnd_ && EqualsNoCase(property, "Count")) return PropertyRead::Of(std::to_string(Items().size()));
    return WindowControl::Get(property);
  }

  // Items text is split into lines and sent to SetItems. An ItemIndex that does not parse as an
  // integer is rejected with false and nothing is stored. A valid one is stored before it is
  // applied, so CreateHandle can reapply it through Stored("ItemIndex").
  bool Set(std::string_view property, std::string_view value) override {
    if (EqualsNoCase(property, "Items")) {
      SetItems(SplitLines(value));
      return true;
    }
    if (EqualsNoCase(property, "ItemIndex")) {
      auto index = ParseInt32(value);
      if (!index) return false;
      Control::Set(property, value);
      SetItemIndex(*index);
      return true;
    }
    return WindowControl::Set(property, value);
  }

 protected:
  // Returns the window's current selection index, or the class's error value (-1) when nothing is
  // selected.
  virtual LRESULT ItemIndex() { return ::SendMessageA(hwnd_, m_.getSelection, 0, 0); }
  virtual void SetItemIndex(int index) { ::SendMessageA(hwnd_, m_.setSelection, static_cast<WPARAM>(index), 0); }

  // Asks for the text length first and allocates one more character for the terminator. The buffer
  // is then trimmed to the count the window reports: a length of 5 gives a 6-byte buffer trimmed
  // back to 5. A negative length or count gives an empty string.
  std::string ItemText(LRESULT index) {
    LRESULT length = ::SendMessageA(hwnd_, m_.textLength, static_cast<WPARAM>(index), 0);
    if (length < 0) return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    LRESULT got = ::SendMessageA(hwnd_, m_.text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
    return text;
  }

  // Rebuilds the window's items from the stored Items text. It only has an effect once hwnd_ is
  // set, because SetItems returns early without a window.
  void FillFromDesign() { SetItems(SplitLines(Stored("Items"))); }

  // Refers to kListBox or kComboBox, which are namespace-scope constants and so outlive every
  // control.
  const ListMessages& m_;
};

class ListBox : public ListLike {
 public:
  ListBox(std::string cls, std::string name, ControlHost& host)
      : ListLike(std::move(cls), std::move(name), host, kListBox) {}

  // LB_GETSEL returns a positive value for a selected item, 0 for an unselected one and LB_ERR
  // (-1) for a bad index, so "> 0" reports bad indexes as unselected.
  bool ItemSelected(std::size_t index) override {
    if (!hwnd_) return Control::ItemSelected(index);
    return ::SendMessageA(hwnd_, LB_GETSEL, index, 0) > 0;
  }

  // A selection change fires OnClick and a double click fires OnDblClick. Any other code returns
  // false, leaving it to the caller.
  bool OnCommand(WORD code) override {
    if (code == LBN_SELCHANGE) {
      Fire("OnClick");
      return true;
    }
    if (code == LBN_DBLCLK) {
      Fire("OnDblClick");
      return true;
    }
    return false;
  }

 protected:
  // LBS_NOTIFY is needed for the LBN_ codes that OnCommand handles. With MultiSelect on,
  // ExtendedSelect (default true) chooses extended selection, and false chooses simple multiple
  // selection. Any BorderStyle other than bsNone gets a sunken client edge.
  HWND CreateHandle(const RECT& bounds) override {
    DWORD style = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | ExtraStyle();
    if (Flag("MultiSelect")) style |= Flag("ExtendedSelect", true) ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    if (Flag("Sorted")) style |= LBS_SORT;
    HWND window =
        MakeWindow("LISTBOX", style, EqualsNoCase(Text("BorderStyle"), "bsNone") ? 0 : WS_EX_CLIENTEDGE, bounds);
    // hwnd_ must be set before FillFromDesign, or SetItems would only store the items and never
    // add them.
    hwnd_ = window;
    FillFromDesign();
    // The stored index is applied only after the items are added, because it refers to a position
    // among them.
    if (auto index = ParseInt32(Stored("ItemIndex"))) SetItemIndex(*index);
    return window;
  }

  bool UsesWindowColor() const override { return true; }
  virtual DWORD ExtraStyle() { return 0; }

  // Reads the window's actual style rather than the stored flags.
  bool MultiSelect() { return (::GetWindowLongA(hwnd_, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0; }

  // In a multi-select list the reported index is the caret (focused) item, not a selection.
  LRESULT ItemIndex() override {
    if (MultiSelect()) return ::SendMessageA(hwnd_, LB_GETCARETINDEX, 0, 0);
    return ListLike::ItemIndex();
  }

  // LB_SETCURSEL applies only to single-selection lists, so a multi-select list is handled
  // differently. All selections are cleared first (index -1 means every item), then the given item
  // is selected and given the caret. A negative index leaves nothing selected.
  void SetItemIndex(int index) override {
    if (!MultiSelect()) {
      ListLike::SetItemIndex(index);
      return;
    }
    ::SendMessageA(hwnd_, LB_SETSEL, FALSE, -1);
    if (index >= 0) {
      ::SendMessageA(hwnd_, LB_SETSEL, TRUE, index);
      ::SendMessageA(hwnd_, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
    }
  }
};

// A list box whose items carry a check mark, drawn before the text. A click on
// the mark or the space bar toggles it and reports OnClickCheck.
class CheckListBox : public ListBox {
 public:
  using ListBox::ListBox;

  // The check state lives in the item data: only the value 1 counts as checked. Without a window,
  // the state comes from Control's stored values.
  bool ItemChecked(std::size_t index) override {
    if (!hwnd_) return Control::ItemChecked(index);
    return ::SendMessageA(hwnd_, LB_GETITEMDATA, index, 0) == 1;
  }

  // The item data is written with 1 or 0, which matches what ItemChecked and OnDrawItem test. Only
  // that item's rectangle is invalidated, so just its mark is redrawn. An out-of-range index makes
  // LB_GETITEMRECT return LB_ERR, and nothing is invalidated.
  void SetItemChecked(std::size_t index, bool checked) override {
    Control::SetItemChecked(index, checked);
    if (!hwnd_) return;
    ::SendMessageA(hwnd_, LB_SETITEMDATA, index, checked ? 1 : 0);
    RECT r;
    if (::SendMessageA(hwnd_, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) != LB_ERR)
      ::InvalidateRect(hwnd_, &r, FALSE);
  }

  // For "Checked[3]" the substring starts after the 8 characters of "Checked[" and is 10 - 9 = 1
  // character long, giving "3". An index that is negative or does not parse falls through to
  // ListBox::Get.
  PropertyRead Get(std::string_view property) override {
    // Checked[i] reads a single mark.
    if (StartsWithNoCase(property, "Checked[") && property.back() == ']')
      if (auto index = ParseInt32(property.substr(8, property.size() - 9)); index && *index >= 0)
        return PropertyRead::Of(EditorBool(ItemChecked(static_cast<size_t>(*index))));
    return ListBox::Get(property);
  }

  // An itemID of -1 means the list has no items, so nothing is drawn but the message still counts
  // as handled. The mark is a square as wide as the item is high, inset by 1 pixel. For a 16-pixel
  // item at left 0 it spans x 1..15, and the text starts at x 18.
  bool OnDrawItem(DRAWITEMSTRUCT* item) override {
    if (item->itemID == static_cast<UINT>(-1)) return true;
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    ::FillRect(dc, &r, host_.Brush(selected ? ::GetSysColor(COLOR_HIGHLIGHT) : BackColor()));
    int box = r.bottom - r.top;
    RECT mark = {r.left + 1, r.top + 1, r.left + box - 1, r.bottom - 1};
    UINT state = DFCS_BUTTONCHECK | DFCS_FLAT | (item->itemData == 1 ? DFCS_CHECKED : 0);
    if (!EffectiveEnabled()) state |= DFCS_INACTIVE;
    ::DrawFrameControl(dc, &mark, DFC_BUTTON, state);
    std::string text = ItemText(static_cast<LRESULT>(item->itemID));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : TextColor());
    RECT textRect = {r.left + box + 2, r.top, r.right, r.bottom};
    ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The focus rectangle covers the whole item and is drawn last, over the mark and the text.
    if (item->itemState & ODS_FOCUS) ::DrawFocusRect(dc, &r);
    return true;
  }

  // Item height is the font height plus 2, with a minimum of 14: tmHeight 13 gives 15 and tmHeight
  // 10 gives 14. The host window's DC is borrowed with the control's font selected, and the old
  // object is restored before the DC is released.
  bool OnMeasureItem(MEASUREITEMSTRUCT* item) override {
    HDC dc = ::GetDC(host_.Window());
    HGDIOBJ old = ::SelectObject(dc, host_.Font(EffectiveFont()));
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(host_.Window(), dc);
    item->itemHeight = static_cast<UINT>(std::max<LONG>(metrics.tmHeight + 2, 14));
    return true;
  }

  // On a left click, LB_ITEMFROMPOINT puts the item index in the low word and a nonzero high word
  // when the point is outside the client area. A click inside the mark square, whose width equals
  // the item height as in OnDrawItem, is remembered rather than toggled at once, and the message
  // still goes on to the list box. The space key toggles the caret item and is swallowed, so the
  // default handling never sees it.
  bool BeforeMessage(UINT message, WPARAM wp, LPARAM lp, LRESULT& result) override {
    if (message == WM_LBUTTONDOWN) {
      // The casts to short keep negative coordinates negative.
      POINT p = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      LRESULT hit = ::SendMessageA(hwnd_, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y));
      if (HIWORD(hit) == 0) {
        RECT r;
        ::SendMessageA(hwnd_, LB_GETITEMRECT, LOWORD(hit), reinterpret_cast<LPARAM>(&r));
        if (p.x < r.left + (r.bottom - r.top)) pendingToggle_ = static_cast<int>(LOWORD(hit));
      }
    } else if (message == WM_KEYDOWN && wp == VK_SPACE) {
      LRESULT index = ::SendMessageA(hwnd_, LB_GETCARETINDEX, 0, 0);
      if (index >= 0) Toggle(static_cast<size_t>(index));
      result = 0;
      return true;
    }
    return false;
  }

  // The toggle runs after the list box has processed the click, so selection and focus have
  // already moved. The pending index is cleared first, so each click toggles at most once.
  void AfterMessage(UINT message, WPARAM wp, LPARAM lp) override {
    (void)wp, (void)lp;
    if (message == WM_LBUTTONDOWN && pendingToggle_ >= 0) {
      int index = pendingToggle_;
      pendingToggle_ = -1;
      Toggle(static_cast<size_t>(index));
    }
  }

 protected:
  // Owner-drawn with a fixed height, while LBS_HASSTRINGS keeps the texts in the list box so that
  // ItemText and Items still work.
  DWORD ExtraStyle() override { return LBS_OWNERDRAWFIXED | LBS_HASSTRINGS; }

  // Subclass is called only after the base class has created and filled the window.
  HWND CreateHandle(const RECT& bounds) override {
    HWND window = ListBox::CreateHandle(bounds);
    Subclass();
    return window;
  }

 private:
  // Clicks and keys on a disabled control change nothing. OnClickCheck fires after the state is
  // written, so handlers read the new state.
  void Toggle(size_t index) {
    if (!EffectiveEnabled()) return;
    SetItemChecked(index, !ItemChecked(index));
    Fire("OnClickCheck");
  }

  // Holds the item index waiting to be toggled by AfterMessage; -1 means none.
  int pendingToggle_ = -1;
};

class ComboBox : public ListLike {
 public:
  ComboBox(std::string cls, std::string name, ControlHost& host)
      : ListLike(std::move(cls), std::move(name), host, kComboBox) {}

  // With a window, Text and Caption read the combo's window text (the edit part) instead of the
  // stored value.
  PropertyRead Get(std::string_view property) override {
    if (hwnd_ && (EqualsNoCase(property, "Text") || EqualsNoCase(property, "Caption")))
      return PropertyRead::Of(WindowText());
    return ListLike::Get(property);
  }

  // A drop-down list has no edit part, so setting the text selects the first item equal to it;
  // matching is exact and case-sensitive. With no match the index is -1, which clears the
  // selection. Editable styles set the window text only when it differs. Both paths return true.
  bool Set(std::string_view property, std::string_view value) override {
    if (hwnd_ && (EqualsNoCase(property, "Text") || EqualsNoCase(property, "Caption"))) {
      if (DropDownList()) {
        std::vector<std::string> items = Items();
        auto it = std::find(items.begin(), items.end(), value);
        SetItemIndex(it == items.end() ? -1 : static_cast<int>(it - items.begin()));
      } else {
        SetWindowTextIfChanged(value);
      }
      return true;
    }
    return ListLike::Set(property, value);
  }

  // A selection change fires OnClick and then OnChange, while typing in the edit part fires
  // OnChange alone.
  bool OnCommand(WORD code) override {
    if (code == CBN_SELCHANGE) {
      // The edit part shows the new item only after this notification; read
      // the selected item so that the handlers see the choice.
      LRESULT index = ItemIndex();
      // The selected item's text is copied into the window first, so the handlers read the new
      // choice as Text. A drop-down list is skipped because it has no edit part.
      if (index >= 0 && !DropDownList()) ::SetWindowTextA(hwnd_, ItemText(index).c_str());
      Fire("OnClick");
      Fire("OnChange");
      return true;
    }
    if (code == CBN_EDITCHANGE) {
      Fire("OnChange");
      return true;
    }
    return false;
  }

 protected:
  // csDropDownList and csOwnerDrawFixed both become a drop-down list and csSimple becomes a simple
  // combo; any other value, including none, gives an editable drop-down. After the items are
  // loaded, a stored ItemIndex of 0 or more selects that item. Otherwise an editable combo gets
  // the stored Text.
  HWND CreateHandle(const RECT& bounds) override {
    std::string style = Text("Style");
    DWORD windowStyle = WS_VSCROLL | CBS_AUTOHSCROLL;
    if (EqualsNoCase(style, "csDropDownList") || EqualsNoCase(style, "csOwnerDrawFixed"))
      windowStyle |= CBS_DROPDOWNLIST;
    else if (EqualsNoCase(style, "csSimple"))
      windowStyle |= CBS_SIMPLE;
    else
      windowStyle |= CBS_DROPDOWN;
    if (Flag("Sorted")) windowStyle |= CBS_SORT;
    HWND window = MakeWindow("COMBOBOX", windowStyle, 0, bounds);
    hwnd_ = window;
    FillFromDesign();
    if (auto index = ParseInt32(Stored("ItemIndex")); index && *index >= 0)
      SetItemIndex(*index);
    else if (!DropDownList())
      ::SetWindowTextA(window, Stored("Text").c_str());
    return window;
  }

  bool UsesWindowColor() const override { return true; }

  // The window's height includes the dropped-down list, so the bottom is extended by DropDownCount
  // rows of 16 pixels before scaling. With the default 8, that is 128 pixels.
  RECT WindowBounds() override {
    RECT r = HostBounds();
    r.bottom += host_.Scaled(static_cast<int>(Number("DropDownCount", 8)) * 16);
    return r;
  }

 private:
  // The low two style bits hold the combo type (CBS_SIMPLE 1, CBS_DROPDOWN 2, CBS_DROPDOWNLIST 3),
  // so masking with 3 compares only the type.
  bool DropDownList() { return (::GetWindowLongA(hwnd_, GWL_STYLE) & 3) == CBS_DROPDOWNLIST; }
};

}  // namespace

// Any class other than the two named ones gets a plain list box.
std::unique_ptr<WindowControl> MakeListControl(const std::string& cls, const std::string& name, ControlHost& host) {
  if (cls == "TCheckListBox") return std::make_unique<CheckListBox>(cls, name, host);
  if (cls == "TComboBox") return std::make_unique<ComboBox>(cls, name, host);
  return std::make_unique<ListBox>(cls, name, host);
}

}  // namespace qm::ui
