#include "ui/progress/progress_report.h"

#include <string>

#include "ui/handlers/progress_refresh.h"

namespace qm::ui {

namespace {

constexpr std::string_view kTag = "Progress Report";

}  // namespace

void ReportProgress(TVariableManager& vars, std::uint32_t tick, std::string_view text, std::int64_t minimum,
                    std::int64_t maximum, std::int64_t position) {
  vars.SetVariable("KUVO_LastDelegateTick", std::to_string(tick), kTag);
  ProgressValues published;
  if (text == kReportPublished) {
    published = PublishedProgress(vars);
    text = published.text;
    position = published.position;
    maximum = published.maximum;
    minimum = published.minimum;
  }
  // Each write takes the lock on its own: a reader may see a new position with
  // the old maximum for one refresh, which the next refresh mends.
  if (position != kKeepPosition) {
    vars.SetVariable("KUVO_thMax", std::to_string(maximum), kTag);
    vars.SetVariable("KUVO_thMin", std::to_string(minimum), kTag);
    vars.SetVariable("KUVO_thProgress", std::to_string(position), kTag);
  }
  if (text != kReportKeepText) vars.SetVariable("KUVO_thProgressText", text, kTag);
}

}  // namespace qm::ui
