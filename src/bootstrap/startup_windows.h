// The two windows start-up shows while it prepares the wizard: the splash window
// with the vendor's bitmap, and the preparing window with a progress bar. No message
// loop runs during start-up, so both paint themselves at once after every change.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace qm {

class SplashWindow {
 public:
  ~SplashWindow();
  // Shows the bitmap centred on the screen; false when it cannot be loaded.
  bool Show(const std::string& bitmapPath);
  bool Visible() const { return window_ != nullptr; }
  RECT Bounds() const;
  void Repaint();
  void Close();

 private:
  HWND window_ = nullptr;
  HBITMAP bitmap_ = nullptr;
};

class PreparingWindow {
 public:
  PreparingWindow();
  ~PreparingWindow();
  // Creates the window (hidden) with its caption and text; writes the embedded image
  // to imagePath and shows it.
  bool Create(const std::string& caption, const std::string& text, const std::string& imagePath);
  void PlaceBelow(const RECT& splash);
  void Center();
  void Show();
  void SetRange(int maximum);
  void SetPosition(int position);
  void Step();
  // Loads the image again (the resource archive may have replaced it).
  void ReloadImage();
  bool ShowsImage() const;
  HWND Handle() const { return window_; }
  void Close();

  struct Image;

 private:
  HWND window_ = nullptr;
  HWND progress_ = nullptr;
  std::string imagePath_;
  std::unique_ptr<Image> image_;
};

// Starts and stops GDI+ around the start-up windows.
class GdiplusSession {
 public:
  GdiplusSession();
  ~GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;

 private:
  ULONG_PTR token_ = 0;
};

}  // namespace qm
