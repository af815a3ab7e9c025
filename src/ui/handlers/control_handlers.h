// The handlers a page's controls run while the page is on screen. Binding
// attaches them to the controls' events by name (a control's "OnClick" holds
// "Button1Click"); a user action fires the event and the handler named there
// runs. Every change goes straight into the variable named by the control's
// Hint, and the page reacts: information labels, live-bound fields and the
// control rules follow.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/binding/wizard_context.h"
#include "ui/model/page.h"

namespace qm::ui {

// What the window knew about the user action that fired an event.
struct EventInfo {
  int x = 0, y = 0;           // mouse position or menu point, screen coordinates
  bool onNodeIcon = false;    // a tree: the mouse was released on the node's icon
  int keyCode = 0;            // key-up events
  bool hasSelection = true;   // mask edits: text is selected (the mask is not yet filled)
  bool stateChanged = false;  // shell lists: an item's state changed
  std::string url;            // hot spots and meta refreshes
  int delaySeconds = 0;       // meta refreshes
  bool handled = false;       // out: a hot spot the handler dealt with
};

// Whether name is one of the host's published handler methods, the only names
// a design's event properties may hold.
bool IsPublishedHandler(std::string_view name);

// Runs the handler attached to the control's event, if any.
void FireEvent(WizardContext& ctx, Page& page, Control& control, std::string_view event, EventInfo& info);
void FireEvent(WizardContext& ctx, Page& page, Control& control, std::string_view event);

// Runs a handler by name for a control. Unknown names do nothing.
void RunHandler(WizardContext& ctx, Page& page, Control& control, std::string_view handler, EventInfo& info);

// Writes value into the variable named by the control's upper-cased Hint
// (created when missing), with the handler's name as source tag. Controls
// without a Hint write nothing.
void WriteBoundVariable(WizardContext& ctx, Control& control, std::string_view value, std::string_view handler);

// The button roles by Tag (next, back, cancel, browse, custom, browse into a
// variable), then the rules.
void RunButtonRole(WizardContext& ctx, Page& page, Control& control);

}  // namespace qm::ui
