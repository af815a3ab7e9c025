#include "ui/controls/pictures.h"

#include <objidl.h>
#include <shlwapi.h>
#include <gdiplus.h>

#include <cstring>

#include "win32/files.h"
#include "win32/text.h"

namespace qm::ui {

Picture::Picture() = default;
Picture::~Picture() = default;

bool Picture::LoadBytes(const std::uint8_t* data, size_t size) {
  bitmap_.reset();
  bytes_.assign(data, data + size);
  IStream* stream = ::SHCreateMemStream(bytes_.data(), static_cast<UINT>(bytes_.size()));
  if (!stream) return false;
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(stream);
  stream->Release();
  if (bitmap->GetLastStatus() != Gdiplus::Ok) return false;
  bitmap_ = std::move(bitmap);
  return true;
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

int Picture::Width() const { return bitmap_ ? static_cast<int>(bitmap_->GetWidth()) : 0; }
int Picture::Height() const { return bitmap_ ? static_cast<int>(bitmap_->GetHeight()) : 0; }

void Picture::Draw(HDC dc, const RECT& target) const {
  if (!bitmap_) return;
  Gdiplus::Graphics graphics(dc);
  graphics.DrawImage(bitmap_.get(), static_cast<INT>(target.left), static_cast<INT>(target.top),
                     static_cast<INT>(target.right - target.left), static_cast<INT>(target.bottom - target.top));
}

GdiplusToken::GdiplusToken() {
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
}

GdiplusToken::~GdiplusToken() {
  if (token_) Gdiplus::GdiplusShutdown(token_);
}

}  // namespace qm::ui
