#include "screenshot.h"

#include <objbase.h>
#include <gdiplus.h>

#include <filesystem>

#include "win32/text.h"

namespace qm::ui::testing {

namespace {

// The PNG encoder of GDI+.
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

}  // namespace

bool SaveScreenshot(HWND window, const std::string& name) {
  std::filesystem::create_directories(QM_SCREENSHOT_DIR);
  std::string path = std::string(QM_SCREENSHOT_DIR) + "/" + name + ".png";
  RECT r;
  if (!::GetWindowRect(window, &r)) return false;
  int width = r.right - r.left, height = r.bottom - r.top;
  ::RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Copied from the window's own pixels, not from the screen: Wine hands a
  // window's drawing to the X server only later, when the thread next waits
  // for messages, so the screen can still lack what was painted last (a
  // page's buttons right after a worker's wait, for one).
  HDC source = ::GetWindowDC(window);
  HDC dc = ::CreateCompatibleDC(source);
  HBITMAP bitmap = ::CreateCompatibleBitmap(source, width, height);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  bool copied = ::BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY) != FALSE;
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(window, source);
  bool saved = false;
  if (copied) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
      {
        Gdiplus::Bitmap picture(bitmap, nullptr);
        std::wstring wide = win32::Widen(path);
        saved = picture.Save(wide.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
      }
      Gdiplus::GdiplusShutdown(token);
    }
  }
  ::DeleteObject(bitmap);
  return saved;
}

}  // namespace qm::ui::testing
