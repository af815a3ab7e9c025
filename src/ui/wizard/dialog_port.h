// What the dialog commands need of the dialog system: binding and releasing a
// page, showing it (modal or not) and hiding the current one, and the dialog
// window that owns the engine's message boxes. The Windows dialog system
// implements it; tests use a recording fake.
#pragma once

#include <cstdint>
#include <string>

namespace qm::ui {

class DialogPort {
 public:
  virtual ~DialogPort() = default;

  virtual void Bind(const std::string& key) = 0;
  virtual void Release(const std::string& key) = 0;

  struct Shown {
    bool modal = true;          // false: shown modeless, the page stays on screen
    int result = 6;             // a modal page's wizard result
    std::string resultText;     // goes with result 8
    std::uintptr_t window = 0;  // a modeless page's window
  };
  // Shows the page under key. In silent mode nothing is shown and the result
  // is "next" at once (reported as a modal show).
  virtual Shown Show(const std::string& key, bool modal) = 0;
  virtual void HideCurrent() = 0;

  // The window of the dialog last put on screen, or 0.
  virtual std::uintptr_t DialogWindow() const = 0;
  virtual void SetDialogWindow(std::uintptr_t window) = 0;

  // Holds back drawing of the dialog window while a page is bound.
  virtual void LockDrawing(bool locked) { (void)locked; }
};

// The dialog system of this process; none until the engine sets it.
void SetDialogPort(DialogPort* port);
DialogPort* CurrentDialogPort();

}  // namespace qm::ui
