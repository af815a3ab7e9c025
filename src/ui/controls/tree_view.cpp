// Tree views (SysTreeView32). Nodes are the window's items, starting with
// those the design holds; a node's data is kept in the item's parameter. A
// component tree shows check-box images for selected (1) and not selected (0)
// components.
#include "ui/controls/control_factory.h"
#include "ui/forms/tree_nodes.h"
#include "win32/handles.h"

namespace qm::ui {

namespace {

// Two 16 x 16 check boxes, unchecked and checked, drawn by the system.
HIMAGELIST ComponentImages() {
  static HIMAGELIST list = [] {
    constexpr int kSize = 16;
    HIMAGELIST images = ImageList_Create(kSize, kSize, ILC_COLOR24 | ILC_MASK, 2, 0);
    HDC screen = ::GetDC(nullptr);
    for (int checked = 0; checked < 2; ++checked) {
      HDC dc = ::CreateCompatibleDC(screen);
      HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kSize, kSize);
      HGDIOBJ old = ::SelectObject(dc, bitmap);
      RECT all = {0, 0, kSize, kSize};
      HBRUSH magenta = ::CreateSolidBrush(RGB(255, 0, 255));
      ::FillRect(dc, &all, magenta);
      ::DeleteObject(magenta);
      RECT box = {2, 2, 15, 15};
      ::DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0));
      ::SelectObject(dc, old);
      ::DeleteDC(dc);
      ImageList_AddMasked(images, bitmap, RGB(255, 0, 255));
      ::DeleteObject(bitmap);
    }
    ::ReleaseDC(nullptr, screen);
    return images;
  }();
  return list;
}

class TreeView : public WindowControl {
 public:
  using WindowControl::WindowControl;
  bool TakesFocus() const override { return true; }

  // The nodes the design holds; the window shows them once it exists.
  void TakeDesignData(const forms::Object& object) override { designNodes_ = forms::read_tree_nodes(object); }

  void ClearNodes() override {
    if (hwnd_) TreeView_DeleteAllItems(hwnd_);
  }

  NodeId AddNode(NodeId parent, const std::string& text, int data) override {
    if (!hwnd_) return 0;
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent ? reinterpret_cast<HTREEITEM>(parent) : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    std::string copy = text;
    insert.item.pszText = copy.data();
    insert.item.lParam = data;
    return static_cast<NodeId>(::SendMessageA(hwnd_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  }

  std::vector<NodeId> Nodes() override {
    std::vector<NodeId> nodes;
    if (hwnd_) Collect(TreeView_GetRoot(hwnd_), nodes);
    return nodes;
  }

  NodeId NodeParent(NodeId node) override {
    return hwnd_ && node ? reinterpret_cast<NodeId>(TreeView_GetParent(hwnd_, reinterpret_cast<HTREEITEM>(node))) : 0;
  }

  std::string NodeText(NodeId node) override {
    if (!hwnd_ || !node) return {};
    char buffer[1024] = {};
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(node);
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    ::SendMessageA(hwnd_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return buffer;
  }

  void SetNodeText(NodeId node, const std::string& text) override {
    if (!hwnd_ || !node) return;
    std::string copy = text;
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(node);
    item.pszText = copy.data();
    ::SendMessageA(hwnd_, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }

  int NodeData(NodeId node) override { return static_cast<int>(Item(node, TVIF_PARAM).lParam); }

  void SetNodeImage(NodeId node, int image) override {
    if (!hwnd_ || !node) return;
    TVITEMA item = {};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = reinterpret_cast<HTREEITEM>(node);
    item.iImage = item.iSelectedImage = image;
    ::SendMessageA(hwnd_, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }

  int NodeImage(NodeId node) override { return Item(node, TVIF_IMAGE).iImage; }

  NodeId SelectedNode() override { return hwnd_ ? reinterpret_cast<NodeId>(TreeView_GetSelection(hwnd_)) : 0; }

  void SelectNode(NodeId node) override {
    if (hwnd_) TreeView_SelectItem(hwnd_, reinterpret_cast<HTREEITEM>(node));
  }

  void ExpandAll() override {
    for (NodeId node : Nodes()) TreeView_Expand(hwnd_, reinterpret_cast<HTREEITEM>(node), TVE_EXPAND);
  }

  bool Set(std::string_view property, std::string_view value) override {
    if (EqualsNoCase(property, "HideSelection")) {
      bool hide = true;
      if (!ParseEditorBool(value, hide)) return false;
      Control::Set(property, EditorBool(hide));
      if (hwnd_) {
        LONG style = ::GetWindowLongA(hwnd_, GWL_STYLE);
        ::SetWindowLongA(hwnd_, GWL_STYLE, hide ? style & ~TVS_SHOWSELALWAYS : style | TVS_SHOWSELALWAYS);
      }
      return true;
    }
    if (EqualsNoCase(property, "ComponentImages")) {
      Control::Set(property, value);
      if (hwnd_ && EqualsNoCase(value, "True")) TreeView_SetImageList(hwnd_, ComponentImages(), TVSIL_NORMAL);
      return true;
    }
    return WindowControl::Set(property, value);
  }

  PropertyRead Get(std::string_view property) override {
    if (hwnd_ && EqualsNoCase(property, "Selected")) return PropertyRead::Of(NodeText(SelectedNode()));
    if (hwnd_ && EqualsNoCase(property, "Items.Count")) return PropertyRead::Of(std::to_string(Nodes().size()));
    return WindowControl::Get(property);
  }

  bool OnNotify(NMHDR* header, LRESULT& result) override {
    switch (header->code) {
      case TVN_SELCHANGEDA:
      case TVN_SELCHANGEDW:
        Fire("OnChange");
        result = 0;
        return true;
      case NM_CLICK:
      case NM_RCLICK: {
        // The tree view keeps the mouse release to itself and reports a click.
        EventInfo info;
        DWORD pos = ::GetMessagePos();
        info.x = static_cast<short>(LOWORD(pos));
        info.y = static_cast<short>(HIWORD(pos));
        TVHITTESTINFO hit = {};
        hit.pt = {info.x, info.y};
        ::ScreenToClient(hwnd_, &hit.pt);
        TreeView_HitTest(hwnd_, &hit);
        info.onNodeIcon = (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMSTATEICON)) != 0;
        if (hit.hItem && (hit.flags & TVHT_ONITEM)) TreeView_SelectItem(hwnd_, hit.hItem);
        Fire("OnMouseUp", info);
        result = 0;
        return true;
      }
    }
    return false;
  }

  void AfterMessage(UINT message, WPARAM wp, LPARAM) override {
    if (message != WM_KEYUP) return;
    EventInfo info;
    info.keyCode = static_cast<int>(wp);
    RECT r = {};
    if (HTREEITEM selected = TreeView_GetSelection(hwnd_)) {
      TreeView_GetItemRect(hwnd_, selected, &r, TRUE);
      POINT corner = {r.right, r.bottom};
      ::ClientToScreen(hwnd_, &corner);
      info.x = corner.x;
      info.y = corner.y;
    }
    Fire("OnKeyUp", info);
  }

 protected:
  bool TextIsWindowText() const override { return false; }
  bool UsesWindowColor() const override { return true; }

  HWND CreateHandle(const RECT& bounds) override {
    DWORD style = 0;
    if (Flag("ShowButtons", true)) style |= TVS_HASBUTTONS;
    if (Flag("ShowLines", true)) style |= TVS_HASLINES;
    if (Flag("ShowRoot", true)) style |= TVS_LINESATROOT;
    if (!Flag("HideSelection", true)) style |= TVS_SHOWSELALWAYS;
    // Node texts are never edited in place: a wizard's trees only offer choices.
    hwnd_ = MakeWindow(WC_TREEVIEWA, style, EqualsNoCase(Text("BorderStyle"), "bsNone") ? 0 : WS_EX_CLIENTEDGE, bounds);
    Subclass();
    AddDesignNodes(0, designNodes_);
    designNodes_.clear();
    return hwnd_;
  }

 private:
  TVITEMA Item(NodeId node, UINT mask) {
    TVITEMA item = {};
    if (!hwnd_ || !node) return item;
    item.mask = mask;
    item.hItem = reinterpret_cast<HTREEITEM>(node);
    ::SendMessageA(hwnd_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item;
  }

  void AddDesignNodes(NodeId parent, const std::vector<forms::TreeNode>& nodes) {
    for (const forms::TreeNode& node : nodes) AddDesignNodes(AddNode(parent, node.text, 0), node.children);
  }

  void Collect(HTREEITEM item, std::vector<NodeId>& nodes) {
    for (; item; item = TreeView_GetNextSibling(hwnd_, item)) {
      nodes.push_back(reinterpret_cast<NodeId>(item));
      Collect(TreeView_GetChild(hwnd_, item), nodes);
    }
  }

  std::vector<forms::TreeNode> designNodes_;
};

}  // namespace

std::unique_ptr<WindowControl> MakeTreeControl(const std::string& cls, const std::string& name, ControlHost& host) {
  return std::make_unique<TreeView>(cls, name, host);
}

}  // namespace qm::ui
