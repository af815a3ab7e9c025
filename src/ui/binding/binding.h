// Binding a page before it is shown: every control is filled from the
// variables named by its Hint, captions go through the design-text store
// (translated and with variable references expanded), and the handlers are
// attached by name. Release detaches them again before another page is bound.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/binding/wizard_context.h"
#include "ui/model/page.h"

namespace qm::ui {

// The value a control's Hint names: none when the Hint is empty or names no
// existing variable (the control then stays as designed). A Hint enclosed in
// dollar signs names the variable between them.
std::optional<std::string> BoundValue(WizardContext& ctx, Control& control);

// The deepest existing folder of TARGETDIR (path-expanded), with a trailing
// backslash.
std::string ExistingTargetFolder(WizardContext& ctx);

// Binds every control of the page and the form itself, then refreshes the
// information labels, applies the rules, and lets the component trees and
// lists report their selection once.
void BindPage(WizardContext& ctx, Page& page);

// Marks the variables that password fields of the page are bound to (edits
// with a password character and a Hint) as secrets: their values never reach
// a file, a log or the trace. Done when the design is loaded and again when the
// page is bound.
void NoteSecretFields(Page& page);

// Detaches what binding attached, ends the scroll watches and stops movies,
// then refreshes the information labels and applies the rules.
void ReleasePage(WizardContext& ctx, Page& page);

// The caption or text of a control from the design-text store: stored on the
// first binding, then translated (with a language loaded) and expanded.
void BindDesignText(WizardContext& ctx, Page& page, Control& control, std::string_view property, bool expand = true);

// The branding suffix of dialog captions (" - Quillmere Wizard").
std::string CaptionSuffix();

}  // namespace qm::ui
