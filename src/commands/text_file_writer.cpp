#include "commands/text_file_writer.h"

#include <vector>

#include "script/text.h"

namespace qm {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

TextFileEdit AddTextLine(std::optional<std::string_view> existing, std::string_view text, bool prepend) {
  std::string_view old = existing.value_or(std::string_view());
  if (StartsWith(old, "\xFF\xFE") || StartsWith(old, "\xFE\xFF"))
    return {{}, "the file is UTF-16 text, which this command does not rewrite"};
  if (old.find('\0') != std::string_view::npos) return {{}, "the file is not a text file"};
  std::string mark;
  if (StartsWith(old, kUtf8Mark)) {
    mark = kUtf8Mark;
    old.remove_prefix(kUtf8Mark.size());
  }
  std::vector<std::string> lines = SplitLines(old);
  if (prepend)
    lines.insert(lines.begin(), std::string(text));
  else
    lines.emplace_back(text);
  TextFileEdit edit;
  edit.content = std::move(mark);
  for (const std::string& line : lines) {
    edit.content += line;
    edit.content += "\r\n";
  }
  return edit;
}

}  // namespace qm
