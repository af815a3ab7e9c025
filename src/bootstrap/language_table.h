// Language tables: the engine's own texts in one or more languages, as plain text
// in the ANSI code page, one text per line (a line ends at CR LF, CR or LF).
//
//   table := block (name-line block)*
//   block := 126 lines, the texts by number (entries 91 to 111 are carried and
//            dropped)
//
// The first block has no name; every later one starts with a language's display
// name. Start-up reads the table appended to zyr.lib ("lang.loc"); a translation
// load reads the one of its language ("shared.translations." + language).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "texts/bootstrap_texts.h"

namespace qm {

// The texts after reading a table over texts: each block read replaces them, in
// order, up to and including the block named after userLanguage (letter case
// ignored); when no block is, the texts of the last block stay. A block cut off
// by the end of the table replaces only the texts it holds. An empty table
// changes nothing.
BootstrapTextSet ApplyLanguageTable(BootstrapTextSet texts, std::string_view table, std::string_view userLanguage);

// Reads a table into the engine's current texts, publishing the result once.
void ReadLanguageTable(std::string_view table, std::string_view userLanguage);

// A block of a table to write: the name is ignored for the first block.
struct LanguageBlock {
  std::string name;
  BootstrapTextSet texts;
};
// The text of a table with these blocks, lines ending in CR LF. The unused
// entries are written empty.
std::string FormatLanguageTable(const std::vector<LanguageBlock>& blocks);

}  // namespace qm
