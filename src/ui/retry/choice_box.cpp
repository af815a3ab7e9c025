/*
 * Lays out the five-answer question box in design pixels around the measured message, and maps the
 * button that closed it to an answer. ShowFixedForm shows the form and scales the layout to the
 * screen.
 */
#include "ui/retry/choice_box.h"

#include <algorithm>
#include <vector>

#include "script/text.h"
#include "ui/retry/fixed_form.h"

namespace qm::ui {

namespace {

// These ids of the two extra buttons stay apart from IDYES, IDNO, IDCANCEL and the icon and text
// ids, so the result tells all five buttons apart.
constexpr int kNoToAll = 100, kYesToAll = 101;
constexpr int kIconId = 90, kTextId = 91;
constexpr int kMargin = 12, kIcon = 32, kGap = 8, kButtonWidth = 80, kButtonHeight = 25, kTextWidth = 400;

}  // namespace

ChoiceBoxAnswer AskChoice(const std::string& caption, const std::string& text, ChoiceBoxIcon icon) {
  // The engine's texts break lines with a lone CR; a static control wants CR LF.
  std::string shown = ReplaceAll(ReplaceAll(text, "\r\n", "\r"), "\r", "\r\n");
  SIZE measured = MeasureFormText(shown, kTextWidth);
  int textLeft = kMargin + kIcon + kMargin;
  int buttonsWidth = 5 * kButtonWidth + 4 * kGap;
  // The box takes the width of the wrapped text beside the icon or of the row of five buttons,
  // whichever is wider. Text 400 wide gives 56 + 400 + 12 = 468, while any text up to 388 wide
  // gives the buttons' 432 + 24 = 456.
  int width = std::max(textLeft + static_cast<int>(measured.cx) + kMargin, buttonsWidth + 2 * kMargin);
  int textHeight = std::max(static_cast<int>(measured.cy), kIcon);
  int buttonsTop = kMargin + textHeight + 2 * kMargin;

  FormDesign design{caption, {width, buttonsTop + kButtonHeight + kMargin}, {}};
  design.defaultButton = IDYES;
  design.cancelButton = IDCANCEL;
  design.items = {
      {icon == ChoiceBoxIcon::Error ? FormItem::ErrorPicture : FormItem::QuestionPicture, kIconId, "",
       {kMargin, kMargin, kIcon, kIcon}},
      {FormItem::Message, kTextId, shown, {textLeft, kMargin, width - textLeft - kMargin, textHeight}},
  };
  const struct {
    int id;
    const char* text;
  } buttons[] = {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}, {kNoToAll, "N&o to All"},
                 {kYesToAll, "Yes to &All"}};
  // The buttons are right-aligned; at the narrowest width of 456 the first one starts at 456 - 12
  // - 432 = 12.
  int left = width - kMargin - buttonsWidth;
  for (const auto& b : buttons) {
    design.items.push_back({b.id == IDYES ? FormItem::DefaultButton : FormItem::Button, b.id, b.text,
                            {left, buttonsTop, kButtonWidth, kButtonHeight}});
    left += kButtonWidth + kGap;
  }
  std::vector<std::string> edits;
  int radio = 0;
  switch (ShowFixedForm(design, edits, radio)) {
    case IDYES: return ChoiceBoxAnswer::Yes;
    case IDNO: return ChoiceBoxAnswer::No;
    case kNoToAll: return ChoiceBoxAnswer::NoToAll;
    case kYesToAll: return ChoiceBoxAnswer::YesToAll;
    // Cancel also covers Esc, the close box and a form that could not be shown, since each of
    // these answers IDCANCEL.
    default: return ChoiceBoxAnswer::Cancel;
  }
}

}  // namespace qm::ui
