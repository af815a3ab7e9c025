// The engine's small fixed forms (retry questions, the native engine's
// five-button prompts): a design of items placed in pixels, shown modal to the
// dialog window on the GUI thread, with the taskbar button paused while open.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/retry/unattended_answers.h"

namespace qm::ui {

// Ids of the edits and radio buttons, in design order from these.
inline constexpr int kFormFirstEdit = 200, kFormFirstRadio = 300;

struct FormItem {
  enum Kind {
    Text,     // "&" marks a mnemonic
    Message,  // shown as it is
    Group,
    Edit,
    Password,
    Radio,
    Button,
    DefaultButton,
    WarningPicture,
    InfoPicture,
    ErrorPicture,
    QuestionPicture,
  } kind;
  int id;
  std::string text;
  RECT at;  // left, top, then width and height in place of right and bottom
};

struct FormDesign {
  std::string caption;
  SIZE client;
  std::vector<FormItem> items;
  UnattendedAnswers* unattended = nullptr;  // the form answers itself after the time-out
  int timeoutRadio = 0;                     // the choice it then makes (0: the one checked)
  int defaultButton = IDOK;                 // Enter, and the answer after a time-out
  int cancelButton = IDCANCEL;              // Esc and the close box
};

// Shows the form and answers the id of the button that ended it. edits are
// filled in before and read back after; checkedRadio likewise. Callable from
// any thread (a worker's call runs on the GUI thread); the cancel button's id
// when the form cannot be shown.
int ShowFixedForm(const FormDesign& design, std::vector<std::string>& edits, int& checkedRadio);

// How long a form that answers itself waits (tests shorten it).
void SetFixedFormTimeout(unsigned ms);

// The size text takes in the forms' font when it wraps at width pixels, both in
// the pixels of a design (96 DPI).
SIZE MeasureFormText(const std::string& text, int width);

}  // namespace qm::ui
