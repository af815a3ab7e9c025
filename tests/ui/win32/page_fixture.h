// Pages made from small designs in a support folder of their own, shown by the
// real dialog system under Wine, for the tests of what a shown page does when
// the user acts on it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "bootstrap/dialog_system.h"
#include "script/session.h"
#include "ui/wizard/dialog_port.h"

namespace qm::ui::testing {

class PageFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The support folder's name has a blank in it, as a user's profile or a
  // product's folder may have.
  const std::string& Support() const { return support_; }
  void Write(const std::string& name, const std::string& text);
  // Writes a design with an empty rules file and preloads it under key.
  void Load(const std::string& key, const std::string& name, const std::string& design);
  // Binds the page again (which loads its HTML views again) and shows it modeless.
  HWND Show(const std::string& key);
  DialogPort& Port() { return *CurrentDialogPort(); }

 private:
  static int counter_;
  Session session_;
  std::string support_;
  std::unique_ptr<DialogSystem> dialogs_;
};

// A page with the given controls in a 420 x 300 client area.
std::string PageDesign(const std::string& name, const std::string& controls);

// Lets the GUI thread run what is waiting for ms milliseconds.
void PumpFor(DWORD ms);
// Pumps until done() holds or ms pass; whether it held.
bool PumpUntil(DWORD ms, const std::function<bool()>& done);

}  // namespace qm::ui::testing
