// The HTML viewer of a wizard page: shows the small HTML the support pages use
// (see model/html_document.h), word-wrapped and scrollable. Links are hot
// spots: a click reports OnHotSpotClick, and a link the handler leaves alone
// opens in the viewer when it names a page or text file. A page with a meta
// refresh reports OnMetaRefresh when it is shown.
#include <algorithm>

#include "ui/controls/control_factory.h"
#include "ui/model/html_document.h"
#include "win32/files.h"

namespace qm::ui {

namespace {

// The gap in pixels on every side of the laid-out content.
constexpr int kMargin = 6;
// Posted to the viewer itself: a loaded page's refresh is reported once the
// loading (and a binding that loaded it) is over, as the viewer reports it
// after reading the page.
constexpr UINT kReportRefresh = WM_APP + 1;

// One laid-out word, list marker or rule. rect is in content coordinates before scrolling. The
// text "\x01" marks a rule. A non-empty link makes the piece a hot spot.
struct Piece {
  RECT rect;
  std::string text;
  FontDesc font;
  std::string link;
};

class HtmlView : public PaintedControl {
 public:
  using PaintedControl::PaintedControl;
  bool TakesFocus() const override { return true; }

  // An unreadable file returns false and leaves the current page alone. The extension is checked
  // in lower case, so "Help.HTML" parses as HTML, and anything else is shown as plain text.
  bool LoadFromFile(const std::string& path) override {
    auto content = win32::ReadWholeFile(path);
    if (!content) return false;
    std::string ext = ToLower(ExtractFileName(path));
    bool html = ext.size() > 4 && (ext.rfind(".htm") == ext.size() - 4 || ext.rfind(".html") == ext.size() - 5);
    // CurrentFile is stored before Show, so links followed from the new page resolve against its
    // folder.
    Control::Store("CurrentFile", path);
    Show(html ? ParseHtml(*content) : PlainTextDocument(*content));
    return true;
  }

  PropertyRead Get(std::string_view property) override {
    // DocumentTitle is the title of the page last shown.
    if (EqualsNoCase(property, "DocumentTitle")) return PropertyRead::Of(document_.title);
    if (EqualsNoCase(property, "CurrentFile")) return PropertyRead::Of(Stored("CurrentFile"));
    return PaintedControl::Get(property);
  }

  bool Set(std::string_view property, std::string_view value) override {
    if (EqualsNoCase(property, "Text")) {
      // A page given as text: no file behind it.
      Control::Store("Text", value);
      // With CurrentFile cleared, Follow finds no base folder, so relative links from a text page
      // open nothing.
      Control::Store("CurrentFile", "");
      Show(ParseHtml(value));
      return true;
    }
    return PaintedControl::Set(property, value);
  }

 protected:
  DWORD PaintedStyle() override { return WS_VSCROLL; }
  bool UsesWindowColor() const override { return true; }

  // Word widths and line heights depend on the font, so the whole page is laid out again.
  void FontChanged() override { Layout(); }

  bool HandleMessage(UINT message, WPARAM wp, LPARAM lp, LRESULT& result) override {
    switch (message) {
      case kReportRefresh:
        // The load count posted with the message must still match, so a report queued for a page
        // that was replaced since is dropped.
        if (document_.refresh && wp == loads_) {
          EventInfo info;
          info.delaySeconds = document_.refresh->delaySeconds;
          info.url = document_.refresh->url;
          Fire("OnMetaRefresh", info);
        }
        result = 0;
        return true;
      case WM_SIZE:
        // Lines wrap to the new width. Returning false lets the message continue to the base
        // handling.
        Layout();
        return false;
      case WM_VSCROLL:
        Scroll(LOWORD(wp));
        result = 0;
        return true;
      case WM_MOUSEWHEEL:
        // A wheel step of 120 scrolls 60 pixels; scrolling up gives a positive delta, which lowers
        // the position.
        ScrollTo(scroll_ - GET_WHEEL_DELTA_WPARAM(wp) / 2);
        result = 0;
        return true;
      case WM_SETCURSOR: {
        POINT p;
        ::GetCursorPos(&p);
        ::ScreenToClient(hwnd_, &p);
        // The hand cursor shows only over a link in the client area; elsewhere the default cursor
        // handling runs.
        if (LOWORD(lp) == HTCLIENT && LinkAt(p.x, p.y)) {
          ::SetCursor(::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
          result = TRUE;
          return true;
        }
        return false;
      }
      case WM_LBUTTONDOWN:
        ::SetFocus(hwnd_);
        return false;
      case WM_GETDLGCODE:
        // Asking for arrow keys keeps dialog navigation from taking them before the viewer sees
        // them.
        result = DLGC_WANTARROWS;
        return true;
      case WM_KEYDOWN:
        // Arrow keys move 16 pixels, and page keys move a client height less 16. The message still
        // goes on afterwards.
        if (wp == VK_DOWN)
          ScrollTo(scroll_ + 16);
        else if (wp == VK_UP)
          ScrollTo(scroll_ - 16);
        else if (wp == VK_NEXT)
          ScrollTo(scroll_ + PageHeight());
        else if (wp == VK_PRIOR)
          ScrollTo(scroll_ - PageHeight());
        return false;
    }
    return false;
  }

  void Paint(HDC dc, const RECT& client) override {
    PaintBackground(dc, client);
    ::SetBkMode(dc, TRANSPARENT);
    for (const Piece& piece : pieces_) {
      RECT r = piece.rect;
      ::OffsetRect(&r, 0, -scroll_);
      // Pieces lying wholly above or below the client area are not drawn.
      if (r.bottom < 0 || r.top > client.bottom) continue;
      if (piece.text == "\x01") {  // a rule
        // A rule is a one-pixel line through the middle of its 8-pixel band.
        RECT line = {r.left, (r.top + r.bottom) / 2, r.right, (r.top + r.bottom) / 2 + 1};
        ::FillRect(dc, &line, host_.Brush(::GetSysColor(COLOR_BTNSHADOW)));
        continue;
      }
      HGDIOBJ old = ::SelectObject(dc, host_.Font(piece.font));
      ::SetTextColor(dc, piece.link.empty() ? ToColorRef(piece.font.color) : RGB(0, 0, 238));
      ::TextOutA(dc, r.left, r.top, piece.text.c_str(), static_cast<int>(piece.text.size()));
      ::SelectObject(dc, old);
    }
  }

  void Clicked(int x, int y) override {
    const Piece* piece = LinkAt(x, y);
    if (!piece) return;
    EventInfo info;
    info.url = piece->link;
    // The link is copied before firing, because a handler may load another page, and that clears
    // the pieces this pointer points into.
    std::string url = piece->link;
    Fire("OnHotSpotClick", info);
    // The handler sets handled to keep the viewer from opening the link itself.
    if (!info.handled) Follow(url);
  }

 private:
  void Show(HtmlDocument document) {
    document_ = std::move(document);
    // A new page always starts at the top. The load count marks which page a queued refresh report
    // belongs to.
    scroll_ = 0;
    ++loads_;
    Layout();
    // The refresh is reported by posted message, so it arrives only after the current loading call
    // has returned.
    if (document_.refresh && hwnd_) ::PostMessageA(hwnd_, kReportRefresh, loads_, 0);
  }

  // A link the page's handler did not take: a page or text file next to the
  // one shown opens here.
  void Follow(const std::string& url) {
    // The fragment is dropped. Targets containing a colon, such as URLs or drive paths, are
    // ignored, and nothing opens without a current file. From "C:\help\index.htm",
    // "sub/page.html#top" becomes "C:\help\sub\page.html", which opens only if it exists.
    std::string target = url.substr(0, url.find('#'));
    if (target.empty() || target.find(':') != std::string::npos) return;
    std::string base = ExtractFileDir(Stored("CurrentFile"));
    if (base.empty()) return;
    std::string path = WithTrailingBackslash(base) + ReplaceAll(target, "/", "\\");
    std::string lower = ToLower(path);
    bool page =
        lower.size() > 4 && (lower.substr(lower.size() - 4) == ".htm" || lower.substr(lower.size() - 5) == ".html" ||
                             lower.substr(lower.size() - 4) == ".txt");
    if (page && win32::FileExists(path)) LoadFromFile(path);
  }

  FontDesc FontFor(const HtmlRun& run) {
    FontDesc font = EffectiveFont();
    // Index 0 is body text and 1 to 6 are heading levels; the clamp keeps any other value in
    // range. A 16-pixel font at heading 2 becomes 24.
    static constexpr double kHeadingScale[] = {1.0, 2.0, 1.5, 1.17, 1.0, 0.83, 0.67};
    font.height = static_cast<int>(font.height * kHeadingScale[std::clamp(run.heading, 0, 6)]);
    // Bold, italic and underline from the run add to the base font and never clear it.
    font.bold = font.bold || run.bold;
    font.italic = font.italic || run.italic;
    font.underline = font.underline || run.underline;
    if (run.preformatted) font.name = "Courier New";
    return font;
  }

  int PageHeight() {
    RECT client;
    ::GetClientRect(hwnd_, &client);
    // A page step is the client height less 16 pixels, but never below 16.
    return std::max<int>(client.bottom - 16, 16);
  }

  void Layout() {
    pieces_.clear();
    if (!hwnd_) return;
    RECT client;
    ::GetClientRect(hwnd_, &client);
    // The text width is the client width less both margins, at least 40. A 300-pixel client gives
    // 288.
    int width = std::max<int>(client.right - 2 * kMargin, 40);
    HDC dc = ::GetDC(hwnd_);
    int y = kMargin;
    for (const HtmlBlock& block : document_.blocks) {
      // Each indent level shifts the block 20 pixels right.
      int left = kMargin + block.indent * 20;
      if (block.kind == HtmlBlock::Kind::Rule) {
        pieces_.push_back({{kMargin, y, kMargin + width, y + 8}, "\x01", {}, {}});
        y += 8;
        continue;
      }
      int lineHeight = 0, x = left;
      std::vector<size_t> line;  // pieces of the current line
      // Closes the current line: sets its height, centers it if needed, and moves y down to start
      // the next line at the block's left edge.
      auto endLine = [&]() {
        // A line with no pieces still takes one line of the base font, so empty blocks keep their
        // height.
        if (line.empty() && lineHeight == 0) {
          TEXTMETRICA metrics{};
          ::SelectObject(dc, host_.Font(EffectiveFont()));
          ::GetTextMetricsA(dc, &metrics);
          lineHeight = metrics.tmHeight;
        }
        if (block.centered && !line.empty()) {
          int used = pieces_[line.back()].rect.right - left;
          int shift = std::max(0, (width - used) / 2);
          for (size_t index : line) ::OffsetRect(&pieces_[index].rect, shift, 0);
        }
        // Every piece on the line gets the tallest run's height, so mixed fonts share one baseline
        // row.
        for (size_t index : line) pieces_[index].rect.bottom = pieces_[index].rect.top + lineHeight;
        y += lineHeight;
        line.clear();
        lineHeight = 0;
        x = left;
      };
      if (block.kind == HtmlBlock::Kind::ListItem) {
        FontDesc font = EffectiveFont();
        ::SelectObject(dc, host_.Font(font));
        // The list marker sits in the 12 pixels left of the item's text and counts as the line's
        // first piece.
        pieces_.push_back({{left - 12, y, left, y}, "\x95", font, {}});
        line.push_back(pieces_.size() - 1);
      }
      for (const HtmlRun& run : block.runs) {
        FontDesc font = FontFor(run);
        ::SelectObject(dc, host_.Font(font));
        TEXTMETRICA metrics{};
        ::GetTextMetricsA(dc, &metrics);
        // Words with the blank that follows them, so lines break between words.
        size_t start = 0;
        while (start < run.text.size()) {
          // A preformatted run is kept as one piece. Other text is cut after each blank, so "see
          // the docs" becomes "see ", "the " and "docs".
          size_t end = run.preformatted ? run.text.size() : run.text.find(' ', start);
          end = end == std::string::npos ? run.text.size() : end + 1;
          std::string word = run.text.substr(start, end - start);
          SIZE size{};
          ::GetTextExtentPoint32A(dc, word.c_str(), static_cast<int>(word.size()), &size);
          // A word that would pass the right edge starts a new line, unless it is the first word
          // on the line, so a word wider than the line still gets placed.
          if (x + size.cx > left + width && x > left) endLine();
          pieces_.push_back({{x, y, x + size.cx, y}, word, font, run.link});
          line.push_back(pieces_.size() - 1);
          lineHeight = std::max<int>(lineHeight, metrics.tmHeight);
          x += size.cx;
          start = end;
        }
      }
      endLine();
      // Blocks without runs get no extra gap after them.
      if (block.runs.empty()) continue;
      y += 2;
    }
    ::ReleaseDC(hwnd_, dc);
    // The content height is the last y plus the bottom margin.
    contentHeight_ = y + kMargin;
    // The range runs over the content height, and the page size is the client height.
    SCROLLINFO info = {sizeof info,
                       SIF_RANGE | SIF_PAGE | SIF_POS,
                       0,
                       std::max(contentHeight_ - 1, 0),
                       static_cast<UINT>(client.bottom),
                       scroll_,
                       0};
    ::SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
    // Re-clamps the position to the new content height, for example after the window grows.
    ScrollTo(scroll_);
    Invalidate();
  }

  void Scroll(WORD request) {
    switch (request) {
      case SB_LINEUP:
        ScrollTo(scroll_ - 16);
        break;
      case SB_LINEDOWN:
        ScrollTo(scroll_ + 16);
        break;
      case SB_PAGEUP:
        ScrollTo(scroll_ - PageHeight());
        break;
      case SB_PAGEDOWN:
        ScrollTo(scroll_ + PageHeight());
        break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        ::GetScrollInfo(hwnd_, SB_VERT, &info);
        // The thumb uses the live tracking position so the page follows the drag.
        ScrollTo(info.nTrackPos);
        break;
      }
      case SB_TOP:
        ScrollTo(0);
        break;
      case SB_BOTTOM:
        // Asking for the full content height is clamped by ScrollTo to the last full page.
        ScrollTo(contentHeight_);
        break;
    }
  }

  void ScrollTo(int position) {
    RECT client;
    ::GetClientRect(hwnd_, &client);
    // The position stays between 0 and the content height less the client height. With 1000 pixels
    // of content and a 300-pixel client, the limit is 700.
    int limit = std::max<int>(contentHeight_ - client.bottom, 0);
    int next = std::clamp(position, 0, limit);
    // An unchanged position leaves the scroll bar and the window untouched.
    if (next == scroll_) return;
    scroll_ = next;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = scroll_;
    ::SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
    Invalidate();
  }

  const Piece* LinkAt(int x, int y) {
    for (const Piece& piece : pieces_) {
      if (piece.link.empty()) continue;
      RECT r = piece.rect;
      ::OffsetRect(&r, 0, -scroll_);
      POINT p{x, y};
      // The first link piece under the point in client coordinates wins.
      if (::PtInRect(&r, p)) return &piece;
    }
    return nullptr;
  }

  HtmlDocument document_;
  // Rebuilt by every layout, and cleared before the window exists.
  std::vector<Piece> pieces_;
  // The current vertical scroll position, in pixels from the top of the content.
  int scroll_ = 0;
  // The total laid-out height in pixels, which bounds ScrollTo.
  int contentHeight_ = 0;
  WPARAM loads_ = 0;  // a refresh reported late belongs to the page it came with
};

}  // namespace

std::unique_ptr<WindowControl> MakeHtmlControl(const std::string& cls, const std::string& name, ControlHost& host) {
  return std::make_unique<HtmlView>(cls, name, host);
}

}  // namespace qm::ui
