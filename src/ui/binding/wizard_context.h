// The process-wide state of the wizard that binding, the handlers and the rules
// share (kept on the GUI thread only), and the services they take from the
// platform. The Windows dialog system implements the services over Win32; the
// unit tests use small fakes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "script/variables.h"
#include "ui/binding/design_text_store.h"
#include "ui/components/component_source.h"

namespace qm::ui {

class Control;
class Page;

class UiServices {
 public:
  virtual ~UiServices() = default;

  virtual bool FolderExists(const std::string& path) {
    (void)path;
    return false;
  }
  virtual bool FileExists(const std::string& path) {
    (void)path;
    return false;
  }
  // Free bytes on the drive of path; -1 when it cannot be found out.
  virtual std::int64_t FreeSpace(const std::string& path) {
    (void)path;
    return -1;
  }

  // Translations of dialog texts (dialog identifier, control name).
  virtual bool LanguageLoaded() { return false; }
  virtual std::optional<std::string> TranslateControl(const std::string& dialog, const std::string& control) {
    (void)dialog, (void)control;
    return std::nullopt;
  }
  // A size unit word of the engine's texts: 0 bytes, 1 KB, 2 MB.
  virtual std::string SizeUnit(int unit);

  // Asks whether to cancel the setup (owned by the page). True on Yes.
  virtual bool ConfirmCancel(Page& page) {
    (void)page;
    return false;
  }
  // The shell's folder browser (owned by the page); none when cancelled.
  virtual std::optional<std::string> BrowseForFolder(Page& page) {
    (void)page;
    return std::nullopt;
  }

  // Links of the HTML viewer.
  virtual void PlaySoundFile(const std::string& path) { (void)path; }
  virtual void StartProgram(const std::string& path, const std::string& parameters) { (void)path, (void)parameters; }
  virtual void OpenInShell(const std::string& target) { (void)target; }

  // The component tree's pop-up menu for a node, at a point on the screen.
  virtual void PopupComponentMenu(Page& page, Control& tree, std::uintptr_t node, int x, int y) {
    (void)page, (void)tree, (void)node, (void)x, (void)y;
  }
};

struct WizardContext {
  WizardContext(TVariableManager& variables, UiServices& uiServices, ComponentSource& componentSource)
      : vars(variables), services(uiServices), components(componentSource) {}

  TVariableManager& vars;
  UiServices& services;
  ComponentSource& components;
  DesignTextStore designTexts;

  std::string supportFolder;  // with a trailing backslash
  // True while the engine itself writes control values; handlers then do nothing.
  bool bindingGuard = false;
  // TARGETDIR path-expanded, and the part of it below its deepest existing folder.
  std::string targetPath;
  std::string targetTail;
  // The HTML page a meta refresh came from; the next binding of an index viewer
  // shows it again.
  std::string metaRefreshOrigin;
  std::string metaRefreshTarget;
  Control* metaRefreshViewer = nullptr;
};

// Sets the binding guard for a scope and puts the previous value back.
class GuardScope {
 public:
  explicit GuardScope(WizardContext& ctx) : ctx_(ctx), previous_(ctx.bindingGuard) { ctx.bindingGuard = true; }
  ~GuardScope() { ctx_.bindingGuard = previous_; }
  GuardScope(const GuardScope&) = delete;
  GuardScope& operator=(const GuardScope&) = delete;

 private:
  WizardContext& ctx_;
  bool previous_;
};

}  // namespace qm::ui
