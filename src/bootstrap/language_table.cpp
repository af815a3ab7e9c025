#include "bootstrap/language_table.h"

#include "script/text.h"

namespace qm {

namespace {

// The lines of the table with their ends, read one at a time.
struct TableReader {
  std::vector<std::string> lines;
  size_t at = 0;
  bool AtEnd() const { return at >= lines.size(); }
};

// Reads up to one block of texts into texts; stops early at the end of the table.
void ReadBlock(TableReader& reader, BootstrapTextSet& texts) {
  for (int number = 1; number <= kBootstrapTextCount && !reader.AtEnd(); ++number) {
    const std::string& line = reader.lines[reader.at++];
    if (!IsUnusedBootstrapText(number)) texts[static_cast<size_t>(number - 1)] = line;
  }
}

}  // namespace

BootstrapTextSet ApplyLanguageTable(BootstrapTextSet texts, std::string_view table, std::string_view userLanguage) {
  TableReader reader{SplitLines(table)};
  if (reader.AtEnd()) return texts;
  ReadBlock(reader, texts);
  while (!reader.AtEnd()) {
    std::string name = reader.lines[reader.at++];
    ReadBlock(reader, texts);
    if (EqualsNoCase(name, userLanguage)) break;
  }
  return texts;
}

void ReadLanguageTable(std::string_view table, std::string_view userLanguage) {
  PublishBootstrapTexts(ApplyLanguageTable(*CurrentBootstrapTexts(), table, userLanguage));
}

std::string FormatLanguageTable(const std::vector<LanguageBlock>& blocks) {
  std::string text;
  for (size_t b = 0; b < blocks.size(); ++b) {
    if (b > 0) text += blocks[b].name + "\r\n";
    for (int number = 1; number <= kBootstrapTextCount; ++number) {
      if (!IsUnusedBootstrapText(number)) text += blocks[b].texts[static_cast<size_t>(number - 1)];
      text += "\r\n";
    }
  }
  return text;
}

}  // namespace qm
