/*
 * Hosts one wizard page as a top-level window built from a form design file. Loading reads the
 * design, rejects unpublished event handlers, creates the host window and every control, orders
 * them for tabbing and applies the form's state. Show prepares the page whenever it comes on
 * screen from hidden: system menu, target path, auto-complete, glass frame, layout and state. The
 * window procedure routes Win32 messages to the control owning the source window or id, paints
 * background and glass, holds the design size and forwards close, minimise, About and timer events
 * to the owner. Fonts and brushes are cached per description or colour in the host.
 */
#include "ui/host/dialog_host.h"

#include <shlwapi.h>

#include <algorithm>
#include <stdexcept>

#include "ui/binding/target_folder.h"
#include "ui/controls/control_factory.h"
#include "ui/forms/form_reader.h"
#include "ui/handlers/html_links.h"
#include "ui/host/glass_system.h"
#include "ui/model/colors.h"
#include "ui/model/design_values.h"
#include "win32/library_search.h"

namespace qm::ui {

namespace {

// The window class every page host is created with, registered by RegisterHostClass.
constexpr const char* kHostClass = "QuillmereWizardPage";
constexpr UINT_PTR kOneSecondTimer = 1;
// Timer ids: the one-second tick goes to the owner's SecondTick, the meta timer to
// MetaRefreshTimer.
constexpr UINT_PTR kMetaTimer = 2;
// Command id of the About item appended to the system menu, matched in WM_SYSCOMMAND.
constexpr UINT kAboutCommand = 1025;
// Posted to the host after a click, so the default-button look is updated only once the focus has
// moved.
constexpr UINT kFocusMoved = WM_APP + 1;
constexpr WPARAM kMoveByCaption = SC_MOVE | HTCAPTION;  // 61458: a drag by the caption
constexpr const char* kAboutText = "About Quillmere Wizard...";

// The current directory for the life of the object.
class DirectoryScope {
 public:
  // Records the current directory, then switches to folder unless it is empty; the destructor
  // switches back to the recorded one.
  explicit DirectoryScope(const std::string& folder) {
    char buffer[MAX_PATH] = {};
    ::GetCurrentDirectoryA(sizeof buffer, buffer);
    previous_ = buffer;
    if (!folder.empty()) ::SetCurrentDirectoryA(folder.c_str());
  }
  ~DirectoryScope() { ::SetCurrentDirectoryA(previous_.c_str()); }
  // Not copyable, so the recorded directory is restored exactly once.
  DirectoryScope(const DirectoryScope&) = delete;
  DirectoryScope& operator=(const DirectoryScope&) = delete;

 private:
  std::string previous_;
};

// The form itself: its caption is the host window's text; its font and colour
// are where every control's inherited ones start.
class FormControl : public WindowControl {
 public:
  using WindowControl::WindowControl;
  // The form reports itself visible whatever the state of the host window.
  bool EffectiveVisible() override { return true; }

  PropertyRead Get(std::string_view property) override {
    // Once the host window exists, Caption reads and writes its window text; before that, the
    // stored value is used.
    if (host_.Window() && EqualsNoCase(property, "Caption")) {
      char buffer[1024] = {};
      ::GetWindowTextA(host_.Window(), buffer, sizeof buffer);
      // GetWindowTextA cuts a caption longer than 1023 characters to fit the buffer.
      return PropertyRead::Of(buffer);
    }
    return WindowControl::Get(property);
  }

  bool Set(std::string_view property, std::string_view value) override {
    if (host_.Window() && EqualsNoCase(property, "Caption")) {
      ::SetWindowTextA(host_.Window(), std::string(value).c_str());
      return true;
    }
    bool done = WindowControl::Set(property, value);
    // The form's colour is painted in WM_ERASEBKGND, so a colour change repaints the whole host
    // window.
    if (EqualsNoCase(property, "Color") && host_.Window()) ::InvalidateRect(host_.Window(), nullptr, TRUE);
    return done;
  }

 protected:
  // The form gets no window of its own; the host window stands for it.
  HWND CreateHandle(const RECT&) override { return nullptr; }
};

// Walks every object of the design and fails the load when an On... property holds an identifier
// that is not a published handler; a property named only "On", or one with a value that is not an
// identifier, is skipped.
void CheckHandlers(const forms::Object& object) {
  object.walk([](const forms::Object& o, int) {
    for (const forms::Property& property : o.properties) {
      if (property.name.size() < 3 || !StartsWithNoCase(property.name, "On")) continue;
      if (property.value.kind != forms::ValueKind::Identifier) continue;
      if (!IsPublishedHandler(property.value.text))
        throw std::runtime_error("Error reading " + o.name + "." + property.name + ": Invalid property value '" +
                                 property.value.text + "'");
    }
  });
}

void RegisterHostClass() {
  // Once registration succeeds, or the class already exists, later calls return at once; after any
  // other failure the next call tries again.
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcA;  // replaced per window at creation
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hIcon = ::LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  wc.cbWndExtra = sizeof(void*);
  wc.lpszClassName = kHostClass;
  registered = ::RegisterClassExA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// A control without a stored TabOrder sorts after every ordered one, keeping design order: the
// third windowed child in the design gets 1,000,002.
std::int64_t TabOrderOf(Control& control, size_t designIndex) {
  if (auto order = ParseInt64(control.Stored("TabOrder"))) return *order;
  return 1'000'000 + static_cast<std::int64_t>(designIndex);
}

}  // namespace

// A throwing constructor runs no destructor, so the window and the global atom made so far are
// released here before the exception goes on.
DialogHost::DialogHost(HostOwner& owner, const std::string& designPath) : owner_(owner) {
  try {
    Load(designPath);
  } catch (...) {
    if (window_) ::DestroyWindow(window_);
    window_ = nullptr;
    if (identifierAtom_) ::GlobalDeleteAtom(identifierAtom_);
    identifierAtom_ = 0;
    throw;
  }
}

DialogHost::~DialogHost() {
  // Timers and the window property are removed while the window still exists.
  if (window_) {
    ::KillTimer(window_, kOneSecondTimer);
    ::KillTimer(window_, kMetaTimer);
    ::RemovePropA(window_, kDialogProperty);
  }
  // The controls' windows go first, then the host's.
  for (WindowControl* control : windows_) control->DestroyHandle();
  // window_ is cleared and GWLP_USERDATA zeroed before DestroyWindow, so messages sent during
  // destruction fail the host check in Procedure and go to DefWindowProcA.
  HWND window = window_;
  window_ = nullptr;
  windows_.clear();
  if (window) {
    ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
  }
  if (identifierAtom_) ::GlobalDeleteAtom(identifierAtom_);
}

void DialogHost::Load(const std::string& designPath) {
  // Relative paths in the design resolve against the design's folder for the whole load; the
  // previous directory returns when Load ends or throws.
  DirectoryScope directory(ExtractFileDir(designPath));
  forms::Object form = forms::load_form_file(designPath);
  // Handlers are checked before any window exists, so a bad design fails without creating one.
  CheckHandlers(form);
  SetIdentifier(ExtractFileName(designPath));

  // dpi_ is the screen's vertical DPI and designDpi_ the design's PixelsPerInch; Scaled maps by
  // their ratio, so 462 design pixels at 96 with a 144 screen become 693.
  HDC screen = ::GetDC(nullptr);
  dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  designDpi_ = static_cast<int>(form.get_int("PixelsPerInch", 96));
  // A zero or negative PixelsPerInch falls back to 96, so no scaling divides by zero.
  if (designDpi_ <= 0) designDpi_ = 96;

  auto formControl = std::make_unique<FormControl>(form.class_name, form.name, *this);
  StoreDesignProperties(*formControl, form);
  // The form and its stored properties are in place before the window is made, since
  // CreateWindowFor reads BorderIcons from them.
  SetForm(std::move(formControl));
  CreateWindowFor(form);
  AddControls(form, Form());
  // Child windows are created only after the whole tree is added, in windows_ order.
  for (WindowControl* control : windows_) control->Create();
  OrderWindows();
  static_cast<WindowControl&>(Form()).ApplyState();
  // Until here Fire drops every event, so creating windows and applying state raise no design
  // handlers.
  loading_ = false;
}

void DialogHost::AddControls(const forms::Object& object, Control& parent) {
  // Depth first: each child is listed in windows_ before its own children, so windows_ follows the
  // design's nesting order.
  for (const forms::Object& child : object.children) {
    std::unique_ptr<WindowControl> control = CreateWindowControl(child.class_name, child.name, *this);
    StoreDesignProperties(*control, child);
    control->TakeDesignData(child);
    WindowControl* added = control.get();
    Add(std::move(control), parent);
    windows_.push_back(added);
    AddControls(child, *added);
  }
}

void DialogHost::CreateWindowFor(const forms::Object& form) {
  RegisterHostClass();
  // A missing BorderStyle means bsSizeable and missing BorderIcons means system menu, minimise and
  // maximise; biMaximize adds no window style here.
  std::string border = form.get_ident("BorderStyle", "bsSizeable");
  std::string icons =
      Form().HasStored("BorderIcons") ? Form().Stored("BorderIcons") : "[biSystemMenu,biMinimize,biMaximize]";
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  DWORD exStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
  // Every border except bsNone has a caption; a system menu needs both the caption and
  // biSystemMenu.
  if (!EqualsNoCase(border, "bsNone")) {
    style |= WS_CAPTION;
    if (FindNoCase(icons, "biSystemMenu") != std::string::npos) style |= WS_SYSMENU;
  }
  if (EqualsNoCase(border, "bsDialog")) {
    style |= DS_MODALFRAME;
    exStyle |= WS_EX_DLGMODALFRAME;
  } else if (EqualsNoCase(border, "bsSingle") || EqualsNoCase(border, "bsSizeable")) {
    if (FindNoCase(icons, "biMinimize") != std::string::npos) style |= WS_MINIMIZEBOX;
    if (EqualsNoCase(border, "bsSizeable")) style |= WS_THICKFRAME;
  } else if (EqualsNoCase(border, "bsToolWindow") || EqualsNoCase(border, "bsSizeToolWin")) {
    exStyle |= WS_EX_TOOLWINDOW;
  }
  RECT r = {0, 0, 0, 0};
  // When either client dimension is given, the client size is grown to the outer size for these
  // styles; otherwise Width and Height are already outer. Missing values default to 462 by 181
  // client or 478 by 219 outer, before scaling.
  if (form.find_property("ClientWidth") || form.find_property("ClientHeight")) {
    r.right = Scaled(static_cast<int>(form.get_int("ClientWidth", 462)));
    r.bottom = Scaled(static_cast<int>(form.get_int("ClientHeight", 181)));
    ::AdjustWindowRectEx(&r, style, FALSE, exStyle);
  } else {
    r.right = Scaled(static_cast<int>(form.get_int("Width", 478)));
    r.bottom = Scaled(static_cast<int>(form.get_int("Height", 219)));
  }
  // Created hidden at 0,0; the window procedure is swapped in only afterwards, so creation
  // messages go to DefWindowProcA.
  window_ = ::CreateWindowExA(exStyle, kHostClass, form.get_string("Caption").c_str(), style, 0, 0, r.right - r.left,
                              r.bottom - r.top, nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
  if (!window_) throw std::runtime_error("Cannot create the window of the dialog " + Identifier());
  // The outer size that WM_WINDOWPOSCHANGING enforces.
  fixedSize_ = {r.right - r.left, r.bottom - r.top};
  ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure));
  // The page identifier goes on the window as a global atom under kDialogProperty; if no atom is
  // made, the property is left unset.
  identifierAtom_ = ::GlobalAddAtomA(Identifier().c_str());
  if (identifierAtom_)
    ::SetPropA(window_, kDialogProperty, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(identifierAtom_)));
}

// Tab stops follow the TabOrder chain, depth first through the logical
// containers; containers lie below everything else, the outermost lowest.
void DialogHost::OrderWindows() {
  std::vector<WindowControl*> order;
  std::function<void(Control&)> visit = [&](Control& parent) {
    std::vector<std::pair<std::int64_t, WindowControl*>> children;
    size_t index = 0;
    for (Control* child : parent.Children())
      if (auto* window = dynamic_cast<WindowControl*>(child))
        children.emplace_back(TabOrderOf(*window, index++), window);
    // stable_sort keeps design order among equal TabOrder values.
    std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [orderKey, child] : children) {
      order.push_back(child);
      visit(*child);
    }
  };
  visit(Form());
  // Each placed window goes directly below the one placed before it, starting at the top:
  // non-containers in tab order first, then containers in reverse order.
  HWND after = HWND_TOP;
  auto place = [&](WindowControl* control) {
    // A control without a window is skipped and does not move the anchor.
    if (!control->Handle()) return;
    ::SetWindowPos(control->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = control->Handle();
  };
  // tabOrder_ keeps the full sequence, including containers and windowless controls.
  tabOrder_ = order;
  for (WindowControl* control : order)
    if (!control->IsContainer()) place(control);
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if ((*it)->IsContainer()) place(*it);
}

// Searches windows_ for the handle, then climbs the parents up to the host window; a window
// outside the page gives nullptr.
WindowControl* DialogHost::ControlOfWindow(HWND window) {
  if (!window) return nullptr;
  for (WindowControl* control : windows_)
    if (control->Handle() == window) return control;
  // Combo boxes report through their edit and list children too.
  HWND parent = ::GetParent(window);
  if (parent && parent != window_) return ControlOfWindow(parent);
  return nullptr;
}

WindowControl* DialogHost::ControlOfId(int id) {
  for (WindowControl* control : windows_)
    if (control->Id() == id) return control;
  return nullptr;
}

// The first visible, enabled TButton flagged Default, in windows_ order; with none, DM_GETDEFID
// reports no default.
WindowControl* DialogHost::DefaultButton() {
  for (WindowControl* control : windows_)
    if (control->IsA("TButton") && control->Flag("Default") && control->EffectiveVisible() &&
        control->EffectiveEnabled())
      return control;
  return nullptr;
}

WindowControl* DialogHost::CancelButton() {
  for (WindowControl* control : windows_)
    if (control->IsA("TButton") && control->Flag("Cancel") && control->EffectiveVisible() &&
        control->EffectiveEnabled())
      return control;
  return nullptr;
}

// --- Show-time preparation ------------------------------------------------------------

void DialogHost::PrepareSystemMenu() {
  ::GetSystemMenu(window_, TRUE);  // back to the default menu
  // The reset just before means each show appends the separator and About item to a fresh menu,
  // and Close is greyed every time.
  HMENU menu = ::GetSystemMenu(window_, FALSE);
  if (!menu) return;
  ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuA(menu, MF_STRING, kAboutCommand, kAboutText);
}

// Runs only when the page comes on screen from hidden: the owner is told first, then the target
// path and tail are worked out, edits get auto-complete, and the glass frame, layout and state are
// applied.
void DialogHost::Prepare() {
  // Commands from other processes are not let in: the window keeps the
  // integrity level's message filter, so a lower-integrity program cannot
  // press the wizard's buttons in an elevated setup.
  owner_.PageShowing(*this);
  PrepareSystemMenu();
  WizardContext& ctx = owner_.Context();
  // Without a TARGETDIR variable the target path is empty; otherwise its variables are expanded
  // and the result is expanded as a path.
  ctx.targetPath = ctx.vars.Exists("TARGETDIR") ? ctx.vars.ExpandPath(ctx.vars.Expand(ctx.vars.Get("TARGETDIR"))) : "";
  // TargetTail decides with the context's FolderExists check.
  ctx.targetTail = TargetTail(ctx.targetPath, [&](const std::string& f) { return ctx.services.FolderExists(f); });

  using AutoCompleteFn = HRESULT(WINAPI*)(HWND, DWORD);
  // Looked up once per process, with critical-error dialogs suppressed during the load; a missing
  // library or export leaves auto-complete off.
  static AutoCompleteFn autoComplete = [] {
    UINT old = ::SetErrorMode(SEM_FAILCRITICALERRORS);
    HMODULE shlwapi = win32::LoadSystemLibrary("shlwapi.dll");
    ::SetErrorMode(old);
    return shlwapi
               ? reinterpret_cast<AutoCompleteFn>(reinterpret_cast<void*>(::GetProcAddress(shlwapi, "SHAutoComplete")))
               : nullptr;
  }();
  for (WindowControl* control : windows_) {
    // Every control's shown hook runs, whether or not it gets auto-complete.
    control->OnHostShown();
    if (!autoComplete || !control->IsA("TEdit") || !control->Handle()) continue;
    std::int64_t tag = control->Tag();
    std::string hint = control->Hint();
    // Tag 2 edits, and Tag 100 edits whose Hint is non-empty and passes Find, get SHAutoComplete
    // with 0x20.
    if (tag == 2 || (tag == 100 && !hint.empty() && Find(hint))) autoComplete(control->Handle(), 0x20);
  }
  // The glass system is read anew on each show, so the frame follows the current composition state
  // and DPI.
  GlassSystem system = CurrentGlassSystem();
  GlassFrame frame = GlassFrameOf(Form());
  if (HidesCaption(system, frame)) HideCaptionTextAndIcon(window_);
  if (qm::ui::GlassInEffect(system, frame)) ExtendFrameIntoClient(window_, ScaledGlassFrame(frame, system.dpi));
  // Layout is applied before state, both starting at the form.
  static_cast<WindowControl&>(Form()).ApplyLayout();
  static_cast<WindowControl&>(Form()).ApplyState();
}

void DialogHost::Show() {
  if (Visible()) {
    // Shown again while on screen (a page is shown, the last one hidden, and
    // this one shown once more): it keeps its focused control, so keys typed
    // in between are not undone.
    ::SetForegroundWindow(window_);
    // The remembered control is restored only when no control holds the focus.
    if (!FocusedControl()) RestoreFocus();
    return;
  }
  // Preparation runs only on the way from hidden to shown.
  Prepare();
  // Focus remembered from an earlier showing is dropped, so the first control in tab order takes
  // the focus; if none can, the host window holds it.
  savedFocus_ = nullptr;
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
  FocusFirst();
  if (!FocusedControl()) ::SetFocus(window_);
}

void DialogHost::Hide() { ::ShowWindow(window_, SW_HIDE); }

// Setting the same id again restarts the one-second timer.
void DialogHost::SetOneSecondTimer(bool running) {
  if (running)
    ::SetTimer(window_, kOneSecondTimer, 1000, nullptr);
  else
    ::KillTimer(window_, kOneSecondTimer);
}

// --- Page hooks -------------------------------------------------------------------

void DialogHost::FocusTabSuccessor(Control& control) {
  // Focuses the sibling whose TabOrder is one more than this control's, so TabOrder 3 moves to 4;
  // when no windowed sibling matches, the focus stays where it is.
  Control* parent = control.Parent();
  if (!parent) return;
  std::int64_t next = control.Number("TabOrder", -2) + 1;
  for (Control* sibling : parent->Children()) {
    auto* window = dynamic_cast<WindowControl*>(sibling);
    if (window && window->Handle() && window->Number("TabOrder", -1) == next) {
      ::SetFocus(window->Handle());
      return;
    }
  }
}

// The glass steps of binding the form: a single-border form without
// composition takes a themed frame, a band gets its one-pixel separator, and
// where no themes draw, a white form takes the button-face colour.
void DialogHost::BindGlass() {
  Control& form = Form();
  GlassSystem system = CurrentGlassSystem();
  GlassFrame frame = GlassFrameOf(form);
  // Happens at most once per host: the style gains a resizing frame, the fixed size grows by 10
  // scaled pixels each way, and SWP_FRAMECHANGED applies the new frame.
  if (!themedFrame_ && TakesThemedFrame(system, frame, form.Text("BorderStyle"))) {
    themedFrame_ = true;
    LONG style = ::GetWindowLongA(window_, GWL_STYLE);
    ::SetWindowLongA(window_, GWL_STYLE, style | WS_THICKFRAME);
    fixedSize_.cx += Scaled(10);
    fixedSize_.cy += Scaled(10);
    ::SetWindowPos(window_, nullptr, 0, 0, fixedSize_.cx, fixedSize_.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  // Made at most once: a one-pixel TShape at the band's top across the client width, converted
  // back to design pixels, so a 693-pixel client at 144 DPI with a 96 design stores 462.
  if (auto color = SeparatorColor(system, frame); color && !separatorMade_) {
    separatorMade_ = true;
    std::string colorText = ColorText(*color);
    std::unique_ptr<WindowControl> shape = CreateWindowControl("TShape", "KuvoSmartShape", *this);
    RECT client;
    ::GetClientRect(window_, &client);
    for (auto [key, value] : std::initializer_list<std::pair<const char*, std::string>>{
             {"Left", "0"},
             {"Top", std::to_string(frame.top)},
             {"Width", std::to_string(client.right * designDpi_ / dpi_)},
             {"Height", "1"},
             {"Pen.Color", colorText},
             {"Brush.Color", colorText}})
      shape->Store(key, value);
    WindowControl* added = shape.get();
    // Listed in windows_ like a design control, so lookups, painting behind controls and
    // destruction all reach it; it is then created and raised to the top.
    Add(std::move(shape), Form());
    windows_.push_back(added);
    added->Create();
    ::SetWindowPos(added->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    added->ApplyState();
  }
  // Only a stored Color of exactly white is replaced.
  if (WhiteBecomesButtonFace(system) && ParseColor(form.Stored("Color")) == 0xFFFFFFu) form.Set("Color", "clBtnFace");
}

bool DialogHost::GlassInEffect() { return qm::ui::GlassInEffect(CurrentGlassSystem(), GlassFrameOf(Form())); }

// The page fills its glass parts itself where themes draw the frame but the
// desktop is not composited, when its design asks for it.
bool DialogHost::GlassPainted() {
  return EqualsNoCase(Form().Text("OnPaint"), "FormPaint") &&
         PaintsGlassParts(CurrentGlassSystem(), GlassFrameOf(Form()));
}

// The background: the form's colour, and over it the glass parts: left black
// for the system to draw on a composited desktop, or in the caption's colour.
void DialogHost::PaintBackground(HDC dc) {
  RECT client;
  ::GetClientRect(window_, &client);
  ::FillRect(dc, &client, Brush(static_cast<WindowControl&>(Form()).BackColor()));
  GlassSystem system = CurrentGlassSystem();
  GlassFrame frame = GlassFrameOf(Form());
  bool composited = qm::ui::GlassInEffect(system, frame);
  // Nothing more is drawn unless the glass is composited or the page paints its glass itself.
  if (!composited && !GlassPainted()) return;
  GlassFrame scaled = ScaledGlassFrame(frame, system.dpi);
  int saved = ::SaveDC(dc);
  // For a frame, the middle is clipped out so only the borders are filled; a sheet of glass fills
  // the whole client area.
  if (!scaled.sheetOfGlass)
    ::ExcludeClipRect(dc, scaled.left, scaled.top, client.right - scaled.right, client.bottom - scaled.bottom);
  // The caption colour follows active_, which WM_ACTIVATE sets and then repaints glass-painted
  // pages.
  COLORREF fill = composited ? RGB(0, 0, 0)
                             : ::GetSysColor(active_ ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
  ::FillRect(dc, &client, Brush(fill));
  ::RestoreDC(dc, saved);
}

void DialogHost::SetMetaTimer(unsigned ms) {
  // The page's own record is updated first; 0 stops the timer.
  Page::SetMetaTimer(ms);
  if (ms)
    ::SetTimer(window_, kMetaTimer, ms, nullptr);
  else
    ::KillTimer(window_, kMetaTimer);
}

// --- Control host -------------------------------------------------------------------

int DialogHost::Scaled(int designPixels) const { return ::MulDiv(designPixels, dpi_, designDpi_); }

HFONT DialogHost::Font(const FontDesc& font) {
  auto it = fonts_.find(font);
  if (it != fonts_.end()) return it->second->get();
  // The sign of a font height is kept while its magnitude is scaled, so -11 at a 96 design on a
  // 120 screen becomes -14.
  int height = font.height < 0 ? -::MulDiv(-font.height, dpi_, designDpi_) : ::MulDiv(font.height, dpi_, designDpi_);
  HFONT created = ::CreateFontA(height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic, font.underline,
                                font.strikeOut, static_cast<DWORD>(font.charset), OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.name.c_str());
  // If CreateFontA fails, the stock GUI font is used and cached under the same description.
  if (!created) created = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  auto owned = std::make_unique<win32::GdiObject<HFONT>>(created);
  HFONT result = owned->get();
  fonts_.emplace(font, std::move(owned));
  return result;
}

// One solid brush per colour, created on first use and kept in brushes_.
HBRUSH DialogHost::Brush(COLORREF color) {
  auto it = brushes_.find(color);
  if (it != brushes_.end()) return it->second->get();
  auto owned = std::make_unique<win32::GdiObject<HBRUSH>>(::CreateSolidBrush(color));
  HBRUSH result = owned->get();
  brushes_.emplace(color, std::move(owned));
  return result;
}

void DialogHost::Fire(WindowControl& control, std::string_view event, EventInfo& info) {
  // Events raised while loading_ is set are dropped.
  if (loading_) return;
  FireEvent(owner_.Context(), *this, control, event, info);
}

// Draws, in the control's own coordinates, what lies behind it: the form's colour, then each
// visible window below it in z-order that overlaps it, lowest first.
void DialogHost::PaintBehind(WindowControl& control, HDC dc) {
  HWND self = control.Handle();
  if (!self) return;
  RECT mine;
  ::GetWindowRect(self, &mine);
  ::MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&mine), 2);
  RECT all = {0, 0, mine.right - mine.left, mine.bottom - mine.top};
  ::FillRect(dc, &all, Brush(static_cast<WindowControl&>(Form()).BackColor()));
  std::vector<HWND> below;
  for (HWND w = ::GetWindow(self, GW_HWNDNEXT); w; w = ::GetWindow(w, GW_HWNDNEXT)) below.push_back(w);
  for (auto it = below.rbegin(); it != below.rend(); ++it) {
    HWND w = *it;
    if (!::IsWindowVisible(w)) continue;
    RECT r, overlap;
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    // Only the overlap is drawn; a painted control paints itself offset to its own origin, and any
    // other gets a fill of its back colour.
    if (!::IntersectRect(&overlap, &mine, &r)) continue;
    WindowControl* other = ControlOfWindow(w);
    if (!other) continue;
    int saved = ::SaveDC(dc);
    ::OffsetRect(&overlap, -mine.left, -mine.top);
    ::IntersectClipRect(dc, overlap.left, overlap.top, overlap.right, overlap.bottom);
    if (auto* painted = dynamic_cast<PaintedControl*>(other)) {
      POINT origin;
      ::OffsetViewportOrgEx(dc, r.left - mine.left, r.top - mine.top, &origin);
      painted->PaintInto(dc);
    } else {
      ::FillRect(dc, &overlap, Brush(other->BackColor()));
    }
    ::RestoreDC(dc, saved);
  }
}

void DialogHost::Relayout(WindowControl& control) {
  control.ApplyLayout();
  control.ApplyState();
}

// Whether a screen point lies on the page's glass parts.
bool DialogHost::InGlass(LPARAM screenPoint) {
  // Coordinates are taken as signed 16-bit values, so points on monitors left of or above the
  // primary stay negative.
  POINT p = {static_cast<short>(LOWORD(screenPoint)), static_cast<short>(HIWORD(screenPoint))};
  ::ScreenToClient(window_, &p);
  RECT client;
  ::GetClientRect(window_, &client);
  GlassFrame scaled = ScaledGlassFrame(GlassFrameOf(Form()), CurrentGlassSystem().dpi);
  return OnGlass(scaled, client.right, client.bottom, p.x, p.y);
}

// --- Window procedure -------------------------------------------------------------------

LRESULT CALLBACK DialogHost::Procedure(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  auto* host = reinterpret_cast<DialogHost*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  // Messages that come before the host pointer is set, after it is cleared, or for another window
  // go to the default procedure.
  if (!host || host->window_ != window) return ::DefWindowProcA(window, message, wp, lp);
  try {
    return host->Handle(message, wp, lp);
  } catch (...) {
    // Handlers run from here; nothing may leave a window procedure.
    return 0;
  }
}

LRESULT DialogHost::Handle(UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case DM_GETDEFID:
      // Reports the first visible, enabled Default button, so Enter presses it.
      if (WindowControl* button = DefaultButton()) return MAKELRESULT(button->Id(), DC_HASDEFID);
      return 0;
    case DM_SETDEFID:
      SetDefaultId(static_cast<int>(wp));
      return TRUE;
    case WM_NEXTDLGCTL:
      // A control asks to pass the focus on (a memo's Tab), or names the
      // control to focus when lp is set.
      if (LOWORD(lp)) {
        HWND target = reinterpret_cast<HWND>(wp);
        if (WindowControl* control = ControlOfWindow(target))
          MoveFocus(*control);
        else if (target && ::IsChild(window_, target))
          ::SetFocus(target);
      } else {
        // A nonzero wp moves the focus backwards.
        FocusNext(FocusedControl(), wp != 0);
      }
      return 0;
    case WM_ACTIVATE:
      // Leaving, the page remembers its focused control; coming back, the
      // window itself receives the focus and hands it on (WM_SETFOCUS).
      active_ = LOWORD(wp) != WA_INACTIVE;
      if (!active_) {
        HWND focus = ::GetFocus();
        // Only a focus inside this page is remembered.
        if (focus && ::IsChild(window_, focus)) savedFocus_ = focus;
      }
      if (GlassPainted()) ::InvalidateRect(window_, nullptr, TRUE);
      break;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    case WM_PARENTNOTIFY:
      // A click may move the focus: the default look follows once it has.
      if (LOWORD(wp) == WM_LBUTTONDOWN) ::PostMessageA(window_, kFocusMoved, 0, 0);
      break;
    // Since it was posted, this runs after the click's own messages.
    case kFocusMoved:
      UpdateDefaultLook();
      return 0;
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lp);
      // Notifications from a known control go to it; other commands come from the dialog manager
      // or a menu.
      if (WindowControl* control = ControlOfWindow(from)) {
        control->OnCommand(HIWORD(wp));
        return 0;
      }
      // Enter and Esc from the dialog manager.
      int id = LOWORD(wp);
      if (id == IDCANCEL) {
        // Esc clicks the first visible, enabled Cancel button; with none, it does nothing.
        if (WindowControl* cancel = CancelButton()) ::SendMessageA(cancel->Handle(), BM_CLICK, 0, 0);
        return 0;
      }
      // Any other id, such as the default id Enter sends, is handled as a click on the control
      // with that id.
      if (WindowControl* control = ControlOfId(id)) control->OnCommand(BN_CLICKED);
      return 0;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      LRESULT result = 0;
      if (WindowControl* control = ControlOfWindow(header->hwndFrom))
        if (control->OnNotify(header, result)) return result;
      break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (WindowControl* control = ControlOfWindow(reinterpret_cast<HWND>(lp))) {
        control->OnScroll(wp);
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      // The control returns the brush for its colours; windows that are not controls of this page
      // get default colours.
      if (WindowControl* control = ControlOfWindow(reinterpret_cast<HWND>(lp)))
        return reinterpret_cast<LRESULT>(control->OnControlColor(reinterpret_cast<HDC>(wp)));
      break;
    case WM_DRAWITEM:
      if (WindowControl* control = ControlOfId(static_cast<int>(wp)))
        if (control->OnDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lp))) return TRUE;
      break;
    case WM_MEASUREITEM:
      if (WindowControl* control = ControlOfId(static_cast<int>(wp)))
        if (control->OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lp))) return TRUE;
      break;
    case WM_ERASEBKGND:
      PaintBackground(reinterpret_cast<HDC>(wp));
      // Returning 1 marks the background as erased, so default erasing does not paint over it.
      return 1;
    case WM_LBUTTONDOWN:
      // A design may let a press on its glass drag the window (FormMouseDown).
      if (EqualsNoCase(Form().Text("OnMouseDown"), "FormMouseDown") && InGlass([&] {
            POINT p = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            ::ClientToScreen(window_, &p);
            return MAKELPARAM(p.x, p.y);
          }())) {
        ::ReleaseCapture();
        ::SendMessageA(window_, WM_SYSCOMMAND, kMoveByCaption, 0);
        return 0;
      }
      break;
    case WM_CLOSE:
      // The close box never closes a page: the engine hides its hosts itself.
      if (closePermitted)
        Hide();
      else
        owner_.RestoreWizard();
      return 0;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command, so only the rest is compared; SC_CLOSE
      // is consumed in both cases.
      if ((wp & 0xFFF0) == SC_CLOSE) {
        if (!closePermitted) owner_.RestoreWizard();
        return 0;
      }
      if (wp == kAboutCommand) {
        owner_.ShowAbout(*this);
        return 0;
      }
      if ((wp & 0xFFF0) == SC_MINIMIZE) {
        ::DefWindowProcA(window_, message, wp, lp);
        owner_.Minimised(*this);
        return 0;
      }
      break;
    case WM_NCHITTEST: {
      // A page with a glass band can be dragged by it.
      LRESULT hit = ::DefWindowProcA(window_, message, wp, lp);
      // A client-area hit on the glass reports the caption.
      if (hit == HTCLIENT && InGlass(lp)) return HTCAPTION;
      return hit;
    }
    case WM_WINDOWPOSCHANGING: {
      // Pages keep the size their design gives them.
      auto* position = reinterpret_cast<WINDOWPOS*>(lp);
      // Moves keep their position; any size request is replaced by fixedSize_, which BindGlass may
      // have grown.
      if (!(position->flags & SWP_NOSIZE) && fixedSize_.cx > 0) {
        position->cx = fixedSize_.cx;
        position->cy = fixedSize_.cy;
      }
      break;
    }
    case WM_TIMER:
      // Other timer ids go to the default procedure.
      if (wp == kOneSecondTimer) {
        owner_.SecondTick(*this);
        return 0;
      }
      if (wp == kMetaTimer) {
        MetaRefreshTimer(owner_.Context(), *this);
        return 0;
      }
      break;
  }
  return ::DefWindowProcA(window_, message, wp, lp);
}

}  // namespace qm::ui
