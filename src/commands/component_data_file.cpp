// Grammar of the component data file (one value per line, lines ended by CR LF;
// readers also accept a lone CR or LF as a line end):
//
//   file       = list{6} folders source settings
//   list       = value* "$"                       components, states, deleted, hidden,
//                                                 locked, space (name and size lines)
//   folders    = value value value                TARGETDIR, ALLUSERS, STARTMENU
//   source     = value                            the setup's source folder
//   settings   = (value value)*                   name, value; the persisted variables,
//                                                 then KUVO64WOW, OVERRIDECACHE and
//                                                 NATIVE_ENGINE
//
// A line can hold no line break, and a list line that is exactly "$" would end its
// list early, so values are written escaped:
//   - in settings values, a CR LF pair becomes "$NEWLINE$" and stays so when read back
//     (the text expands to a line break wherever the value is used);
//   - any other CR becomes "$KUVO$CR$" and any other LF "$KUVO$LF$", both turned back
//     into the character when read, so a value comes back exactly as it was written;
//   - a list value that is exactly "$" is written as "$KUVO$DOLLAR$".
// Files written without these escapes read the same as before, as long as none of
// their values holds one of the marker texts.
#include "commands/component_data_file.h"

#include "script/text.h"

namespace qm {

namespace {

constexpr std::string_view kListEnd = "$";
constexpr std::string_view kNewline = "$NEWLINE$";
constexpr std::string_view kCrMarker = "$KUVO$CR$";
constexpr std::string_view kLfMarker = "$KUVO$LF$";
constexpr std::string_view kDollarLine = "$KUVO$DOLLAR$";
constexpr size_t kFolderLines = 3;

enum class Breaks { Exact, CrLfAsNewline };

std::string EscapeBreaks(std::string_view value, Breaks breaks) {
  if (value.find_first_of("\r\n") == std::string_view::npos) return std::string(value);
  std::string out;
  out.reserve(value.size() + 16);
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\r' && breaks == Breaks::CrLfAsNewline && i + 1 < value.size() && value[i + 1] == '\n') {
      out += kNewline;
      ++i;
    } else if (c == '\r') {
      out += kCrMarker;
    } else if (c == '\n') {
      out += kLfMarker;
    } else {
      out += c;
    }
  }
  return out;
}

std::string UnescapeBreaks(std::string_view line) {
  if (line.find("$KUVO$") == std::string_view::npos) return std::string(line);
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size();) {
    if (line.substr(i, kCrMarker.size()) == kCrMarker) {
      out += '\r';
      i += kCrMarker.size();
    } else if (line.substr(i, kLfMarker.size()) == kLfMarker) {
      out += '\n';
      i += kLfMarker.size();
    } else {
      out += line[i++];
    }
  }
  return out;
}

void AppendLine(std::string& out, std::string_view line) {
  out += line;
  out += "\r\n";
}

std::string ListValue(std::string_view value) {
  if (value == kListEnd) return std::string(kDollarLine);
  return EscapeBreaks(value, Breaks::Exact);
}

// The lines of a text, read front to back.
struct Reader {
  std::vector<std::string> lines;
  size_t next = 0;
  bool AtEnd() const { return next >= lines.size(); }
  const std::string& Take() { return lines[next++]; }
};

// list = value* "$". Returns false when the text ends before the list does.
bool ReadList(Reader& in, std::vector<std::string>& list) {
  while (!in.AtEnd()) {
    const std::string& line = in.Take();
    if (line == kListEnd) return true;
    list.push_back(line == kDollarLine ? std::string(kListEnd) : UnescapeBreaks(line));
  }
  return false;
}

void ReadFolders(Reader& in, std::vector<std::string>& folders) {
  while (folders.size() < kFolderLines && !in.AtEnd()) folders.push_back(UnescapeBreaks(in.Take()));
}

void ReadSettings(Reader& in, std::vector<std::pair<std::string, std::string>>& settings) {
  while (in.next + 1 < in.lines.size()) {
    std::string name = UnescapeBreaks(in.Take());
    std::string value = UnescapeBreaks(in.Take());
    settings.emplace_back(std::move(name), std::move(value));
  }
}

}  // namespace

std::string FormatComponentData(const ComponentData& data) {
  std::string out;
  for (const auto& list : data.lists) {
    for (const std::string& value : list) AppendLine(out, ListValue(value));
    AppendLine(out, kListEnd);
  }
  for (size_t i = 0; i < kFolderLines; ++i)
    AppendLine(out, i < data.folders.size() ? EscapeBreaks(data.folders[i], Breaks::Exact) : std::string());
  AppendLine(out, EscapeBreaks(data.sourceFolder.value_or(std::string()), Breaks::Exact));
  for (const auto& [name, value] : data.settings) {
    AppendLine(out, EscapeBreaks(name, Breaks::Exact));
    AppendLine(out, EscapeBreaks(value, Breaks::CrLfAsNewline));
  }
  return out;
}

ComponentData ParseComponentData(std::string_view text) {
  ComponentData data;
  data.listsRead = 0;
  Reader in{SplitLines(text)};
  for (auto& list : data.lists) {
    if (!ReadList(in, list)) {
      list.clear();  // a list cut short is not taken
      return data;
    }
    ++data.listsRead;
  }
  ReadFolders(in, data.folders);
  if (data.folders.size() < kFolderLines || in.AtEnd()) return data;
  data.sourceFolder = UnescapeBreaks(in.Take());
  ReadSettings(in, data.settings);
  return data;
}

}  // namespace qm
