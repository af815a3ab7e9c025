// The native engine's questions to the user over Win32: its five-button
// prompts, the folder browser for the setup sources, and the "Setup
// cancelled" box, each modal to the current dialog.
#pragma once

#include "native/native_engine.h"
#include "script/session.h"

namespace qm::native {

class Win32NativeUser : public NativeUser {
 public:
  explicit Win32NativeUser(const Session& session) : session_(session) {}
  Choice AskError(const std::string& text) override;
  Choice AskOverwrite(const std::string& text) override;
  std::optional<std::string> BrowseForFolder(const std::string& text) override;
  void ShowCancelled() override;

 private:
  const Session& session_;
};

}  // namespace qm::native
