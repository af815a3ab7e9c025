/*
 * Walks the controls of a page, skipping the form designer, and puts published progress on each
 * one according to its class and Tag. Captioned controls get their click handler attached and
 * their design caption re-expanded. Tag 1 labels take the progress text, and Tag 1 bars and gauges
 * take the published range and position. Tag 100 bars and gauges show the variable their Hint
 * names, on a fixed 0 to 100 scale. PublishedProgress reads the values from the variables, and the
 * page's control rules run only after every control holds its new values.
 */
#include "ui/handlers/progress_refresh.h"

#include <climits>

#include "ui/binding/design_text_store.h"
#include "ui/rules/rule_evaluation.h"

namespace qm::ui {

namespace {

// The click handler binding gives each class that shows a caption.
const char* ClickHandlerOf(Control& control) {
  // The first matching test wins, and TRzBmpButton shares TButton's handler; any class not listed
  // gets nullptr and falls through to the later branches.
  if (control.IsA("TLabel")) return "Label1Click";
  if (control.IsA("TBitBtn")) return "BitBtn1Click";
  if (control.IsA("TAeroButton")) return "AeroButton1Click";
  if (control.IsA("TButton")) return "Button1Click";
  if (control.IsA("TAeroPngButton")) return "AeroPngButton1Click";
  if (control.IsA("TAeroBackButton")) return "AeroBackButton1Click";
  if (control.IsA("TRzBmpButton")) return "Button1Click";
  return nullptr;
}

// Looks up the caption stored at design time under the page identifier and control name, then
// expands its variables again; a control with no stored text is left alone, and the caption is
// written only when the expansion differs from what is shown.
void Reexpand(WizardContext& ctx, Page& page, Control& control) {
  auto stored = ctx.designTexts.Find(DesignTextStore::Key(page.Identifier(), control.Name()));
  if (!stored) return;
  std::string text = ctx.vars.Expand(*stored);
  if (control.Text("Caption") != text) control.Set("Caption", text);
}

// A bar or gauge whose value cannot be set shows its maximum.
void SetOrFill(Control& control, const char* position, const char* maximum, const std::string& value) {
  // The maximum is read by the given property name, so a failed position Set writes the control's
  // current maximum text in its place.
  if (!control.Set(position, value)) control.Set(position, control.Text(maximum));
}

void PublishedBar(Control& control, const ProgressValues& progress, bool scale) {
  std::int64_t max = progress.maximum, min = progress.minimum, position = progress.position;
  // A range beyond 31 bits is shown in units of 1024.
  if (scale && (max > INT32_MAX || max < 0)) {
    // Example: a maximum of 5,000,000,000 exceeds INT32_MAX, so max, min and position are each
    // divided by 1024, and the bar's maximum becomes 4,882,812; a negative maximum is scaled the
    // same way.
    max /= 1024;
    min /= 1024;
    position /= 1024;
  }
  // Gauges name their range and value MaxValue, MinValue and Progress, and other bars use Max, Min
  // and Position.
  const char* maxName = control.IsA("TGauge") ? "MaxValue" : "Max";
  const char* minName = control.IsA("TGauge") ? "MinValue" : "Min";
  const char* posName = control.IsA("TGauge") ? "Progress" : "Position";
  control.Set(maxName, std::to_string(max));
  control.Set(minName, std::to_string(min));
  SetOrFill(control, posName, maxName, std::to_string(position));
}

void VariableBar(WizardContext& ctx, Control& control) {
  const char* maxName = control.IsA("TGauge") ? "MaxValue" : "Max";
  const char* minName = control.IsA("TGauge") ? "MinValue" : "Min";
  const char* posName = control.IsA("TGauge") ? "Progress" : "Position";
  // The range is fixed to 0..100; the value is what $Hint$ expands to, and an expansion that does
  // not parse as an integer fills the bar.
  control.Set(maxName, "100");
  control.Set(minName, "0");
  auto value = ParseInt64(ctx.vars.Expand("$" + control.Hint() + "$"));
  if (!value) {
    control.Set(posName, "100");
    return;
  }
  std::string text = std::to_string(*value);
  // The position is written only when it differs from the shown one.
  if (control.Text(posName) != text) SetOrFill(control, posName, maxName, text);
}

}  // namespace

ProgressValues PublishedProgress(TVariableManager& vars) {
  ProgressValues values;
  values.text = vars.Get("KUVO_thProgressText");
  // Each missing or unparsable variable falls back to a default, so nothing published gives an
  // empty text and a bar at 0 of 100.
  values.position = ParseInt64(vars.Get("KUVO_thProgress")).value_or(0);
  values.maximum = ParseInt64(vars.Get("KUVO_thMax")).value_or(100);
  values.minimum = ParseInt64(vars.Get("KUVO_thMin")).value_or(0);
  return values;
}

void RefreshProgressControls(WizardContext& ctx, Page& page, const ProgressValues& progress) {
  // Marquee mode is honoured only by Tag 1 progress bars; Tag 1 gauges still take the published
  // values.
  bool marquee = ctx.vars.Get("PROGRESSMODE") == "MARQUEE";
  for (Control* control : page.Controls()) {
    if (EqualsNoCase(control->Name(), "cmpFormDesigner")) continue;
    std::int64_t tag = control->Tag();
    // Captioned classes are tested first, so a Tag 1 TLabel gets its re-expanded caption rather
    // than the progress text.
    if (const char* handler = ClickHandlerOf(*control)) {
      page.AttachHandler(*control, "OnClick", handler);
      Reexpand(ctx, page, *control);
    } else if (control->IsA("TPanel") || control->IsA("TTabSheet")) {
      Reexpand(ctx, page, *control);
    } else if (control->IsA("TGlowLabel") || control->IsA("TStaticText")) {
      if (tag == 1)
        control->Set("Caption", progress.text);
      else
        Reexpand(ctx, page, *control);
    } else if (control->IsA("TProgressBar")) {
      if (tag == 1) {
        if (marquee) {
          control->Set("Style", "pbstMarquee");
        } else {
          control->Set("Style", "pbstNormal");
          // Scaling is asked for only here, so a progress bar's range beyond 31 bits is reduced,
          // while gauges take the values unscaled.
          PublishedBar(*control, progress, true);
        }
      } else if (tag == 100) {
        VariableBar(ctx, *control);
      }
    } else if (control->IsA("TGauge")) {
      if (tag == 1)
        PublishedBar(*control, progress, false);
      else if (tag == 100)
        VariableBar(ctx, *control);
    }
  }
  // The rules run last, so they see the refreshed captions and positions.
  ApplyControlRules(page);
}

}  // namespace qm::ui
