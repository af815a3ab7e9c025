// Grammar of a setup source (line-oriented, UTF-8; see docs/source-format.md):
//
//   source      := line*
//   line        := blank | comment | section | entry | block-value | heredoc
//   comment     := ws "#" any*                      whole lines only
//   section     := ws "[" name "]" ws               project | variables | components | plugins | script
//                                                   | "files" name | "translation" language | "engine texts" language
//   entry       := in [script]:     ws ["~" ws] command-name [":" inline]
//                  in [project], [variables], [components], translations:  ws key "=" inline
//                  in [plugins]:    ws plugin-name
//   inline      := value ("|" value)*               commands: split at "|", each value trimmed
//                                                   keys: the whole rest, trimmed
//   block-value := ws "|" [" "] text                the rest of the line, verbatim
//   heredoc     := ws "<<" TAG NL body-line* ws TAG ws
//                  (also as an inline value "<<TAG": its body follows the entry's line)
//
// Block values and heredocs add values to the entry above them. Heredoc body lines
// lose the indentation of the closing TAG line and are joined with "$NEWLINE$".
#include "builder/source_parser.h"

#include <cctype>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <type_traits>
#include <utility>
#include <vector>

#include "bootstrap/language_names.h"
#include "builder/code_page.h"
#include "builder/command_names.h"
#include "builder/compiler_variables.h"
#include "builder/file_groups.h"
#include "builder/identifiers.h"
#include "builder/output_folder.h"
#include "builder/web_media.h"
#include "script/text.h"

namespace qm::builder {

namespace {

// Only space and tab count as blanks for trimming and heredoc indentation; other whitespace is
// kept as text.
constexpr std::string_view kBlanks = " \t";
// Separator placed between heredoc body lines when they are joined into one value.
constexpr std::string_view kNewline = "$NEWLINE$";

// An all-blank input gives an empty view rather than npos arithmetic.
std::string_view TrimLeft(std::string_view s) {
  size_t start = s.find_first_not_of(kBlanks);
  return start == std::string_view::npos ? std::string_view{} : s.substr(start);
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  size_t end = s.find_last_not_of(kBlanks);
  return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

// "<<TAG" with TAG = letter or "_", then letters, digits, "_": the tag, or nothing.
std::optional<std::string_view> HeredocTag(std::string_view s) {
  // A size of at least 3 guarantees one tag character, so tag[0] is safe; the whole string must be
  // "<<TAG", so "<<END x" is not a tag.
  if (s.size() < 3 || s.substr(0, 2) != "<<") return std::nullopt;
  std::string_view tag = s.substr(2);
  if (!(std::isalpha(static_cast<unsigned char>(tag[0])) || tag[0] == '_')) return std::nullopt;
  for (char c : tag)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return std::nullopt;
  return tag;
}

// Key names of [project] are compared in lower case with "-", "_" and runs of blanks
// read as one blank, so "Product Code", "product_code" and "product-code" agree.
std::string NormalizeKey(std::string_view key) {
  // Example: "  Help_-Link " gives "help link": leading blanks add nothing while out is empty, "_"
  // adds one blank, "-" adds none after a blank, and the trailing blank is removed at the end.
  std::string out;
  for (char c : key) {
    bool blank = c == ' ' || c == '\t' || c == '-' || c == '_';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

template <typename T>
std::optional<T> ParseDecimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  bool negative = s[0] == '-';
  if (negative || s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  using U = std::make_unsigned_t<T>;
  const U limit = negative ? U(std::numeric_limits<T>::max()) + 1 : U(std::numeric_limits<T>::max());
  U value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    U digit = static_cast<U>(c - '0');
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // value fits: for a negative number the unsigned negation wraps to its two's complement.
  return static_cast<T>(negative ? U(0) - value : value);
}

// Only ToLower is applied, with no trimming, so a value with surrounding blanks is not recognised.
std::optional<bool> ParseYesNo(std::string_view s) {
  std::string v = ToLower(s);
  if (v == "yes" || v == "true" || v == "on" || v == "1") return true;
  if (v == "no" || v == "false" || v == "off" || v == "0") return false;
  return std::nullopt;
}

// Only the first six kinds come from SectionNamed; Files, WebMedia, Translation and EngineTexts
// are set by their own header forms.
enum class Section { None, Project, Variables, Components, Plugins, Script, Files, WebMedia, Translation, EngineTexts };

// The five plain section names, matched trimmed and case-insensitively.
std::optional<Section> SectionNamed(std::string_view name) {
  std::string n = ToLower(Trim(name));
  if (n == "project") return Section::Project;
  if (n == "variables") return Section::Variables;
  if (n == "components") return Section::Components;
  if (n == "plugins") return Section::Plugins;
  if (n == "script") return Section::Script;
  return std::nullopt;
}

// "translation LANGUAGE" and "engine texts LANGUAGE": the kind and the language as
// written; nothing for other names.
std::optional<std::pair<Section, std::string_view>> TranslationSectionNamed(std::string_view name) {
  name = Trim(name);
  for (auto [prefix, kind] : {std::pair{std::string_view("translation"), Section::Translation},
                              std::pair{std::string_view("engine texts"), Section::EngineTexts}}) {
    // The size test keeps the index in range and requires a blank after the prefix, so
    // "[translation]" alone or "[translationGerman]" is not a translation section. Because name
    // was trimmed, the language part is never empty.
    if (name.size() > prefix.size() && StartsWithNoCase(name, prefix) &&
        (name[prefix.size()] == ' ' || name[prefix.size()] == '\t'))
      return std::pair{kind, Trim(name.substr(prefix.size()))};
  }
  return std::nullopt;
}

// An entry while its block values are still being collected.
struct Entry {
  Section section = Section::None;
  SourcePos pos;
  bool disabled = false;
  std::string name;                 // command, key or plug-in name as written (trimmed)
  std::vector<std::string> values;  // parameters; for keys the inline value, if any, first
  // Open means block values attach to this entry; a None section makes them errors.
  bool open() const { return section != Section::None; }
};

// Keeps state across one pass over the lines: section_ is the current section, entry_ the entry
// still taking block values, and i_ the current line. Run must be called once, because it moves
// source_ out.
class Parser {
 public:
  // translationsOnly: a file of translation sections alone (the tool chain's own).
  Parser(std::string_view text, const std::string& file, DiagnosticList& diagnostics, bool translationsOnly = false)
      : file_(file), diagnostics_(diagnostics), translationsOnly_(translationsOnly) {
    SplitLines(text);
  }

  SetupSource Run() {
    // i_ is a member because ReadHeredoc advances it past the body lines it consumes.
    for (i_ = 0; i_ < lines_.size(); ++i_) ParseLine();
    // The last entry of the text has no following line to finish it.
    FinishEntry();
    // Project requirements and command-name checks apply only to a full setup source, not to a
    // translations file.
    if (!translationsOnly_) {
      CheckProject();
      CheckCommandNames();
      CompleteWebMediaCommands(source_, diagnostics_);
    }
    return std::move(source_);
  }

 private:
  // Line numbers are zero-based indexes into lines_; messages that quote a line add 1.
  SourcePos Pos(size_t line) const { return {file_, static_cast<int>(line)}; }
  void Error(size_t line, std::string message) { diagnostics_.Add(Pos(line), std::move(message)); }

  // Lines end at LF; a CR before it belongs to the line end. Lines that cannot be
  // text (bad UTF-8, a stray CR, NUL) are reported here and read as empty.
  void SplitLines(std::string_view text) {
    // A UTF-8 byte order mark at the start is skipped.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t start = 0;
    // The <= test lets an empty text yield one empty line, so lines_ is never empty.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      bool last = end == std::string_view::npos;
      std::string_view line = text.substr(start, last ? std::string_view::npos : end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // Example: "a\n" gives the single line "a", not a second empty line.
      if (last && line.empty() && start > 0) break;  // the text's final line end
      size_t number = lines_.size();
      // Rejected lines are still pushed, as empty lines, so line numbers stay aligned with the
      // file.
      if (auto bad = FindInvalidUtf8(line)) {
        Error(number, "invalid UTF-8 at column " + std::to_string(*bad + 1) + " (save the file as UTF-8)");
        line = {};
      } else if (line.find('\r') != std::string_view::npos) {
        Error(number, "carriage return inside a line");
        line = {};
      } else if (line.find('\0') != std::string_view::npos) {
        Error(number, "NUL character in the text");
        line = {};
      }
      // The views point into text, so text must outlive the parse.
      lines_.push_back(line);
      if (last) break;
      start = end + 1;
    }
  }

  void ParseLine() {
    std::string_view t = Trim(lines_[i_]);
    // Only whole lines are comments; a "#" after other content is part of the value.
    if (t.empty() || t[0] == '#') return;
    if (t[0] == '[') return ParseSectionHeader(t);
    // The indentation and one blank after "|" are dropped and the rest is kept verbatim. Example:
    // "  |  x " becomes " x " with its trailing blank.
    if (t[0] == '|') {
      std::string_view value = TrimLeft(lines_[i_]).substr(1);
      if (!value.empty() && value[0] == ' ') value.remove_prefix(1);
      return AddBlockValue(std::string(value));
    }
    if (t.substr(0, 2) == "<<") {
      std::optional<std::string_view> tag = HeredocTag(t);
      if (!tag) return Error(i_, "a heredoc starts with \"<<\" and a tag of letters, digits and \"_\"");
      size_t opening = i_;
      // ReadHeredoc leaves i_ on the closing line, so the loop continues after it; opening keeps
      // the error position on the "<<" line.
      std::string value = ReadHeredoc(*tag, opening);
      return AddBlockValue(std::move(value), opening);
    }
    // Any other line ends the pending entry before starting a new one, so later block values
    // cannot attach to the earlier entry.
    FinishEntry();
    // The default branch covers the key = value sections: project, variables, components, web
    // media and both translation kinds.
    switch (section_) {
      case Section::None:
        return Error(i_, "expected a section header such as [project] or [script] before this line");
      case Section::Script:
        return StartCommand(t);
      case Section::Plugins:
        return StartPlugin(t);
      case Section::Files:
        return StartFileLine(t);
      default:
        return StartKey(t);
    }
  }

  // The pending entry is finished under its own section before the header changes the section.
  void ParseSectionHeader(std::string_view t) {
    FinishEntry();
    if (t.back() != ']') return Error(i_, "a section header ends with \"]\"");
    // "[]" gives an empty inner name, which no lookup below accepts.
    std::string_view inner = t.substr(1, t.size() - 2);
    // Translation headers are tried first, so they are accepted in both modes.
    if (auto translation = TranslationSectionNamed(inner)) return StartTranslationSection(translation->first, translation->second);
    if (translationsOnly_) {
      // With no section set, each following line is reported as needing a header instead of being
      // read into a wrong section.
      section_ = Section::None;
      return Error(i_, "a translations file holds [translation LANGUAGE] and [engine texts LANGUAGE] sections only");
    }
    if (std::optional<std::string> group = FileGroupSection(inner)) {
      section_ = Section::Files;
      group_ = *group;
      groupPos_ = Pos(i_);
      if (group_.empty()) Error(i_, "a [files] section names its group: [files NAME]");
      return;
    }
    if (std::optional<std::string> block = WebMediaSection(inner)) {
      section_ = Section::WebMedia;
      group_ = *block;
      groupPos_ = Pos(i_);
      if (group_.empty()) Error(i_, "a [web media] section names its block: [web media NAME]");
      return;
    }
    std::optional<Section> s = SectionNamed(inner);
    if (!s) {
      // Entries after an unknown header are each reported, not attached to the previous section.
      section_ = Section::None;
      return Error(i_, "unknown section " + std::string(t) +
                           " (sections: [project], [variables], [components], [plugins], [script], [files NAME], "
                           "[web media NAME], [translation LANGUAGE], [engine texts LANGUAGE])");
    }
    section_ = *s;
  }

  // The language must be one the engine can name: its files and the language
  // dialog use the display name of the engine's table.
  void StartTranslationSection(Section kind, std::string_view language) {
    // The section stays None unless the language is accepted, so the entries of a rejected section
    // are reported one by one.
    section_ = Section::None;
    if (language.empty()) return Error(i_, "name the language: [translation German], [engine texts French]");
    // A name is rejected only when IsKnownLanguageName denies it, LanguageIdOf gives the English
    // id, and the name is not "English" itself.
    if (!IsKnownLanguageName(language) && LanguageIdOf(language) == kEnglishLanguageId &&
        !EqualsNoCase(language, "English")) {
      std::vector<std::string> names = KnownLanguageNames();
      std::string message = "unknown language \"" + std::string(language) + "\"";
      if (auto hint = SuggestName(language, names)) message += "; did you mean \"" + *hint + "\"?";
      return Error(i_, message + " (languages are named as in English: German, French, Chinese (PRC), ...)");
    }
    section_ = kind;
    TranslationSection section;
    // Storing the table's display name lets differently written names of one language compare
    // equal in AddTranslation.
    section.language = *TableLanguageName(LanguageIdOf(language));
    section.engineTexts = kind == Section::EngineTexts;
    section.pos = Pos(i_);
    source_.translations.push_back(std::move(section));
  }

  // line defaults to the current line; a standalone heredoc passes its opening line instead.
  void AddBlockValue(std::string value, size_t line = npos) {
    if (!entry_.open())
      return Error(line == npos ? i_ : line, "a block value (\"|\" or \"<<\") must follow the entry it belongs to");
    entry_.values.push_back(std::move(value));
  }

  // The body of the heredoc opened on line opening: the lines up to the one that
  // holds only the tag. i_ is left on that closing line.
  std::string ReadHeredoc(std::string_view tag, size_t opening) {
    // The first later line whose trimmed text equals the tag closes the heredoc.
    size_t close = i_ + 1;
    while (close < lines_.size() && Trim(lines_[close]) != tag) ++close;
    if (close == lines_.size()) {
      Error(opening, "heredoc <<" + std::string(tag) + " has no closing line \"" + std::string(tag) + "\"");
      // Without a closing line the rest of the text is consumed and the value is empty; lines_ is
      // never empty, so the index is valid.
      i_ = lines_.size() - 1;
      return {};
    }
    std::string_view line = lines_[close];
    // The closing line holds the tag, so find_first_not_of never returns npos here.
    std::string_view indent = line.substr(0, line.find_first_not_of(kBlanks));
    std::string value;
    for (size_t k = i_ + 1; k < close; ++k) {
      std::string_view body = lines_[k];
      // Example: with closing line "  END", the body line "    a" becomes "  a" and a blank " "
      // becomes empty. A less indented text line is reported but kept as written.
      if (body.substr(0, indent.size()) == indent) {
        body.remove_prefix(indent.size());
      } else if (Trim(body).empty()) {
        body = {};
      } else {
        Error(k, "heredoc line is indented less than its closing \"" + std::string(tag) + "\"");
      }
      // The separator goes before every line but the first, so an empty body gives an empty value.
      if (k > i_ + 1) value += kNewline;
      value += body;
    }
    i_ = close;
    return value;
  }

  // Inline values "<<TAG" take the heredoc bodies that follow the entry's line, in order.
  void ReadInlineHeredocs(std::vector<std::string>& values, const std::vector<size_t>& heredocs) {
    size_t opening = i_;
    for (size_t index : heredocs) {
      // The stored value is still "<<TAG"; dropping the first two characters gives the tag.
      std::string tag = values[index].substr(2);
      values[index] = ReadHeredoc(tag, opening);
    }
  }

  void Begin(Section section) {
    entry_ = Entry{};
    entry_.section = section;
    entry_.pos = Pos(i_);
  }

  void StartCommand(std::string_view t) {
    Begin(Section::Script);
    // A leading "~" marks the command as disabled; the name follows after any blanks.
    if (t[0] == '~') {
      entry_.disabled = true;
      t = TrimLeft(t.substr(1));
    }
    // Only the first colon separates the name, so later colons belong to the parameters.
    size_t colon = t.find(':');
    entry_.name = std::string(Trim(t.substr(0, colon)));
    if (entry_.name.empty()) Error(i_, "missing command name");
    if (colon == std::string_view::npos) return;
    std::string_view rest = t.substr(colon + 1);
    if (Trim(rest).empty()) return;  // parameters, if any, come as block values
    std::vector<size_t> heredocs;
    size_t start = 0;
    for (;;) {
      // Every "|" splits the inline part. A parameter that must contain "|" has to be written as a
      // block value or a heredoc, which are taken verbatim.
      size_t bar = rest.find('|', start);
      // Example: "Set: a | | <<T" yields the values "a", "" and "<<T", and the last is then
      // replaced by the body that follows.
      std::string_view value = Trim(rest.substr(start, bar == std::string_view::npos ? bar : bar - start));
      // The index is recorded before the push, so it points at the value added next.
      if (HeredocTag(value)) heredocs.push_back(entry_.values.size());
      entry_.values.emplace_back(value);
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
    ReadInlineHeredocs(entry_.values, heredocs);
  }

  void StartPlugin(std::string_view t) {
    Begin(Section::Plugins);
    // The whole trimmed line is the name; AddPlugin rejects names containing ":" or "|".
    entry_.name = std::string(t);
  }

  // "path" or "path = companion" of a file group.
  void StartFileLine(std::string_view t) {
    Begin(Section::Files);
    size_t eq = t.find('=');
    entry_.name = std::string(Trim(t.substr(0, eq)));
    // "path =" with nothing after the "=" gets no companion value.
    if (eq != std::string_view::npos && !Trim(t.substr(eq + 1)).empty()) entry_.values.emplace_back(Trim(t.substr(eq + 1)));
  }

  void StartKey(std::string_view t) {
    Begin(section_);
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
      // The entry is closed so that following block values are reported rather than attached to
      // it.
      entry_.section = Section::None;  // nothing to attach block values to
      return Error(i_, "expected \"name = value\"");
    }
    entry_.name = std::string(Trim(t.substr(0, eq)));
    std::string_view value = Trim(t.substr(eq + 1));
    if (!value.empty()) {
      entry_.values.emplace_back(value);
      // Only a value that is exactly "<<TAG" reads a heredoc; its body replaces values[0].
      if (HeredocTag(value)) ReadInlineHeredocs(entry_.values, {0});
    }
  }

  void FinishEntry() {
    if (!entry_.open()) return;
    // entry_ is moved out and reset before dispatch, and dispatch uses the entry's own section.
    Entry e = std::move(entry_);
    entry_ = Entry{};
    switch (e.section) {
      case Section::Script:
        source_.commands.push_back({e.name, e.disabled, std::move(e.values), e.pos});
        break;
      case Section::Plugins:
        if (!e.values.empty()) Error(e.pos.line, "a plug-in command name takes no values");
        AddPlugin(e);
        break;
      case Section::Files:
        if (e.values.size() > 1) Error(e.pos.line, "a file group line takes one companion value");
        // An empty group name was already reported at the header, so its lines are dropped
        // silently.
        if (!group_.empty())
          AddFileGroupLine(source_, group_, groupPos_, e.name, e.values.empty() ? std::string() : e.values[0], e.pos,
                           diagnostics_);
        break;
      default: {
        std::optional<std::pair<std::string, std::string>> kv = KeyAndValue(e);
        if (!kv) break;
        if (e.section == Section::Project) SetProjectValue(kv->first, kv->second, e.pos);
        if (e.section == Section::Variables) AddCompilerVariable(kv->first, kv->second, e.pos);
        if (e.section == Section::Components) AddComponent(kv->first, kv->second, e.pos);
        if (e.section == Section::Translation || e.section == Section::EngineTexts)
          AddTranslation(kv->first, kv->second, e.pos);
        if (e.section == Section::WebMedia && !group_.empty())
          AddWebMediaValue(source_, group_, groupPos_, kv->first, kv->second, e.pos, diagnostics_);
        break;
      }
    }
  }

  // "name = value", where a name left empty before "=" is the first block value and
  // an empty inline value is the next one.
  std::optional<std::pair<std::string, std::string>> KeyAndValue(Entry& e) {
    std::vector<std::string>& v = e.values;
    std::string name = e.name;
    size_t next = 0;
    if (name.empty()) {
      if (v.empty()) {
        Error(e.pos.line, "missing name before \"=\"");
        return std::nullopt;
      }
      name = v[next++];
    }
    // A key with no value at all gets an empty string.
    std::string value = next < v.size() ? v[next++] : std::string();
    if (next < v.size()) {
      Error(e.pos.line, "\"" + name + "\" takes one value, " + std::to_string(v.size() - next + 1) + " given");
      return std::nullopt;
    }
    return std::make_pair(std::move(name), std::move(value));
  }

  void SetProjectValue(const std::string& key, const std::string& value, const SourcePos& pos) {
    ProjectInfo& p = source_.project;
    std::string k = NormalizeKey(key);
    if (k == "package layout") k = "layout";
    // projectKeys_ keeps the first line of each normalized key. A key stays recorded even when its
    // value is rejected below, so a repeat is still reported and CheckProject does not also demand
    // it; only unknown keys are erased.
    auto [seen, fresh] = projectKeys_.emplace(k, pos.line);
    if (!fresh) return Error(pos.line, "\"" + key + "\" is already set on line " + std::to_string(seen->second + 1));

    // Plain text settings, stored as written with their position and no validation.
    std::map<std::string, SourceText*> texts = {
        {"title", &p.title},          {"publisher", &p.publisher},
        {"contact", &p.contact},      {"help link", &p.helpLink},
        {"update link", &p.updateLink}, {"comments", &p.comments},
        {"version", &p.version},      {"default language", &p.defaultLanguage},
        {"support folder", &p.supportFolder}, {"splash image", &p.splashImage},
        {"data folder", &p.dataFolder},
    };
    if (auto it = texts.find(k); it != texts.end()) {
      *it->second = {value, pos};
      return;
    }
    if (k == "product code" || k == "revision code") {
      std::optional<std::string> guid = NormalizeGuid(value);
      if (!guid) return Error(pos.line, key + " must be a GUID such as {12345678-9ABC-DEF0-1234-56789ABCDEF0}");
      (k == "product code" ? p.productCode : p.revisionCode) = {*guid, pos};
      return;
    }
    if (k == "layout") {
      std::optional<int32_t> n = ParseDecimal<int32_t>(value);
      // Only negative layouts are refused here; no upper bound is checked.
      if (!n || *n < 0) return Error(pos.line, "layout must be a non-negative number");
      p.layout = *n;
      return;
    }
    if (k == "code page") {
      std::optional<int32_t> n = ParseDecimal<int32_t>(value);
      // The code page must be one that CodePage::Open accepts, not just any number.
      if (!n || !CodePage::Open(*n))
        return Error(pos.line, "code page \"" + value + "\" is not an ANSI code page the builder can convert to");
      p.codePage = *n;
      return;
    }
    if (k == "language selection") {
      std::optional<bool> b = ParseYesNo(value);
      if (!b) return Error(pos.line, "language selection must be yes or no");
      p.languageSelection = *b;
      return;
    }
    if (k == "standard dialogs") {
      std::optional<bool> b = ParseYesNo(value);
      if (!b) return Error(pos.line, "standard dialogs must be yes or no");
      p.standardDialogs = *b;
      return;
    }
    if (k == "payload total") {
      // Uses the same size syntax as components: bytes or a KB, MB, GB or TB suffix.
      std::optional<int64_t> n = ParseSize(value);
      if (!n) return Error(pos.line, "payload total must be a size in bytes");
      p.payloadTotal = *n;
      return;
    }
    // An unknown key is forgotten, so repeating it gives the same unknown-key message rather than
    // a duplicate one.
    projectKeys_.erase(k);
    std::vector<std::string> known = {"product code", "revision code", "layout", "code page",
                                      "language selection", "payload total", "standard dialogs"};
    // Text keys come from the map, so the suggestion list and the accepted names cannot diverge.
    for (const auto& [name, _] : texts) known.push_back(name);
    std::string message = "unknown project setting \"" + key + "\"";
    if (auto hint = SuggestName(k, known)) message += "; did you mean \"" + *hint + "\"?";
    Error(pos.line, message);
  }

  void AddCompilerVariable(const std::string& name, const std::string& value, const SourcePos& pos) {
    // The value check runs first; duplicates are then detected ignoring letter case.
    if (auto problem = CompilerVariableProblem(name, value)) return Error(pos.line, *problem);
    for (const CompilerVariable& v : source_.compilerVariables)
      if (EqualsNoCase(v.name, name))
        return Error(pos.line, "compiler variable \"" + name + "\" is already defined on line " +
                                   std::to_string(v.pos.line + 1));
    source_.compilerVariables.push_back({name, value, pos});
  }

  void AddComponent(const std::string& name, const std::string& size, const SourcePos& pos) {
    // "$" is refused as a component name; other names are checked only for duplicates, ignoring
    // case.
    if (name == "$") return Error(pos.line, "a component cannot be named \"$\"");
    std::optional<int64_t> bytes = ParseSize(size);
    if (!bytes)
      return Error(pos.line, "component size \"" + size + "\" is not a size (bytes, or a number with KB, MB, GB)");
    for (const Component& c : source_.components)
      if (EqualsNoCase(c.name, name))
        return Error(pos.line, "component \"" + name + "\" is already listed on line " + std::to_string(c.pos.line + 1));
    source_.components.push_back({name, *bytes, pos});
  }

  // An entry of the translation section opened last. An original may be translated
  // once per language and kind, in whichever of its sections.
  void AddTranslation(const std::string& original, const std::string& translated, const SourcePos& pos) {
    if (translated.empty()) return Error(pos.line, "\"" + original + "\" has no translation after \"=\"");
    // Entries arrive only while section_ is a translation kind, which is set just after a section
    // is pushed, so back() exists.
    const TranslationSection& current = source_.translations.back();
    for (const TranslationSection& section : source_.translations) {
      if (section.language != current.language || section.engineTexts != current.engineTexts) continue;
      for (const TranslationEntry& entry : section.entries)
        if (entry.original == original)
          return Error(pos.line, "\"" + original + "\" is already translated into " + current.language + " on line " +
                                     std::to_string(entry.pos.line + 1));
    }
    source_.translations.back().entries.push_back({original, translated, pos});
  }

  void AddPlugin(const Entry& e) {
    const std::string& name = e.name;
    // The line was trimmed and not empty, so name[0] exists.
    if (name.find(':') != std::string::npos || name.find('|') != std::string::npos || name[0] == '~' ||
        name == "$")
      return Error(e.pos.line, "a plug-in command name cannot contain \":\" or \"|\", start with \"~\" or be \"$\"");
    for (const SourceText& p : source_.pluginCommands)
      if (EqualsNoCase(p.text, name))
        return Error(e.pos.line, "plug-in command \"" + name + "\" is already declared on line " +
                                     std::to_string(p.pos.line + 1));
    source_.pluginCommands.push_back({name, e.pos});
  }

  void CheckProject() {
    const ProjectInfo& p = source_.project;
    // A setting that was given but rejected has its own message already.
    auto require = [&](const SourceText& t, const char* key) {
      // A required text is reported only if it is empty and its key never appeared; the message is
      // placed at line index 0.
      if (t.text.empty() && !projectKeys_.count(key)) Error(0, std::string("[project] needs \"") + key + " = ...\"");
    };
    require(p.productCode, "product code");
    require(p.revisionCode, "revision code");
    require(p.title, "title");
  }

  // The engine runs a plug-in when its name is declared, otherwise the built-in
  // command of exactly that name; anything else would silently do nothing.
  void CheckCommandNames() {
    // Suggestions draw on built-in and declared plug-in names alike.
    std::vector<std::string> candidates;
    for (std::string_view n : BuiltInCommandNames()) candidates.emplace_back(n);
    for (const SourceText& p : source_.pluginCommands) candidates.push_back(p.text);
    for (const Command& c : source_.commands) {
      // Empty names were already reported when the command was read.
      if (c.name.empty() || IsBuiltInCommand(c.name)) continue;
      // The engine finds plug-in names ignoring letter case.
      bool plugin = false;
      // A declared plug-in matches ignoring letter case, unlike built-in names, which are checked
      // with IsBuiltInCommand.
      for (const SourceText& p : source_.pluginCommands) plugin = plugin || EqualsNoCase(p.text, c.name);
      if (plugin) continue;
      std::string message = "unknown command \"" + c.name + "\"";
      if (auto hint = SuggestName(c.name, candidates)) message += "; did you mean \"" + *hint + "\"?";
      Error(c.pos.line, message);
    }
  }

  // Marks "no line given" for AddBlockValue.
  static constexpr size_t npos = static_cast<size_t>(-1);

  std::string file_;
  std::vector<std::string_view> lines_;
  size_t i_ = 0;
  Section section_ = Section::None;
  std::string group_;  // the file group of a [files NAME] section, the block of a [web media NAME] one
  SourcePos groupPos_;
  Entry entry_;
  // Normalized project key mapped to the zero-based line where it was first set.
  std::map<std::string, int> projectKeys_;
  SetupSource source_;
  DiagnosticList& diagnostics_;
  bool translationsOnly_ = false;
};

}  // namespace

// Only leading digits form the number, so a sign makes it invalid, and the unit is read trimmed
// and case-insensitively. Example: "4 MB" gives 4 << 20 = 4194304.
std::optional<int64_t> ParseSize(std::string_view text) {
  text = Trim(text);
  size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  std::optional<int64_t> number = ParseDecimal<int64_t>(text.substr(0, digits));
  if (!number) return std::nullopt;
  std::string unit = ToLower(Trim(text.substr(digits)));
  int shift = 0;
  if (unit == "kb") {
    shift = 10;
  } else if (unit == "mb") {
    shift = 20;
  } else if (unit == "gb") {
    shift = 30;
  } else if (unit == "tb") {
    shift = 40;
  } else if (!unit.empty() && unit != "b") {
    return std::nullopt;
  }
  // Rejects values that would overflow after the shift. Example: "9000000000 GB" exceeds the
  // int64_t maximum shifted right by 30, which is 8589934591.
  if (*number > (std::numeric_limits<int64_t>::max() >> shift)) return std::nullopt;
  return *number << shift;
}

// Problems are added to the given list and a source is returned either way.
SetupSource ParseSetupSource(std::string_view text, const std::string& file, DiagnosticList& problems) {
  return Parser(text, file, problems).Run();
}

SetupSource ParseSetupSource(std::string_view text, const std::string& file) {
  DiagnosticList problems;
  SetupSource source = ParseSetupSource(text, file, problems);
  // Throws only after the whole text is parsed, so every problem is collected first.
  problems.ThrowIfAny();
  return source;
}

std::vector<TranslationSection> ParseTranslationsFile(std::string_view text, const std::string& file,
                                                     DiagnosticList& problems) {
  // Translations-only mode: any other section header is an error and the project checks are
  // skipped.
  return Parser(text, file, problems, true).Run().translations;
}

SetupSource LoadSetupSource(const std::string& path) {
  // The path is also the file name recorded in every source position.
  return ParseSetupSource(ReadWholeFile(path, "setup source"), path);
}

}  // namespace qm::builder
