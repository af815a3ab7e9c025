#include "ui/controls/pictures.h"

#include <objidl.h>
#include <shlwapi.h>
#include <gdiplus.h>

#include <cstring>

#include "win32/files.h"
#include "win32/text.h"

namespace qm::ui {

Picture::Picture() = default;
Picture::~Picture() { Reset(); }

void Picture::Reset() {
  if (bitmap_) ::DeleteObject(bitmap_);
  bitmap_ = nullptr;
  width_ = height_ = 0;
}

bool Picture::LoadBytes(const std::uint8_t* data, size_t size) {
  Reset();
  IStream* stream = ::SHCreateMemStream(data, static_cast<UINT>(size));
  if (!stream) return false;
  {
    Gdiplus::Bitmap bitmap(stream);
    if (bitmap.GetLastStatus() == Gdiplus::Ok) {
      width_ = static_cast<int>(bitmap.GetWidth());
      height_ = static_cast<int>(bitmap.GetHeight());
      // Premultiplied 32-bit pixels, as AlphaBlend wants them.
      BITMAPINFO info = {};
      info.bmiHeader.biSize = sizeof info.bmiHeader;
      info.bmiHeader.biWidth = width_;
      info.bmiHeader.biHeight = -height_;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      void* bits = nullptr;
      bitmap_ = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
      if (bitmap_) {
        Gdiplus::Bitmap target(width_, height_, width_ * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits));
        Gdiplus::Graphics graphics(&target);
        graphics.Clear(Gdiplus::Color(0, 0, 0, 0));
        graphics.DrawImage(&bitmap, 0, 0, width_, height_);
      }
    }
  }
  stream->Release();
  if (!bitmap_) width_ = height_ = 0;
  return bitmap_ != nullptr;
}

bool Picture::LoadFile(const std::string& path) {
  auto content = win32::ReadWholeFile(path);
  if (!content) return false;
  return LoadBytes(reinterpret_cast<const std::uint8_t*>(content->data()), content->size());
}

bool Picture::LoadDesignData(const std::vector<std::uint8_t>& data) {
  // A short string with the graphic's class name, then the graphic's data;
  // bitmaps and JPEG images put the data's size in front of it.
  if (data.empty() || data[0] + 1u > data.size()) return false;
  size_t offset = 1u + data[0];
  size_t rest = data.size() - offset;
  if (rest >= 4) {
    std::uint32_t size = 0;
    std::memcpy(&size, data.data() + offset, 4);
    if (size == rest - 4) offset += 4, rest -= 4;
  }
  return LoadBytes(data.data() + offset, rest);
}

int Picture::Width() const { return width_; }
int Picture::Height() const { return height_; }

void Picture::Draw(HDC dc, const RECT& target) const {
  if (!bitmap_) return;
  HDC memory = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(memory, bitmap_);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::AlphaBlend(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, memory, 0, 0,
               width_, height_, blend);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}

GdiplusToken::GdiplusToken() {
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
}

GdiplusToken::~GdiplusToken() {
  if (token_) Gdiplus::GdiplusShutdown(token_);
}

}  // namespace qm::ui
