#include "screenshot.h"

// GDI+'s headers expect min and max, which NOMINMAX takes away, and the COM
// types that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <vector>

#include "controls.h"
#include "win32/handles.h"
#include "win32/text.h"

namespace qm::uidriver {

namespace {

class GdiplusSession {
 public:
  GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) throw Failure("GDI+ does not start");
  }
  ~GdiplusSession() { Gdiplus::GdiplusShutdown(token_); }
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;

 private:
  ULONG_PTR token_ = 0;
};

CLSID PngEncoder() {
  UINT count = 0, size = 0;
  if (Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
    throw Failure("GDI+ has no image encoders");
  std::vector<BYTE> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::DllExports::GdipGetImageEncoders(count, size, encoders) != Gdiplus::Ok)
    throw Failure("GDI+ cannot list its image encoders");
  for (UINT i = 0; i < count; ++i)
    if (encoders[i].MimeType && lstrcmpiW(encoders[i].MimeType, L"image/png") == 0) return encoders[i].Clsid;
  throw Failure("GDI+ has no PNG encoder");
}

class ScreenDc {
 public:
  ScreenDc() : dc_(::GetDC(nullptr)) {
    if (!dc_) throw Failure("cannot reach the screen");
  }
  ~ScreenDc() { ::ReleaseDC(nullptr, dc_); }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

class MemoryDc {
 public:
  explicit MemoryDc(HDC like) : dc_(::CreateCompatibleDC(like)) {
    if (!dc_) throw Failure("cannot create a drawing surface");
  }
  ~MemoryDc() { ::DeleteDC(dc_); }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

}  // namespace

void SaveScreenshot(HWND window, const std::string& path) {
  RECT r = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  if (window) {
    if (!::IsWindowVisible(window)) throw Failure("cannot take a screenshot: the dialog is not visible");
    // Let the dialog finish painting what the last command changed.
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Settle(window);
    ::Sleep(300);
    ::GetWindowRect(window, &r);
  }
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) throw Failure("cannot take a screenshot of an empty window");

  ScreenDc screen;
  MemoryDc memory(screen.get());
  win32::GdiObject<HBITMAP> bitmap(::CreateCompatibleBitmap(screen.get(), width, height));
  if (!bitmap.get()) throw Failure("cannot create a bitmap for the screenshot");
  HGDIOBJ previous = ::SelectObject(memory.get(), bitmap.get());
  const BOOL copied = ::BitBlt(memory.get(), 0, 0, width, height, screen.get(), r.left, r.top, SRCCOPY | CAPTUREBLT);
  ::SelectObject(memory.get(), previous);
  if (!copied) throw Failure("cannot copy the screen");

  GdiplusSession gdiplus;
  Gdiplus::GpBitmap* image = nullptr;
  if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bitmap.get(), nullptr, &image) != Gdiplus::Ok)
    throw Failure("GDI+ cannot take the screenshot's bitmap");
  const CLSID png = PngEncoder();
  const std::wstring file = win32::Widen(path);
  const Gdiplus::GpStatus saved = Gdiplus::DllExports::GdipSaveImageToFile(image, file.c_str(), &png, nullptr);
  Gdiplus::DllExports::GdipDisposeImage(image);
  if (saved != Gdiplus::Ok) throw Failure("cannot write " + path + " (GDI+ status " + std::to_string(saved) + ")");
}

}  // namespace qm::uidriver
