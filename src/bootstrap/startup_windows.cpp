/*
 * Shows the windows seen while the setup prepares: an optional splash showing a bitmap file, and a
 * "preparing" window with a caption, a line of text, a 32-pixel image and a progress bar. Its
 * layout is given at 96 DPI and scaled to the screen. Each window procedure gets its state through
 * GWLP_USERDATA: the splash its HBITMAP, the preparing window its Image, handed over at
 * WM_NCCREATE. GdiplusSession must be alive while the preparing window loads or paints its
 * picture. Close can be called more than once, and the destructors call it.
 */
#include "bootstrap/startup_windows.h"

#include <commctrl.h>
#include <objidl.h>  // GDI+ needs the COM property types
#include <gdiplus.h>
#include <shlwapi.h>

#include "win32/files.h"
#include "win32/handles.h"
#include "win32/screen_dpi.h"
#include "win32/text.h"

namespace qm {

namespace {

constexpr const char* kSplashClass = "QuillmereSetupSplash";
// Each class is registered at most once per process, by RegisterClassOnce.
constexpr const char* kPreparingClass = "QuillmereSetupInit";
// The preparing window's layout at 96 DPI; the setup is DPI-aware, so it is
// scaled to the screen's.
constexpr int kClientWidth = 369;
// In design pixels the image spans 16 to 48 and the text box runs from 56 to 353 across and 16 to
// 52 down. The progress bar sits at 16,56 and is 337 wide, so its right edge (353) leaves the same
// 16-pixel margin as the text.
constexpr int kClientHeight = 89;

HINSTANCE Instance() { return ::GetModuleHandleA(nullptr); }

// Paints the bitmap at its own size from the top left. Until Show stores the bitmap in the
// window's user data, that value is 0 and WM_PAINT paints nothing but still validates the window.
LRESULT CALLBACK SplashProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(window, &ps);
    auto bitmap = reinterpret_cast<HBITMAP>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (bitmap) {
      HDC memory = ::CreateCompatibleDC(dc);
      HGDIOBJ old = ::SelectObject(memory, bitmap);
      BITMAP info;
      ::GetObjectA(bitmap, sizeof info, &info);
      ::BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
      ::SelectObject(memory, old);
      ::DeleteDC(memory);
    }
    ::EndPaint(window, &ps);
    return 0;
  }
  return ::DefWindowProcA(window, message, wp, lp);
}

// GetClassInfoExA succeeding means the class already exists. A failed registration is ignored:
// CreateWindowExA then fails, and the callers return false.
void RegisterClassOnce(const char* name, WNDPROC proc) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  if (::GetClassInfoExA(Instance(), name, &wc)) return;
  wc.lpfnWndProc = proc;
  wc.hInstance = Instance();
  wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name;
  ::RegisterClassExA(&wc);
}

// Uses the primary screen's size. For example, a 400-pixel-wide window on a 1920-pixel screen gets
// left = 760.
void CenterOnScreen(HWND window) {
  RECT r;
  ::GetWindowRect(window, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
  ::SetWindowPos(window, nullptr, (sw - w) / 2, (sh - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The preparing window's image, written from the program's own resource.
bool WriteEmbeddedImage(const std::string& path) {
  // The resource's bytes are written to the file as they are. The result is false when the
  // resource is missing or the file cannot be written.
  HRSRC resource = ::FindResourceA(nullptr, "ANTIVB", reinterpret_cast<LPCSTR>(RT_RCDATA));
  if (!resource) return false;
  HGLOBAL loaded = ::LoadResource(nullptr, resource);
  const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
  if (!bytes) return false;
  std::string data(static_cast<const char*>(bytes), ::SizeofResource(nullptr, resource));
  return win32::WriteWholeFile(path, data);
}

}  // namespace

// --- GDI+ -------------------------------------------------------------------------

GdiplusSession::GdiplusSession() {
  Gdiplus::GdiplusStartupInput input;
  // A failed start leaves token_ at 0, so the destructor does not shut down a session that never
  // began. Nothing else checks the result.
  if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
}

GdiplusSession::~GdiplusSession() {
  if (token_) Gdiplus::GdiplusShutdown(token_);
}

// --- Splash -----------------------------------------------------------------------

SplashWindow::~SplashWindow() { Close(); }

bool SplashWindow::Show(const std::string& bitmapPath) {
  // When the bitmap cannot be loaded or the window not made, the result is false. The caller then
  // centres the preparing window instead.
  bitmap_ = static_cast<HBITMAP>(::LoadImageA(nullptr, bitmapPath.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (!bitmap_) return false;
  RegisterClassOnce(kSplashClass, SplashProc);
  BITMAP info;
  ::GetObjectA(bitmap_, sizeof info, &info);
  // The popup is exactly the bitmap's size. WS_EX_TOOLWINDOW keeps it off the taskbar, and it is
  // shown without taking the focus.
  window_ = ::CreateWindowExA(WS_EX_TOOLWINDOW, kSplashClass, "", WS_POPUP, 0, 0, info.bmWidth, info.bmHeight, nullptr,
                              nullptr, Instance(), nullptr);
  if (!window_) return false;
  ::SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(bitmap_));
  CenterOnScreen(window_);
  ::ShowWindow(window_, SW_SHOWNOACTIVATE);
  Repaint();
  return true;
}

RECT SplashWindow::Bounds() const {
  RECT r = {};
  // An all-zero rectangle when no splash is showing.
  if (window_) ::GetWindowRect(window_, &r);
  return r;
}

// UpdateWindow sends WM_PAINT straight to the procedure, so the splash repaints even while this
// thread is busy in the preload loop instead of reading messages.
void SplashWindow::Repaint() {
  if (!window_) return;
  ::InvalidateRect(window_, nullptr, FALSE);
  ::UpdateWindow(window_);
}

// The window goes before the bitmap, since the window procedure paints from the handle stored in
// it.
void SplashWindow::Close() {
  if (window_) {
    ::ShowWindow(window_, SW_HIDE);
    ::DestroyWindow(window_);
    window_ = nullptr;
  }
  if (bitmap_) {
    ::DeleteObject(bitmap_);
    bitmap_ = nullptr;
  }
}

// --- Preparing window -------------------------------------------------------------

struct PreparingWindow::Image {
  // Declared before the picture, which reads from it until it goes.
  win32::ComPtr<IStream> stream;
  std::unique_ptr<Gdiplus::Image> picture;
  std::string text;
  HFONT font = nullptr;
  // Replaced by the screen's DPI in Create, before any size is scaled.
  int dpi = 96;
  int Scaled(int designPixels) const { return win32::ScaledForScreen(designPixels, dpi); }
  ~Image() {
    if (font) ::DeleteObject(font);
  }
};

// WM_NCCREATE stores the Image pointer passed as CreateWindowExA's last argument, so it is set
// before the first paint. The message then falls through to DefWindowProcA, whose result lets
// creation go on. Paint draws the picture at 16,16, 32 pixels square, then the word-wrapped text
// with a transparent background over the button-face colour.
static LRESULT CALLBACK PreparingWindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lp);
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(window, &ps);
    auto* image = reinterpret_cast<PreparingWindow::Image*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (image) {
      if (image->picture) {
        Gdiplus::Graphics graphics(dc);
        graphics.DrawImage(image->picture.get(), image->Scaled(16), image->Scaled(16), image->Scaled(32),
                           image->Scaled(32));
      }
      // Uses the system message font when Create could get one, and the stock GUI font otherwise.
      HGDIOBJ old = ::SelectObject(dc, image->font ? image->font : ::GetStockObject(DEFAULT_GUI_FONT));
      ::SetBkMode(dc, TRANSPARENT);
      RECT text = {image->Scaled(56), image->Scaled(16), image->Scaled(kClientWidth - 16), image->Scaled(52)};
      ::DrawTextA(dc, image->text.c_str(), -1, &text, DT_WORDBREAK | DT_NOPREFIX);
      ::SelectObject(dc, old);
    }
    ::EndPaint(window, &ps);
    return 0;
  } else if (message == WM_CLOSE) {
    return 0;  // only start-up closes the preparing window
  }
  return ::DefWindowProcA(window, message, wp, lp);
}

// The Image is made up front, so image_ is never null and its address stays fixed while the window
// holds it.
PreparingWindow::PreparingWindow() : image_(std::make_unique<Image>()) {}
PreparingWindow::~PreparingWindow() { Close(); }

// Returns false only when the main window cannot be made. If the progress bar fails, progress_
// stays null and the progress methods do nothing.
bool PreparingWindow::Create(const std::string& caption, const std::string& text, const std::string& imagePath) {
  RegisterClassOnce(kPreparingClass, PreparingWindowProc);
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);
  DWORD style = WS_POPUP | WS_CAPTION | WS_BORDER;  // fixed, single border, no system menu buttons
  image_->dpi = win32::ScreenDpi();
  // These are client sizes. AdjustWindowRectEx adds the caption and border, so the window's client
  // area comes out at the scaled 369 by 89.
  RECT bounds = {0, 0, image_->Scaled(kClientWidth), image_->Scaled(kClientHeight)};
  ::AdjustWindowRectEx(&bounds, style, FALSE, 0);
  window_ = ::CreateWindowExA(0, kPreparingClass, caption.c_str(), style, 0, 0, bounds.right - bounds.left,
                              bounds.bottom - bounds.top, nullptr, nullptr, Instance(), image_.get());
  if (!window_) return false;
  progress_ = ::CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, image_->Scaled(16), image_->Scaled(56),
                                image_->Scaled(337), image_->Scaled(17), window_, nullptr,
                                Instance(), nullptr);
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    image_->font = ::CreateFontIndirectA(&metrics.lfMessageFont);
  image_->text = text;
  imagePath_ = imagePath;
  // When the embedded image cannot be written, the window shows text only, and later ReloadImage
  // calls from start-up are skipped (see ShowsImage).
  if (WriteEmbeddedImage(imagePath_)) ReloadImage();
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  ::GetVersionExA(&version);
  // Version 6.2 and later get a layered window at alpha 224 of 255, about 88% opaque. For example,
  // 6.1 stays opaque while 6.2 and 10.0 do not. If GetVersionExA fails, the zeroed version keeps
  // the window opaque.
  if (version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2)) {
    ::SetWindowLongPtrA(window_, GWL_EXSTYLE, ::GetWindowLongPtrA(window_, GWL_EXSTYLE) | WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(window_, 0, 224, LWA_ALPHA);
  }
  return true;
}

void PreparingWindow::PlaceBelow(const RECT& splash) {
  if (!window_) return;
  RECT r;
  ::GetWindowRect(window_, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  // Left = splash centre + 50 and top = splash bottom + 25. The result is then pulled back to stay
  // 45 pixels above the screen's bottom and 25 from its right. For example, a splash spanning x
  // 400 to 800 with bottom 500 gives left 650 and top 525, unless the window would then cross
  // those margins.
  int left = splash.left + (splash.right - splash.left) / 2 + 50;
  int top = splash.bottom + 25;
  int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
  if (top > sh - h - 45) top = sh - h - 45;
  if (left > sw - w - 25) left = sw - w - 25;
  ::SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PreparingWindow::Center() {
  if (window_) CenterOnScreen(window_);
}

void PreparingWindow::Show() {
  if (!window_) return;
  ::ShowWindow(window_, SW_SHOWNOACTIVATE);
  ::UpdateWindow(window_);
}

// Sets the range to 0 through maximum, with each Step adding 1.
void PreparingWindow::SetRange(int maximum) {
  if (!progress_) return;
  ::SendMessageA(progress_, PBM_SETRANGE32, 0, maximum);
  ::SendMessageA(progress_, PBM_SETSTEP, 1, 0);
}

void PreparingWindow::SetPosition(int position) {
  if (!progress_) return;
  ::SendMessageA(progress_, PBM_SETPOS, position, 0);
  ::UpdateWindow(progress_);
}

void PreparingWindow::Step() {
  if (!progress_) return;
  ::SendMessageA(progress_, PBM_STEPIT, 0, 0);
  ::UpdateWindow(progress_);
}

// Nothing happens before Create or without an image path. Otherwise the picture is dropped before
// the stream it reads from. When the file is missing or empty, no picture remains, and repainting
// with an erase clears the old one.
void PreparingWindow::ReloadImage() {
  if (!window_ || imagePath_.empty()) return;
  image_->picture.reset();
  image_->stream.Reset();
  // From memory: a picture made from the file keeps the file open, and extracting
  // the resource archive may replace the file while the window shows it.
  auto bytes = win32::ReadWholeFile(imagePath_);
  if (bytes && !bytes->empty()) {
    *image_->stream.Put() = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes->data()),
                                                static_cast<UINT>(bytes->size()));
    if (image_->stream) {
      auto picture = std::make_unique<Gdiplus::Image>(image_->stream.get());
      // Constructing a Gdiplus::Image reports failure through its status rather than by throwing,
      // so a file that does not decode leaves no picture.
      if (picture->GetLastStatus() == Gdiplus::Ok) image_->picture = std::move(picture);
    }
  }
  ::InvalidateRect(window_, nullptr, TRUE);
  ::UpdateWindow(window_);
}

bool PreparingWindow::ShowsImage() const { return image_->picture != nullptr; }

void PreparingWindow::Close() {
  if (window_) {
    ::ShowWindow(window_, SW_HIDE);
    ::DestroyWindow(window_);
    // Destroying the parent also destroys the progress bar, so both handles are cleared together.
    window_ = progress_ = nullptr;
  }
  // The picture goes before the stream it reads from. It happens on every call, even when no
  // window was made.
  image_->picture.reset();
  image_->stream.Reset();
}

}  // namespace qm
