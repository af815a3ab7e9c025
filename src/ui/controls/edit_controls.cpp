// Text fields: EDIT windows for edits, mask edits and memos, a rich edit
// window for rich edits. A design's password character masks the field. The
// first read-only memo or rich edit of a page can be watched: once its end
// has been scrolled into view its MaxLength becomes 2147483647, which a
// control rule can test ("the licence has been read").
#include <richedit.h>

#include <algorithm>
#include <cmath>

#include "ui/controls/control_factory.h"
#include "win32/files.h"
#include "win32/library_search.h"

namespace qm::ui {

namespace {

// Setting MaxLength to this value marks a watched text as read to its end; ApplyLimit treats the
// value as no limit.
constexpr std::int64_t kUnlimited = 2147483647;

// Text for an edit window: every line break CR LF.
std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A lone CR, a CR LF pair and a lone LF each become one CR LF; "a\nb\r\nc" therefore gets CR
    // LF after both a and b.
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// How many characters a mask lets the user type, literals included.
size_t MaskLength(std::string_view mask) {
  // Only the part before the first ';' is counted.
  size_t cut = mask.find(';');
  std::string_view body = mask.substr(0, cut);
  size_t length = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    // A backslash and the character it escapes count as one literal, while '!', '>' and '<' count
    // as nothing. Example: !\(999\) counts 5.
    if (c == '\\') {
      ++i;
      ++length;
    } else if (c != '!' && c != '>' && c != '<') {
      ++length;
    }
  }
  return length;
}

enum class EditKind { Edit, MaskEdit, Memo, RichEdit };

// One class for all four kinds; kind_ chooses the window class, the style, and how text is read
// and written.
class EditControl : public WindowControl {
 public:
  EditControl(std::string cls, std::string name, ControlHost& host, EditKind kind)
      : WindowControl(std::move(cls), std::move(name), host), kind_(kind) {}
  bool TakesFocus() const override { return true; }

  PropertyRead Get(std::string_view property) override {
    // Once a window exists, Text and Caption come from it, so the user's typing is seen.
    if (hwnd_ && (EqualsNoCase(property, "Text") || EqualsNoCase(property, "Caption")))
      return PropertyRead::Of(CurrentText());
    if (hwnd_ && EqualsNoCase(property, "SelLength")) {
      DWORD start = 0, end = 0;
      ::SendMessageA(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      return PropertyRead::Of(std::to_string(end - start));
    }
    if (hwnd_ && EqualsNoCase(property, "Modified"))
      return PropertyRead::Of(EditorBool(::SendMessageA(hwnd_, EM_GETMODIFY, 0, 0) != 0));
    // With no stored value, MaxLength reads 0 and ReadOnly reads False.
    if (EqualsNoCase(property, "MaxLength") && !HasStored("MaxLength")) return PropertyRead::Of("0");
    if (EqualsNoCase(property, "ReadOnly") && !HasStored("ReadOnly")) return PropertyRead::Of("False");
    return WindowControl::Get(property);
  }

  bool Set(std::string_view property, std::string_view value) override {
    if (EqualsNoCase(property, "Text") || EqualsNoCase(property, "Caption")) {
      SetText(value);
      return true;
    }
    if (EqualsNoCase(property, "ReadOnly")) {
      bool readOnly = false;
      if (!ParseEditorBool(value, readOnly)) return false;
      Control::Set(property, EditorBool(readOnly));
      if (hwnd_) ::SendMessageA(hwnd_, EM_SETREADONLY, readOnly, 0);
      return true;
    }
    if (EqualsNoCase(property, "MaxLength")) {
      auto length = ParseInt64(value);
      // A value that is not a number, or is negative, is refused.
      if (!length || *length < 0) return false;
      Control::Set(property, std::to_string(*length));
      // ApplyLimit reads the value back from storage, so it has to be stored first.
      ApplyLimit();
      return true;
    }
    if (EqualsNoCase(property, "ScrollBars")) {
      Control::Set(property, value);
      ShowDesignedBars();
      return true;
    }
    if (EqualsNoCase(property, "PasswordChar")) {
      Control::Set(property, value);
      if (hwnd_) ::SendMessageA(hwnd_, EM_SETPASSWORDCHAR, PasswordChar(), 0), ::InvalidateRect(hwnd_, nullptr, TRUE);
      return true;
    }
    return WindowControl::Set(property, value);
  }

  bool LoadFromFile(const std::string& path) override {
    auto content = win32::ReadWholeFile(path);
    if (!content) return false;
    Control::Store("CurrentFile", path);
    if (kind_ == EditKind::RichEdit) {
      // A rich edit loads the file as RTF when it starts with {\rtf, and as plain text otherwise.
      bool rtf = content->rfind("{\\rtf", 0) == 0;
      StreamIn(*content, rtf ? SF_RTF : SF_TEXT);
      return true;
    }
    SetText(WithCrLf(*content));
    return true;
  }

  bool OnCommand(WORD code) override {
    // A rich edit sends EN_CHANGE only because CreateHandle sets ENM_CHANGE in its event mask.
    if (code == EN_CHANGE) {
      Fire("OnChange");
      return true;
    }
    return false;
  }

  HBRUSH OnControlColor(HDC dc) override { return WindowControl::OnControlColor(dc); }

  // --- The scroll watch ---------------------------------------------------------------

  void WatchScrolling(std::function<void()> atEnd) override {
    atEnd_ = std::move(atEnd);
    watching_ = true;
    // A text that fits without scrolling has been seen to its end already
    // (the page's rules run when its binding ends).
    if (EndVisible()) Set("MaxLength", std::to_string(kUnlimited));
  }
  void StopScrollWatch() override {
    watching_ = false;
    atEnd_ = nullptr;
  }

  void FitScrollBars() override {
    // Only memos fit their bars. The average character width comes from the 62-character sample
    // measured in the control's font.
    if (!hwnd_ || kind_ != EditKind::Memo) return;
    HDC dc = ::GetDC(hwnd_);
    HGDIOBJ old = ::SelectObject(dc, host_.Font(EffectiveFont()));
    const char* sample = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size{};
    ::GetTextExtentPoint32A(dc, sample, 62, &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd_, dc);
    double averageWidth = size.cx / 62.0;
    bool wrap = Flag("WordWrap", true);
    size_t longest = 0;
    for (const std::string& line : SplitLines(CurrentText())) longest = std::max(longest, line.size());
    // Example: a longest line of 40 characters at an average of 6.5 pixels needs 261 pixels.
    long neededWidth = std::lround(static_cast<double>(longest) * averageWidth) + 1;
    long lines = static_cast<long>(::SendMessageA(hwnd_, EM_GETLINECOUNT, 0, 0));
    long neededHeight = lines * size.cy;
    ::ShowScrollBar(hwnd_, SB_BOTH, TRUE);
    RECT client;
    ::GetClientRect(hwnd_, &client);
    ShowDesignedBars();
    // A bar the design does not ask for appears only when the text needs it, and a horizontal one
    // appears only without word wrap.
    bool horizontal = designedHorizontal_ || (!wrap && neededWidth >= client.right);
    bool vertical = designedVertical_ || neededHeight + 1 >= client.bottom;
    // ShowDesignedBars has just applied the designed state, so only a bar that differs from it
    // needs another call.
    if (horizontal != designedHorizontal_) ::ShowScrollBar(hwnd_, SB_HORZ, horizontal);
    if (vertical != designedVertical_) ::ShowScrollBar(hwnd_, SB_VERT, vertical);
  }

  void AfterMessage(UINT message, WPARAM wp, LPARAM lp) override {
    (void)lp;
    if (message == WM_KEYUP) {
      if (kind_ == EditKind::MaskEdit) {
        // The mask is filled to its end when nothing is left to select.
        EventInfo info;
        info.keyCode = static_cast<int>(wp);
        size_t mask = MaskLength(Text("EditMask"));
        // With a mask of length 5 and 3 characters typed, hasSelection is true; without a mask,
        // the selection length decides instead.
        info.hasSelection = mask == 0 ? Number("SelLength", 0) > 0 : CurrentText().size() < mask;
        Fire("OnKeyUp", info);
      } else {
        KeyReleased(wp);
      }
    }
    // Only keys, vertical scrolling and the mouse wheel can bring the end of the text into view.
    if (!watching_ || (message != WM_KEYDOWN && message != WM_VSCROLL && message != WM_MOUSEWHEEL)) return;
    // Once the text is marked as read, the watch does nothing more, so atEnd_ runs at most once
    // for each mark.
    if (Number("MaxLength", 0) == kUnlimited) return;
    if (EndVisible()) {
      Set("MaxLength", std::to_string(kUnlimited));
      if (atEnd_) atEnd_();
    }
  }

  // Whether the end of the text is in view: the scroll range left below the
  // position fits in a page.
  bool EndVisible() {
    if (!hwnd_) return false;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!::GetScrollInfo(hwnd_, SB_VERT, &info)) return false;
    int remaining = info.nMax - info.nPos;
    // Example: nMax 99, nPos 60 and nPage 40 leave 39 remaining, which fits in the page; nMax
    // below nPos also counts as being at the end.
    return remaining < 0 || static_cast<int>(info.nPage) >= remaining;
  }

 protected:
  HWND CreateHandle(const RECT& bounds) override {
    DWORD style = 0;
    if (EqualsNoCase(Text("Alignment"), "taRightJustify"))
      style |= ES_RIGHT;
    else if (EqualsNoCase(Text("Alignment"), "taCenter"))
      style |= ES_CENTER;
    if (Flag("ReadOnly")) style |= ES_READONLY;
    if (EqualsNoCase(Text("CharCase"), "ecUpperCase"))
      style |= ES_UPPERCASE;
    else if (EqualsNoCase(Text("CharCase"), "ecLowerCase"))
      style |= ES_LOWERCASE;
    bool multiline = kind_ == EditKind::Memo || kind_ == EditKind::RichEdit;
    if (multiline) {
      style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
      // Without word wrap, the text scrolls sideways instead of breaking into lines.
      if (!Flag("WordWrap", true)) style |= ES_AUTOHSCROLL;
      std::string bars = Text("ScrollBars");
      designedVertical_ = EqualsNoCase(bars, "ssVertical") || EqualsNoCase(bars, "ssBoth");
      designedHorizontal_ = EqualsNoCase(bars, "ssHorizontal") || EqualsNoCase(bars, "ssBoth");
      // The vertical bar exists from the start so that binding can show and
      // hide it; a horizontal one only without word wrap (an edit with a
      // horizontal bar does not wrap).
      style |= WS_VSCROLL;
      if (!Flag("WordWrap", true)) style |= WS_HSCROLL;
    } else {
      style |= ES_AUTOHSCROLL;
    }
    DWORD exStyle = EqualsNoCase(Text("BorderStyle"), "bsNone") ? 0 : WS_EX_CLIENTEDGE;
    const char* windowClass = "EDIT";
    if (kind_ == EditKind::RichEdit) {
      // RICHEDIT_CLASSA is registered by riched20.dll, so the library is loaded before the window
      // is made.
      win32::LoadSystemLibrary("riched20.dll");
      windowClass = RICHEDIT_CLASSA;
    }
    HWND window = MakeWindow(windowClass, style, exStyle, bounds);
    if (!window) return window;
    // hwnd_ is set here because the helpers called below return early without it.
    hwnd_ = window;
    if (kind_ == EditKind::RichEdit) ::SendMessageA(window, EM_SETEVENTMASK, 0, ENM_CHANGE);
    if (char mask = PasswordChar()) ::SendMessageA(window, EM_SETPASSWORDCHAR, static_cast<WPARAM>(mask), 0);
    ApplyLimit();
    SetText(Stored("Text"));
    if (multiline) ShowDesignedBars();
    Subclass();
    return window;
  }

  bool UsesWindowColor() const override { return true; }

 private:
  char PasswordChar() {
    std::string mask = Stored("PasswordChar");
    // Only the first character of the stored value counts; an empty value or a NUL means no
    // masking.
    return !mask.empty() && mask[0] != '\0' ? mask[0] : '\0';
  }

  void ApplyLimit() {
    if (!hwnd_) return;
    std::int64_t limit = Number("MaxLength", 0);
    // A mask edit without a MaxLength is limited to the length of its mask.
    if (kind_ == EditKind::MaskEdit && limit == 0) limit = static_cast<std::int64_t>(MaskLength(Text("EditMask")));
    // Zero, a negative value or the read marker all mean no limit.
    WPARAM value = limit <= 0 || limit >= kUnlimited ? 0x7FFFFFFE : static_cast<WPARAM>(limit);
    // A rich edit takes the limit in the lParam of EM_EXLIMITTEXT, while an EDIT window takes it
    // in the wParam of EM_LIMITTEXT.
    if (kind_ == EditKind::RichEdit)
      ::SendMessageA(hwnd_, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(value));
    else
      ::SendMessageA(hwnd_, EM_LIMITTEXT, value, 0);
  }

  // Recomputes the designed bars from ScrollBars, so a later change to that property takes effect.
  void ShowDesignedBars() {
    if (!hwnd_ || (kind_ != EditKind::Memo && kind_ != EditKind::RichEdit)) return;
    std::string bars = Text("ScrollBars");
    designedVertical_ = EqualsNoCase(bars, "ssVertical") || EqualsNoCase(bars, "ssBoth");
    designedHorizontal_ = EqualsNoCase(bars, "ssHorizontal") || EqualsNoCase(bars, "ssBoth");
    ::ShowScrollBar(hwnd_, SB_VERT, designedVertical_);
    ::ShowScrollBar(hwnd_, SB_HORZ, designedHorizontal_);
  }

  std::string CurrentText() {
    if (kind_ != EditKind::RichEdit) return WindowText();
    // A rich edit is first asked for its length in bytes with CR LF line ends, then for the text
    // itself. The string is cut to the count actually returned.
    GETTEXTLENGTHEX lengthInfo = {GTL_USECRLF | GTL_NUMBYTES, CP_ACP};
    LRESULT length = ::SendMessageA(hwnd_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthInfo), 0);
    if (length <= 0) return {};
    // One extra byte leaves room for the terminating NUL the control writes.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GETTEXTEX get = {static_cast<DWORD>(text.size()), GT_USECRLF, CP_ACP, nullptr, nullptr};
    LRESULT got =
        ::SendMessageA(hwnd_, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
    return text;
  }

  void SetText(std::string_view text) {
    // Without a window, the text is only stored; CreateHandle puts it into the window later.
    if (!hwnd_) {
      Control::Set("Text", text);
      return;
    }
    std::string wanted = kind_ == EditKind::Edit || kind_ == EditKind::MaskEdit ? std::string(text) : WithCrLf(text);
    // Skipping an unchanged text keeps EN_CHANGE, and with it OnChange, from firing needlessly.
    if (CurrentText() == wanted) return;
    ::SetWindowTextA(hwnd_, wanted.c_str());
  }

  struct Stream {
    const std::string* data;
    size_t offset;
  };

  // Gives the rich edit up to wanted bytes from the current offset. A count of 0 ends the stream,
  // and returning 0 reports no error.
  static DWORD CALLBACK ReadStream(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* got) {
    auto* stream = reinterpret_cast<Stream*>(cookie);
    size_t count = std::min(static_cast<size_t>(wanted), stream->data->size() - stream->offset);
    std::copy_n(stream->data->data() + stream->offset, count, buffer);
    stream->offset += count;
    *got = static_cast<LONG>(count);
    return 0;
  }

  void StreamIn(const std::string& data, UINT format) {
    if (!hwnd_) return;
    // The cookie carries both the string and the read offset across the calls to ReadStream.
    Stream stream{&data, 0};
    EDITSTREAM edit = {reinterpret_cast<DWORD_PTR>(&stream), 0, ReadStream};
    ::SendMessageA(hwnd_, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&edit));
  }

  EditKind kind_;
  // Set by WatchScrolling and cleared by StopScrollWatch; AfterMessage acts only while it is set.
  bool watching_ = false;
  std::function<void()> atEnd_;
  // Records whether ScrollBars asks for each bar; FitScrollBars adds only bars beyond these.
  bool designedVertical_ = false;
  bool designedHorizontal_ = false;
};

}  // namespace

std::unique_ptr<WindowControl> MakeEditControl(const std::string& cls, const std::string& name, ControlHost& host) {
  // Class names are matched exactly, and every class not listed becomes a single-line edit.
  EditKind kind = cls == "TMemo"       ? EditKind::Memo
                  : cls == "TRichEdit" ? EditKind::RichEdit
                  : cls == "TMaskEdit" ? EditKind::MaskEdit
                                       : EditKind::Edit;
  return std::make_unique<EditControl>(cls, name, host, kind);
}

}  // namespace qm::ui
