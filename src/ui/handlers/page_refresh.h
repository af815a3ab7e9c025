// What a page recomputes after a change: the information labels (component
// description and sizes, free space), the live-bound fields (Tag 100) that
// show a variable, and the destination edits a browsed folder goes into.
#pragma once

#include <string>

#include "ui/binding/wizard_context.h"
#include "ui/handlers/size_format.h"
#include "ui/model/page.h"

namespace qm::ui {

// Static texts and glowing labels with Tag 2 to 6 get their computed text.
void RefreshInformationLabels(WizardContext& ctx, Page& page);

// Every Tag 100 control shows the path-expanded value of its Hint's variable.
void RefreshLiveBound(WizardContext& ctx, Page& page);

// A browsed folder goes into the page's Tag 2 edits (with the target tail
// when the target path does not lie inside it); their change handlers run.
void UseFolder(WizardContext& ctx, Page& page, const std::string& folder);

// The units of the size format, from the engine's texts.
SizeUnits CurrentSizeUnits(WizardContext& ctx);

}  // namespace qm::ui
