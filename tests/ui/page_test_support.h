// Pages made of plain property-bag controls, and fakes of the platform
// services, for the tests of binding, handlers and rules.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/binding/wizard_context.h"
#include "ui/model/page.h"

namespace qm::ui::testing {

using Props = std::vector<std::pair<std::string, std::string>>;

// Builds a control of class cls named name and writes each prop into it with Store, in the order
// given. It hands ownership to the page and attaches the control under parent, or under the page's
// form when parent is null, so MakePage must have set a form first. It returns the reference that
// page.Add gives back.
inline Control& AddControl(Page& page, const std::string& cls, const std::string& name, const Props& props = {},
                           Control* parent = nullptr) {
  auto control = std::make_unique<Control>(cls, name);
  for (const auto& [key, value] : props) control->Store(key, value);
  return page.Add(std::move(control), parent ? *parent : page.Form());
}

// The page gets the identifier and a form of class TTestPage named TestPage, with formProps stored
// in order. AddControl uses this form as its default parent.
inline std::unique_ptr<Page> MakePage(const std::string& identifier = "test.dfm", const Props& formProps = {}) {
  auto page = std::make_unique<Page>();
  page->SetIdentifier(identifier);
  auto form = std::make_unique<Control>("TTestPage", "TestPage");
  for (const auto& [key, value] : formProps) form->Store(key, value);
  page->SetForm(std::move(form));
  return page;
}

// Each service answers from a public field that the test fills in beforehand. Actions with an
// effect outside the page append one text line to calls, in the order they happen, so a test can
// compare whole strings.
struct FakeServices : UiServices {
  std::set<std::string> folders;  // compared as written, case-insensitively
  std::set<std::string> files;
  std::map<std::string, std::int64_t> freeSpace;  // by drive letter
  bool language = false;
  std::map<std::string, std::string> translations;  // "dialog.control" -> text
  bool confirmAnswer = false;
  int confirmations = 0;
  std::optional<std::string> browseAnswer;
  std::vector<std::string> calls;  // sounds, programs, shell opens, menus

  // Trailing backslashes are stripped only while the path is longer than 3 characters, so a drive
  // root such as "C:\" keeps its own backslash, while "C:\Temp\\" becomes "c:\temp". After that
  // the path is lowercased.
  static std::string Fold(std::string path) {
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    return ToLower(path);
  }
  // Both sides are folded, so "C:\Temp" in folders matches a query for "c:\temp\".
  bool FolderExists(const std::string& path) override {
    for (const std::string& f : folders)
      if (Fold(f) == Fold(path)) return true;
    return false;
  }
  // Case is ignored here, but unlike FolderExists a trailing backslash still counts.
  bool FileExists(const std::string& path) override {
    for (const std::string& f : files)
      if (EqualsNoCase(f, path)) return true;
    return false;
  }
  // The key is the path's first character in upper case, so "d:\data" looks up "D". An empty path
  // or an unknown drive gives -1.
  std::int64_t FreeSpace(const std::string& path) override {
    if (path.empty()) return -1;
    auto it = freeSpace.find(ToUpper(path.substr(0, 1)));
    return it == freeSpace.end() ? -1 : it->second;
  }
  bool LanguageLoaded() override { return language; }
  std::optional<std::string> TranslateControl(const std::string& dialog, const std::string& control) override {
    auto it = translations.find(dialog + "." + control);
    if (it == translations.end()) return std::nullopt;
    return it->second;
  }
  // Any unit other than 0 or 1 reads as "MB".
  std::string SizeUnit(int unit) override { return unit == 0 ? "bytes" : unit == 1 ? "KB" : "MB"; }
  // Every call is counted, whatever the answer.
  bool ConfirmCancel(Page&) override {
    ++confirmations;
    return confirmAnswer;
  }
  std::optional<std::string> BrowseForFolder(Page&) override { return browseAnswer; }
  void PlaySoundFile(const std::string& path) override { calls.push_back("sound " + path); }
  void StartProgram(const std::string& path, const std::string& parameters) override {
    calls.push_back("run " + path + " | " + parameters);
  }
  void OpenInShell(const std::string& target) override { calls.push_back("shell " + target); }
  // A node named Docs at 10,20 records "menu Docs at 10,20".
  void PopupComponentMenu(Page&, Control& tree, std::uintptr_t node, int x, int y) override {
    calls.push_back("menu " + tree.NodeText(node) + " at " + std::to_string(x) + "," + std::to_string(y));
  }
};

struct FakeComponents : ComponentSource {
  std::vector<ComponentEntry> entries;
  std::map<std::string, std::string> descriptions;
  std::map<std::string, std::int64_t> sizes;

  std::vector<ComponentEntry> List() override { return entries; }
  // Lookups use operator[], so an unknown name inserts an empty entry and returns "" here or 0 in
  // Size.
  std::string Description(const std::string& name) override { return descriptions[name]; }
  std::int64_t Size(const std::string& name) override { return sizes[name]; }
  // Only entries that are selected and not deleted count. Sizes are looked up by the exact name,
  // while SetSelected and Selected ignore case.
  std::int64_t TotalSelected() override {
    std::int64_t total = 0;
    for (const ComponentEntry& e : entries)
      if (e.selected && !e.deleted) total += sizes[e.name];
    return total;
  }
  // Every entry whose name matches without case is changed, duplicates included. A name with no
  // match changes nothing.
  void SetSelected(const std::string& name, bool selected) override {
    for (ComponentEntry& e : entries)
      if (EqualsNoCase(e.name, name)) e.selected = selected;
  }
  // The first match decides; no match reads as not selected.
  bool Selected(const std::string& name) const {
    for (const ComponentEntry& e : entries)
      if (EqualsNoCase(e.name, name)) return e.selected;
    return false;
  }
};

// A wizard context over a private variable store.
struct Fixture {
  // ctx is declared after vars, services and components, so those are built before ctx is
  // constructed from them.
  TVariableManager vars;
  FakeServices services;
  FakeComponents components;
  WizardContext ctx{vars, services, components};

  Fixture() { ctx.supportFolder = "C:\\Temp\\zyr1\\"; }
};

}  // namespace qm::ui::testing
