// The engine's own translatable texts (start-up messages, retry forms, size units,
// the language dialog, ...): 126 entries with built-in English values, replaced as
// a whole when a language table is read. Every subsystem that shows one reads it
// here, so this module sits below all of them and depends on nothing.
//
// Readers always take the current value. The texts are published as an immutable
// set that a load swaps in whole: worker threads read them without a lock and
// without racing a load on the GUI thread.
#pragma once

#include <array>
#include <memory>
#include <string>

namespace qm {

inline constexpr int kBootstrapTextCount = 126;

// Entry numbers named where more than one subsystem needs them.
namespace text_id {
inline constexpr int kResourceNotFound = 2;
inline constexpr int kDecompressionFailure = 3;
inline constexpr int kRuntimeErrorInInstall = 5;
inline constexpr int kRuntimeErrorInScript = 20;
inline constexpr int kWizardCaption = 23;
inline constexpr int kPreparing = 24;
inline constexpr int kOk = 38;
inline constexpr int kCancel = 39;
inline constexpr int kSelectLanguageCaption = 89;
inline constexpr int kSelectLanguagePrompt = 90;
}  // namespace text_id

// Entry i - 1 holds text number i.
using BootstrapTextSet = std::array<std::string, kBootstrapTextCount>;

// The current value of text number (1 to 126); empty for any other number.
std::string BootstrapText(int number);
// The whole current set, for a reader that needs several texts of one language.
std::shared_ptr<const BootstrapTextSet> CurrentBootstrapTexts();
// Replaces the current set (start-up, a translation load; GUI thread).
void PublishBootstrapTexts(BootstrapTextSet texts);
// Back to the built-in English texts.
void ResetBootstrapTexts();

// The built-in English value of a text, whatever is current.
std::string BuiltInBootstrapText(int number);
// Entries 91 to 111 are carried by language tables but used by nothing: their
// lines are read and dropped, and they stay empty.
bool IsUnusedBootstrapText(int number);

}  // namespace qm
