#include "script/script_loader.h"

#include <fstream>
#include <sstream>

#include "script/script_error.h"

namespace qm {

namespace {

// The compiled script, one section after the other. Lists end at a line that is
// exactly "$"; single-line items take one line whatever it holds. A text that ends
// before the last section is a load failure: the lists have no other end marker.
class SectionReader {
 public:
  explicit SectionReader(std::string_view text) : text_(text) {}

  std::vector<std::string> List(int section) {
    std::vector<std::string> items;
    for (;;) {
      std::string line = Next(section);
      if (line == "$") return items;
      items.push_back(std::move(line));
    }
  }

  std::string Line(int section) { return Next(section); }

  // An optional list introduced by its marker line; whatever else follows is
  // ignored, as before. Ends at a "$" line or at the end of the text.
  std::vector<std::string> OptionalList(std::string_view marker) {
    std::vector<std::string> items;
    if (pos_ >= text_.size() || Peek() != marker) return items;
    Next(0);
    while (pos_ < text_.size()) {
      std::string line = Next(0);
      if (line == "$") break;
      items.push_back(std::move(line));
    }
    return items;
  }

  int32_t Int32(int section) {
    std::string line = Next(section);
    auto value = ParseInt32(line);
    if (!value) Fail(section, "'" + line + "' is not a valid integer value");
    return *value;
  }

  int64_t Int64(int section) {
    std::string line = Next(section);
    auto value = ParseInt64(line);
    if (!value) Fail(section, "'" + line + "' is not a valid integer value");
    return *value;
  }

 private:
  std::string_view Peek() const {
    size_t end = text_.find_first_of("\r\n", pos_);
    return text_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
  }

  std::string Next(int section) {
    if (pos_ >= text_.size()) Fail(section, "unexpected end of the compiled script");
    size_t end = text_.find_first_of("\r\n", pos_);
    std::string line(text_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_));
    if (end == std::string_view::npos) {
      pos_ = text_.size();
    } else {
      pos_ = end + 1;
      if (text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    }
    ++line_;
    return line;
  }

  [[noreturn]] void Fail(int section, const std::string& what) {
    throw ScriptError("Compiled script, section " + std::to_string(section) + ", line " +
                      std::to_string(line_ + 1) + ": " + what);
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t line_ = 0;
};

}  // namespace

CompiledScript ParseScript(std::string_view text) {
  SectionReader in(text);
  CompiledScript s;
  s.commandNames = in.List(1);
  s.commandGuids = in.List(2);
  std::vector<std::string> parameters = in.List(3);
  for (std::string& line : parameters)
    if (EqualsNoCase(line, "$WILD_DOLLAR$") || EqualsNoCase(line, "$DOLLAR$")) line = "$";
  s.parameters.Assign(std::move(parameters));
  std::vector<size_t> blockStarts;
  for (const std::string& guid : s.commandGuids)
    for (size_t at : s.parameters.IndicesOf(guid)) blockStarts.push_back(at);
  s.parameters.SetBlockStarts(std::move(blockStarts));
  s.disabledFlags = in.List(4);
  s.productCode = in.Line(5);
  s.title = in.Line(6);
  s.pluginCommands = in.List(7);
  s.publisher = in.Line(8);
  s.contact = in.Line(9);
  s.helpLink = in.Line(10);
  s.updateLink = in.Line(11);
  s.comments = in.Line(12);
  s.version = in.Line(13);
  s.webMediaPasswords = in.List(14);
  s.sourceFolders = in.List(15);
  s.layout = in.Int32(16);
  s.componentSizes = in.List(17);
  s.revisionCode = in.Line(18);
  s.webMediaFileMap = in.List(19);
  s.languageSelection = in.Line(20) == "TRUE";
  s.defaultLanguage = in.Line(21);
  s.commandHeaders.Assign(in.List(22));
  s.compilerVariables = in.List(23);
  s.codePage = in.Int32(24);
  s.sourceMap = in.List(25);
  s.payloadTotal = in.Int64(26);
  s.nativeFiles = in.List(27);
  s.webMediaDigests = in.OptionalList(kWebMediaDigestsMarker);
  return s;
}

CompiledScript LoadScript(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw ScriptError("Cannot open file \"" + path + "\"");
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) throw ScriptError("Cannot read file \"" + path + "\"");
  return ParseScript(content.str());
}

}  // namespace qm
