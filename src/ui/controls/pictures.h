// Pictures of image controls, through GDI+: from a file, or from the picture
// data a design embeds (the graphic's class name, then its data).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace qm::ui {

class Picture {
 public:
  Picture();
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  bool LoadFile(const std::string& path);
  bool LoadDesignData(const std::vector<std::uint8_t>& data);
  bool Empty() const { return !bitmap_; }
  int Width() const;
  int Height() const;
  // Draws the picture into target (scaled when the sizes differ).
  void Draw(HDC dc, const RECT& target) const;

 private:
  bool LoadBytes(const std::uint8_t* data, size_t size);
  void Reset();
  // The picture as a 32-bit bitmap with premultiplied alpha: drawn with GDI,
  // it follows the device context's origin and clipping.
  HBITMAP bitmap_ = nullptr;
  int width_ = 0, height_ = 0;
};

// Starts GDI+ for the life of the object (once per process is enough).
class GdiplusToken {
 public:
  GdiplusToken();
  ~GdiplusToken();
  GdiplusToken(const GdiplusToken&) = delete;
  GdiplusToken& operator=(const GdiplusToken&) = delete;

 private:
  ULONG_PTR token_ = 0;
};

}  // namespace qm::ui
