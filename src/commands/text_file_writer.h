// "Write to Text File": a line added at the start or the end of a text file, which
// is written back whole with every line ended by CR LF.
//
// A file that is not plain 8-bit text (UTF-16, or anything with NUL bytes) is
// refused rather than rewritten: reading it as lines and writing them back would
// destroy it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// Larger files are refused: the whole file is held in memory while it is rewritten.
inline constexpr size_t kMaxWrittenTextFile = 64u << 20;

struct TextFileEdit {
  std::string content;  // the file's new contents, when refusal is empty
  std::string refusal;  // why the file must be left as it is
};

// The new contents of a file whose current contents are existing (none when the
// file does not exist yet) after adding text as its first line (prepend) or its
// last. Lines of the file end at CR LF, LF or a lone CR; text is one item of the
// list, so line breaks in it give several lines in the file. A UTF-8 byte-order mark
// stays in front.
TextFileEdit AddTextLine(std::optional<std::string_view> existing, std::string_view text, bool prepend);

}  // namespace qm
