// Putting published progress on a page: re-expanded captions, the progress
// text in Tag 1 labels, the range and position in Tag 1 bars and gauges (and
// the variable a Tag 100 bar names), then the rules.
#pragma once

#include <cstdint>
#include <string>

#include "ui/binding/wizard_context.h"
#include "ui/model/page.h"

namespace qm::ui {

struct ProgressValues {
  std::string text;
  std::int64_t minimum = 0;
  std::int64_t maximum = 100;
  std::int64_t position = 0;
};

// The published values of the progress variables (KUVO_thProgressText, ...).
ProgressValues PublishedProgress(TVariableManager& vars);

void RefreshProgressControls(WizardContext& ctx, Page& page, const ProgressValues& progress);

}  // namespace qm::ui
