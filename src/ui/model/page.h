// One wizard page: the model of a dialog host. It owns the page's controls (the
// form first, then every control in design order, which is the order the form
// library creates them in) and the per-page state the handlers and the wizard
// commands share: the wizard result, the control rules, the selected
// component, the handlers binding attached. The Windows dialog host derives
// from it and adds the window; the virtual hooks are the few things the
// portable logic asks of that window.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/forms/control_rules.h"
#include "ui/model/control.h"

namespace qm::ui {

// Wizard results a page ends with.
namespace result {
inline constexpr int kWaiting = -1;
inline constexpr int kFinished = 1;  // the installer run ended (progress pages)
inline constexpr int kCancel = 2;
inline constexpr int kNext = 6;
inline constexpr int kBack = 7;
inline constexpr int kCustom = 8;
}  // namespace result

class Page {
 public:
  Page();
  virtual ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // The dialog identifier: the design file's name with extension ("welcome.dfm").
  const std::string& Identifier() const { return identifier_; }
  void SetIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

  // The form is added first; every other control names its logical parent.
  Control& SetForm(std::unique_ptr<Control> form);
  Control& Add(std::unique_ptr<Control> control, Control& parent);
  Control& Form() const { return *form_; }
  bool HasForm() const { return form_ != nullptr; }
  // Every control except the form, in design order.
  const std::vector<Control*>& Controls() const { return controls_; }
  // The control with the name (the form included), ignoring case; none when absent.
  Control* Find(std::string_view name) const;

  void SetRules(std::vector<forms::ControlRule> rules) { rules_ = std::move(rules); }
  const std::vector<forms::ControlRule>& Rules() const { return rules_; }

  // --- State shared by the handlers and the wizard commands --------------------
  int wizardResult = result::kWaiting;
  std::string resultText;             // goes with kCustom: the clicked control's Name
  std::string selectedComponentPath;  // the component selected in a tree or list
  bool modeless = false;
  bool closePermitted = false;
  // Installer progress mode (a progress page that runs the installer).
  bool installerProgress = false;
  bool installerStarted = false;
  bool skipNextTick = false;
  // The read-only memo and rich edit whose scrolling to the end is watched.
  Control* watchedMemo = nullptr;
  Control* watchedRichEdit = nullptr;
  // The (control, event) pairs binding attached, detached again by release.
  std::vector<std::pair<Control*, std::string>> attached;
  // Sets a control's handler for an event and records the pair once.
  void AttachHandler(Control& control, std::string_view event, std::string_view handler);
  // Tree views and check list boxes met by the last binding.
  std::vector<Control*> boundTrees;
  std::vector<Control*> boundCheckLists;

  // --- Hooks into the window --------------------------------------------------------
  // Moves the focus to the control whose tab order is one higher than control's.
  virtual void FocusTabSuccessor(Control& control) { (void)control; }
  // Starts (ms > 0) or stops (0) the page's meta-refresh timer.
  virtual void SetMetaTimer(unsigned ms) { metaTimer_ = ms; }
  unsigned MetaTimer() const { return metaTimer_; }
  // The glass steps of binding the form (a themed frame, the separator line
  // under the glass band).
  virtual void BindGlass() {}
  // Whether glass is in effect for the page (double buffering follows it).
  virtual bool GlassInEffect() { return false; }

 private:
  std::string identifier_;
  std::vector<std::unique_ptr<Control>> owned_;
  Control* form_ = nullptr;
  std::vector<Control*> controls_;
  std::vector<forms::ControlRule> rules_;
  unsigned metaTimer_ = 0;
};

}  // namespace qm::ui
