/*
 * Builds the three retry forms as fixed designs from the engine's numbered texts, and turns each
 * form's result into the caller's answer. The two choice forms keep their UnattendedAnswers
 * counters at file scope across calls. Their time-outs therefore count up from one failure to the
 * next until a person answers.
 */
#include "ui/retry/retry_forms.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "texts/bootstrap_texts.h"
#include "ui/mainwindow/main_window.h"
#include "ui/retry/fixed_form.h"
#include "ui/retry/unattended_answers.h"

namespace qm::ui {

namespace {

// There is one counter per kind of form, so download and extraction time-outs count separately.
// Both are changed on the GUI thread, where the forms run.
UnattendedAnswers downloadAnswers, extractionAnswers;
using Item = FormItem;
constexpr int kFirstEdit = kFormFirstEdit, kFirstRadio = kFormFirstRadio;

std::string Text(int number) { return BootstrapText(number); }

}  // namespace

bool AskRetryDownloadWithProxy(ProxySettings& proxy) {
  FormDesign design{Text(25), {310, 290}, {}};
  design.items = {
      {Item::WarningPicture, 100, "", {12, 12, 24, 24}},
      {Item::Text, 101, Text(26), {48, 12, 250, 42}},
      {Item::Group, 102, Text(27), {12, 60, 286, 138}},
      {Item::Text, 103, Text(28), {24, 85, 100, 16}},
      {Item::Edit, kFirstEdit, "", {130, 82, 156, 21}},
      {Item::Text, 104, Text(29), {24, 113, 100, 16}},
      {Item::Edit, kFirstEdit + 1, "", {130, 110, 156, 21}},
      {Item::Text, 105, Text(41), {24, 141, 100, 16}},
      {Item::Edit, kFirstEdit + 2, "", {130, 138, 156, 21}},
      {Item::Text, 106, Text(42), {24, 169, 100, 16}},
      {Item::Password, kFirstEdit + 3, "", {130, 166, 156, 21}},
      {Item::InfoPicture, 107, "", {12, 210, 16, 16}},
      {Item::Text, 108, Text(30), {36, 210, 262, 42}},
      {Item::DefaultButton, IDOK, Text(31), {136, 256, 75, 25}},
      {Item::Button, IDCANCEL, Text(32), {222, 256, 75, 25}},
  };
  // The four edits take ids kFirstEdit to kFirstEdit + 3 in this order, so edits[0] is the server
  // and edits[3] the password.
  std::vector<std::string> edits = {proxy.server, proxy.port, proxy.user, proxy.password};
  int radio = 0;
  int result = ShowFixedForm(design, edits, radio);
  if (result == IDOK) {
    proxy.server = edits[0];
    proxy.port = edits[1];
    proxy.user = edits[2];
    proxy.password = edits[3];
  }
  // The copies of the password go as soon as they are read.
  for (std::string& edit : edits) std::fill(edit.begin(), edit.end(), '\0');
  // This form has no unattended counter and never answers itself. Cancel, the close box and a form
  // that could not be shown all give false.
  return result == IDOK;
}

DownloadRetry AskRetryDownload() {
  // timeoutRadio 0 keeps whichever radio is checked, which is Resume unless a person picked the
  // other one before the time-out.
  FormDesign design{Text(25), {435, 207}, {}, &downloadAnswers, 0};
  design.items = {
      {Item::WarningPicture, 100, "", {12, 12, 24, 24}},
      {Item::Text, 101, Text(49), {48, 12, 375, 30}},
      {Item::Text, 102, Text(50), {48, 48, 375, 16}},
      {Item::Radio, kFirstRadio, Text(51), {60, 70, 360, 18}},
      {Item::Radio, kFirstRadio + 1, Text(52), {60, 92, 360, 18}},
      {Item::InfoPicture, 103, "", {12, 126, 16, 16}},
      {Item::Text, 104, Text(53), {36, 124, 387, 32}},
      {Item::DefaultButton, IDOK, Text(38), {262, 170, 75, 25}},
      {Item::Button, IDCANCEL, Text(39), {348, 170, 75, 25}},
  };
  std::vector<std::string> edits;
  int radio = kFirstRadio;
  if (ShowFixedForm(design, edits, radio) != IDOK) return DownloadRetry::GiveUp;
  // Only the second radio means a new copy; any other checked state counts as Resume.
  return radio == kFirstRadio + 1 ? DownloadRetry::NewCopy : DownloadRetry::Resume;
}

ExtractionRetry AskRetryExtraction() {
  // A time-out checks the first radio, so an extraction form that answers itself downloads a fresh
  // copy whatever was checked.
  FormDesign design{Text(33), {354, 200}, {}, &extractionAnswers, kFirstRadio};
  design.items = {
      {Item::WarningPicture, 100, "", {12, 12, 24, 24}},
      {Item::Text, 101, Text(34), {48, 12, 294, 42}},
      {Item::Radio, kFirstRadio, Text(35), {60, 62, 280, 18}},
      {Item::Radio, kFirstRadio + 1, Text(36), {60, 84, 280, 18}},
      {Item::InfoPicture, 102, "", {12, 118, 16, 16}},
      {Item::Text, 103, Text(37), {36, 116, 306, 32}},
      {Item::DefaultButton, IDOK, Text(38), {181, 163, 75, 25}},
      {Item::Button, IDCANCEL, Text(39), {267, 163, 75, 25}},
  };
  std::vector<std::string> edits;
  int radio = kFirstRadio;
  if (ShowFixedForm(design, edits, radio) != IDOK) return ExtractionRetry::GiveUp;
  return radio == kFirstRadio + 1 ? ExtractionRetry::Extract : ExtractionRetry::Download;
}

void SetRetryFormTimeout(unsigned ms) { SetFixedFormTimeout(ms); }

void ResetUnattendedRetries() {
  // The counters change only on the GUI thread, so the reset runs there too and never at the same
  // time as a form's timer.
  CallOnGuiThread([] {
    downloadAnswers.Answered();
    extractionAnswers.Answered();
  });
}

}  // namespace qm::ui
