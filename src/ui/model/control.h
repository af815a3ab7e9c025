// A control of a wizard page as the binding, the handlers and the control rules
// see it: its design identity (class, Name, logical parent), its properties as
// the texts the form library's property editors read and write ("True",
// "False", decimal integers, enumeration identifiers, plain text), its event
// handlers bound by name, and the list and tree contents some classes hold.
//
// This base class keeps every property in a bag of texts filled from the
// design. The Windows control layer derives from it and answers the properties
// that live in a window (Text, Checked, ItemIndex, ...) from the window itself;
// everything else falls back to the bag, so a property a design sets but no
// window knows about still reads back as the design wrote it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/text.h"

namespace qm::ui {

// The outcome of reading a property. A rule treats a missing control or
// property as the empty text, but keeps a reference as written when the read
// itself failed.
enum class ReadStatus { Ok, Missing, Failed };

struct PropertyRead {
  ReadStatus status = ReadStatus::Missing;
  std::string text;

  static PropertyRead Of(std::string text) { return {ReadStatus::Ok, std::move(text)}; }
  static PropertyRead None() { return {ReadStatus::Missing, {}}; }
  static PropertyRead Failure() { return {ReadStatus::Failed, {}}; }
  bool ok() const { return status == ReadStatus::Ok; }
};

// Property names compare without regard to ASCII case, as the form library's do.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

// The boolean texts of the property editors.
const char* EditorBool(bool value);
// "True"/"False" in any letter case; anything else is no boolean.
bool ParseEditorBool(std::string_view text, bool& value);

// Whether a control of class cls passes through the rows written for class
// ancestor (a bit button is a button, a shell list is a list view).
bool ClassIsA(std::string_view cls, std::string_view ancestor);

class Control {
 public:
  using NodeId = std::uintptr_t;  // a tree node; 0 is "no node"

  Control(std::string className, std::string name);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& ClassName() const { return class_; }
  const std::string& Name() const { return name_; }
  bool IsA(std::string_view ancestor) const { return ClassIsA(class_, ancestor); }

  // The logical parent (the container the design put the control in); none
  // for the form.
  Control* Parent() const { return parent_; }
  bool IsForm() const { return parent_ == nullptr; }
  const std::vector<Control*>& Children() const { return children_; }
  void AdoptChild(Control& child);

  // Tag and Hint, read through the properties so that a rule changing them is
  // seen by the handlers.
  std::int64_t Tag();
  std::string Hint();

  // --- Properties ------------------------------------------------------------
  // Derived classes answer their live properties and pass the rest here.
  virtual PropertyRead Get(std::string_view property);
  virtual bool Set(std::string_view property, std::string_view value);

  // The property's text, or the empty text when it cannot be read.
  std::string Text(std::string_view property) { return Get(property).text; }
  // A boolean property; fallback when missing or not a boolean.
  bool Flag(std::string_view property, bool fallback = false);
  // An integer property; fallback when missing or not a number.
  std::int64_t Number(std::string_view property, std::int64_t fallback = 0);

  // The design's value of a property, whatever the window shows now.
  bool HasStored(std::string_view property) const;
  std::string Stored(std::string_view property) const;
  void Store(std::string_view property, std::string_view value);

  // --- Event handlers ----------------------------------------------------------
  // Events are properties too ("OnClick" = "Button1Click"); these are shorthands.
  std::string Handler(std::string_view event) { return Text(event); }
  void SetHandler(std::string_view event, std::string_view handler) { Set(event, handler); }

  // --- Files ----------------------------------------------------------------------
  // Shows a file's contents (a memo's text, a rich edit's document, a viewer's
  // page, an image's picture, a movie). False when it cannot be loaded. The
  // path shown last reads back as the property "CurrentFile".
  virtual bool LoadFromFile(const std::string& path);

  // --- Read-only texts ----------------------------------------------------------------
  // Watches a read-only memo or rich edit: once its end has been scrolled into
  // view, MaxLength becomes 2147483647 and atEnd runs. Stopped by StopScrollWatch.
  virtual void WatchScrolling(std::function<void()> atEnd) { (void)atEnd; }
  virtual void StopScrollWatch() {}
  // Shows the scroll bars a memo's text needs, keeping those the design has.
  virtual void FitScrollBars() {}

  // --- Lists (list boxes, combo boxes, check list boxes) ------------------------
  virtual std::vector<std::string> Items();
  virtual void SetItems(const std::vector<std::string>& items);
  virtual bool ItemSelected(std::size_t index);
  virtual bool ItemChecked(std::size_t index);
  virtual void SetItemChecked(std::size_t index, bool checked);

  // --- Trees ---------------------------------------------------------------------
  virtual void ClearNodes();
  virtual NodeId AddNode(NodeId parent, const std::string& text, int data);
  virtual std::vector<NodeId> Nodes();  // every node, parents before children
  virtual NodeId NodeParent(NodeId node);
  virtual std::string NodeText(NodeId node);
  virtual void SetNodeText(NodeId node, const std::string& text);
  virtual int NodeData(NodeId node);
  virtual void SetNodeImage(NodeId node, int image);
  virtual int NodeImage(NodeId node);
  virtual NodeId SelectedNode();
  virtual void SelectNode(NodeId node);
  virtual void ExpandAll() {}

 private:
  struct Node {
    NodeId parent = 0;
    std::string text;
    int data = 0;
    int image = -1;
  };

  std::string class_;
  std::string name_;
  Control* parent_ = nullptr;
  std::vector<Control*> children_;
  std::map<std::string, std::string, NoCaseLess> bag_;
  std::vector<Node> nodes_;  // node i has id i + 1
  NodeId selectedNode_ = 0;
};

}  // namespace qm::ui
