// Page controls: a tab strip (SysTabControl32) with one tab per visible tab
// sheet. The sheets are logical containers; the controls on a sheet are shown
// only while it is the active page.
#include <vector>

#include "ui/controls/control_factory.h"

namespace qm::ui {

namespace {

// Declared here because TabSheet::WindowBounds and TabSheet::Set, defined after PageControl, cast
// their parent to it.
class PageControl;

// A sheet has no window of its own. Its bounds come from its parent page control, and it paints
// only its background.
class TabSheet : public PaintedControl {
 public:
  using PaintedControl::PaintedControl;
  bool IsContainer() const override { return true; }

  // A sheet fills its page control's display area.
  RECT WindowBounds() override;
  bool Set(std::string_view property, std::string_view value) override;
  // A sheet's tab is shown unless TabVisible is stored as false.
  bool TabVisible() { return Flag("TabVisible", true); }

 protected:
  void Paint(HDC dc, const RECT& client) override { PaintBackground(dc, client); }
};

class PageControl : public WindowControl {
 public:
  using WindowControl::WindowControl;
  bool IsContainer() const override { return true; }
  bool TakesFocus() const override { return false; }

  // Children are placed relative to the top-left corner of the display area below the tabs, not
  // the control's corner.
  POINT ChildOffset() override {
    RECT display = DisplayRect();
    return {display.left, display.top};
  }

  // Returns the area below the tabs in the control's own coordinates, with the origin moved to
  // 0,0. Without a window, the area is estimated as 4 pixels in on each side and 20 more at the
  // top, so 200x100 gives {4, 24, 196, 96}.
  RECT DisplayRect() {
    RECT r = HostBounds();
    POINT origin = {r.left, r.top};
    ::OffsetRect(&r, -origin.x, -origin.y);
    if (hwnd_)
      TabCtrl_AdjustRect(hwnd_, FALSE, &r);
    else
      ::InflateRect(&r, -4, -4), r.top += 20;
    return r;
  }

  // Children that are not sheets are always shown; a sheet is shown only when its name matches the
  // active page, ignoring case.
  bool ShowsChild(WindowControl& child) override {
    auto* sheet = dynamic_cast<TabSheet*>(&child);
    return !sheet || EqualsNoCase(sheet->Name(), ActivePage());
  }

  std::vector<TabSheet*> Sheets() {
    std::vector<TabSheet*> sheets;
    for (Control* child : Children())
      if (auto* sheet = dynamic_cast<TabSheet*>(child)) sheets.push_back(sheet);
    return sheets;
  }

  // A stored name wins, even one that matches no sheet. With none stored, the first sheet with a
  // visible tab is active; with no such sheet, the result is empty.
  std::string ActivePage() {
    std::string active = Stored("ActivePage");
    if (active.empty()) {
      for (TabSheet* sheet : Sheets())
        if (sheet->TabVisible()) return sheet->Name();
    }
    return active;
  }

  // The index counts only visible sheets, in the same order as the tabs. It is -1 when the active
  // page has no visible tab.
  PropertyRead Get(std::string_view property) override {
    if (EqualsNoCase(property, "ActivePage")) return PropertyRead::Of(ActivePage());
    if (EqualsNoCase(property, "TabIndex") || EqualsNoCase(property, "ActivePageIndex")) {
      std::vector<TabSheet*> sheets = VisibleSheets();
      for (size_t i = 0; i < sheets.size(); ++i)
        if (EqualsNoCase(sheets[i]->Name(), ActivePage())) return PropertyRead::Of(std::to_string(i));
      return PropertyRead::Of("-1");
    }
    return WindowControl::Get(property);
  }

  // Matching a name ignores case, but the sheet's own spelling is what gets stored. An unknown
  // name, a non-number or an index outside the visible sheets returns false and changes nothing.
  bool Set(std::string_view property, std::string_view value) override {
    if (EqualsNoCase(property, "ActivePage")) {
      for (TabSheet* sheet : Sheets())
        if (EqualsNoCase(sheet->Name(), value)) {
          Activate(sheet->Name());
          return true;
        }
      return false;
    }
    if (EqualsNoCase(property, "TabIndex") || EqualsNoCase(property, "ActivePageIndex")) {
      auto index = ParseInt32(value);
      std::vector<TabSheet*> sheets = VisibleSheets();
      if (!index || *index < 0 || static_cast<size_t>(*index) >= sheets.size()) return false;
      Activate(sheets[static_cast<size_t>(*index)]->Name());
      return true;
    }
    return WindowControl::Set(property, value);
  }

  // The tab index maps to VisibleSheets in the order RefreshTabs inserted them. OnChange fires
  // even when the index maps to no sheet.
  bool OnNotify(NMHDR* header, LRESULT& result) override {
    if (header->code != TCN_SELCHANGE) return false;
    int index = TabCtrl_GetCurSel(hwnd_);
    std::vector<TabSheet*> sheets = VisibleSheets();
    if (index >= 0 && static_cast<size_t>(index) < sheets.size()) Activate(sheets[static_cast<size_t>(index)]->Name());
    Fire("OnChange");
    result = 0;
    return true;
  }

  // Tabs follow the sheets' captions and visibility.
  void RefreshTabs() {
    // All tabs are removed and rebuilt from the visible sheets. If the active page has no visible
    // tab, selected stays -1 and no tab is selected.
    if (!hwnd_) return;
    TabCtrl_DeleteAllItems(hwnd_);
    std::vector<TabSheet*> sheets = VisibleSheets();
    int selected = -1;
    for (size_t i = 0; i < sheets.size(); ++i) {
      std::string caption = sheets[i]->Text("Caption");
      TCITEMA item = {};
      item.mask = TCIF_TEXT;
      item.pszText = caption.data();
      ::SendMessageA(hwnd_, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
      if (EqualsNoCase(sheets[i]->Name(), ActivePage())) selected = static_cast<int>(i);
    }
    TabCtrl_SetCurSel(hwnd_, selected);
  }

  // Tabs are built when the host is shown, since sheets and captions may have been set before the
  // window existed.
  void OnHostShown() override { RefreshTabs(); }

 protected:
  // The tab control's window text is not used as this control's Caption.
  bool TextIsWindowText() const override { return false; }

  HWND CreateHandle(const RECT& bounds) override {
    hwnd_ = MakeWindow(WC_TABCONTROLA, TCS_TABS, 0, bounds);
    return hwnd_;
  }

  // The tab height follows the font and moves the display area, so the tabs are rebuilt before the
  // layout is applied again.
  void FontChanged() override {
    RefreshTabs();
    ApplyLayout();
  }

 private:
  std::vector<TabSheet*> VisibleSheets() {
    std::vector<TabSheet*> visible;
    for (TabSheet* sheet : Sheets())
      if (sheet->TabVisible()) visible.push_back(sheet);
    return visible;
  }

  // The name is stored first, because RefreshTabs and ApplyState both read ActivePage. ApplyState
  // then shows or hides the sheets through ShowsChild.
  void Activate(const std::string& name) {
    Control::Set("ActivePage", name);
    RefreshTabs();
    ApplyState();
  }
};

// The parent's display area is shifted by the parent's own host position, so the sheet covers
// exactly the area below the tabs. Under any other parent, the sheet keeps its own bounds.
RECT TabSheet::WindowBounds() {
  auto* pages = dynamic_cast<PageControl*>(Parent());
  if (!pages) return HostBounds();
  RECT outer = pages->HostBounds();
  RECT display = pages->DisplayRect();
  ::OffsetRect(&display, outer.left, outer.top);
  return display;
}

// Tabs are refreshed only after the new value is stored, so the rebuilt tab reads the new caption
// or visibility. The base result is returned unchanged.
bool TabSheet::Set(std::string_view property, std::string_view value) {
  bool done = PaintedControl::Set(property, value);
  if (EqualsNoCase(property, "Caption") || EqualsNoCase(property, "TabVisible"))
    if (auto* pages = dynamic_cast<PageControl*>(Parent())) pages->RefreshTabs();
  return done;
}

}  // namespace

// Any class other than TTabSheet becomes a page control.
std::unique_ptr<WindowControl> MakePageControl(const std::string& cls, const std::string& name, ControlHost& host) {
  if (cls == "TTabSheet") return std::make_unique<TabSheet>(cls, name, host);
  return std::make_unique<PageControl>(cls, name, host);
}

}  // namespace qm::ui
