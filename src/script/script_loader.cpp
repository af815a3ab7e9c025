#include "script/script_loader.h"


#include "script/script_error.h"
#include "script/whole_file.h"

namespace qm {

namespace {

// The compiled script, one section after the other. Lists end at a line that is
// exactly "$"; single-line items take one line whatever it holds. A text that ends
// before the last section is a load failure: the lists have no other end marker.
// The big lists become views into the text; the small ones are copied out.
class SectionReader {
 public:
  explicit SectionReader(SharedText text) : text_(std::move(text)), view_(*text_) {}

  std::vector<std::string> List(int section) {
    std::vector<std::string> items;
    for (;;) {
      std::string_view line = Next(section);
      if (line == "$") return items;
      items.emplace_back(line);
    }
  }

  // The starts of a list's lines, and the start of its terminating "$" line.
  std::vector<uint32_t> Starts(int section) {
    std::vector<uint32_t> starts;
    for (;;) {
      uint32_t start = static_cast<uint32_t>(pos_);
      std::string_view line = Next(section);
      starts.push_back(start);
      if (line == "$") return starts;
    }
  }

  LineList Lines(int section) { return LineList::View(text_, Starts(section)); }

  CommandNameList Names(int section) {
    CommandNameList names;
    for (;;) {
      std::string_view line = Next(section);
      if (line == "$") return names;
      names.push_back(line);
    }
  }

  std::string Line(int section) { return std::string(Next(section)); }

  // An optional list introduced by its marker line; whatever else follows is
  // ignored, as before. Ends at a "$" line or at the end of the text.
  std::vector<std::string> OptionalList(std::string_view marker) {
    std::vector<std::string> items;
    if (pos_ >= view_.size() || Peek() != marker) return items;
    Next(0);
    while (pos_ < view_.size()) {
      std::string line(Next(0));
      if (line == "$") break;
      items.push_back(std::move(line));
    }
    return items;
  }

  int32_t Int32(int section) {
    std::string_view line = Next(section);
    auto value = ParseInt32(line);
    if (!value) Fail(section, "'" + std::string(line) + "' is not a valid integer value");
    return *value;
  }

  int64_t Int64(int section) {
    std::string_view line = Next(section);
    auto value = ParseInt64(line);
    if (!value) Fail(section, "'" + std::string(line) + "' is not a valid integer value");
    return *value;
  }

 private:
  std::string_view Peek() const {
    size_t end = view_.find_first_of("\r\n", pos_);
    return view_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
  }

  std::string_view Next(int section) {
    if (pos_ >= view_.size()) Fail(section, "unexpected end of the compiled script");
    size_t end = view_.find_first_of("\r\n", pos_);
    std::string_view line = view_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
    if (end == std::string_view::npos) {
      pos_ = view_.size();
    } else {
      pos_ = end + 1;
      if (view_[end] == '\r' && pos_ < view_.size() && view_[pos_] == '\n') ++pos_;
    }
    ++line_;
    return line;
  }

  [[noreturn]] void Fail(int section, const std::string& what) {
    throw ScriptError("Compiled script, section " + std::to_string(section) + ", line " +
                      std::to_string(line_ + 1) + ": " + what);
  }

  SharedText text_;
  std::string_view view_;
  size_t pos_ = 0;
  size_t line_ = 0;
};

// Where each command's parameter block starts: the first line equal to its GUID,
// which is where the accessor reads it. Only these lines end a block: a parameter
// that happens to equal another command's GUID found earlier is a parameter.
// Each command keeps its block's bounds, so that reading a parameter at run time
// looks nothing up.
void IndexParameterBlocks(CompiledScript& s) {
  using Block = CompiledScript::ParameterBlock;
  std::vector<Block> blocks(s.commandGuids.size());
  std::vector<uint32_t> starts;
  starts.reserve(s.commandGuids.size());
  for (size_t i = 0; i < s.commandGuids.size(); ++i) {
    long at = s.parameters.IndexOf(s.commandGuids[i]);
    if (at < 0) continue;
    blocks[i].at = static_cast<uint32_t>(at);
    starts.push_back(static_cast<uint32_t>(at));
  }
  s.parameters.SetBlockStarts(std::move(starts));
  for (Block& block : blocks)
    if (block.at != Block::kNone) block.end = static_cast<uint32_t>(s.parameters.BlockEnd(block.at));
  s.parameterBlocks = std::move(blocks);
}

}  // namespace

CompiledScript ParseScript(std::string text) {
  if (text.size() > kMaxIndexedText) throw ScriptError("The compiled script is too large");
  auto shared = std::make_shared<std::string>(std::move(text));
  SectionReader in(shared);
  CompiledScript s;
  s.commandNames = in.Names(1);
  s.commandGuids = in.Lines(2);
  s.parameters.Assign(in.Lines(3), true);
  IndexParameterBlocks(s);
  s.disabledFlags = in.Lines(4);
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
  s.sourceFolders = in.Lines(15);
  s.layout = in.Int32(16);
  s.componentSizes = in.List(17);
  s.revisionCode = in.Line(18);
  s.webMediaFileMap = in.List(19);
  s.languageSelection = in.Line(20) == "TRUE";
  s.defaultLanguage = in.Line(21);
  s.commandHeaders.Assign(in.Lines(22), false);
  s.compilerVariables = in.List(23);
  s.codePage = in.Int32(24);
  s.sourceMap = in.Lines(25);
  s.payloadTotal = in.Int64(26);
  s.nativeFiles = in.List(27);
  s.webMediaDigests = in.OptionalList(kWebMediaDigestsMarker);
  return s;
}

CompiledScript ParseScript(std::string_view text) { return ParseScript(std::string(text)); }

CompiledScript LoadScript(const std::string& path) {
  std::string content;
  WholeFileRead read = ReadWholeFileBytes(path, content);
  if (read == WholeFileRead::CannotOpen) throw ScriptError("Cannot open file \"" + path + "\"");
  if (read != WholeFileRead::Ok) throw ScriptError("Cannot read file \"" + path + "\"");
  return ParseScript(std::move(content));
}

}  // namespace qm
