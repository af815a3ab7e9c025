// The engine's own translatable texts (start-up messages, retry forms, size units,
// ...): 126 entries with built-in English values, replaced from a language table.
// Readers always take the current value.
#pragma once

#include <string>
#include <string_view>

namespace qm {

inline constexpr int kBootstrapTextCount = 126;

// Entry numbers used by start-up.
namespace text_id {
inline constexpr int kResourceNotFound = 2;
inline constexpr int kDecompressionFailure = 3;
inline constexpr int kRuntimeErrorInInstall = 5;
inline constexpr int kRuntimeErrorInScript = 20;
inline constexpr int kWizardCaption = 23;
inline constexpr int kPreparing = 24;
}  // namespace text_id

std::string BootstrapText(int number);
void ResetBootstrapTexts();

// Reads a language table: a first block of 126 lines without a name, then blocks of a
// name line and 126 lines. The texts of the last block read stay in effect: the block
// named after the user's language, or the last block when none is.
void ReadLanguageTable(std::string_view content, std::string_view userLanguage);

// Language names and identifiers: an unknown name gives 1033; an unknown identifier
// gives the empty text (the caller resolves it through the system's locale names).
int LanguageIdOf(std::string_view name);
std::string LanguageNameOf(int id);

}  // namespace qm
