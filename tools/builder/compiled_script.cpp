/*
 * Turns a parsed SetupSource into the compiled script's sections, then into text. CompileScript
 * converts each text to the project's code page through Converter, which records unmappable
 * characters as diagnostics rather than stopping. It derives command ids from the product code and
 * all parameter lines, then adds the web media and file catalog sections. RenderScript writes the
 * sections in a fixed order as CRLF lines, closing each list with a lone "$" line. Writer throws a
 * BuildError for an item that would break that framing.
 */
#include "builder/compiled_script.h"

#include <algorithm>

#include "builder/code_page.h"
#include "builder/file_groups.h"
#include "builder/identifiers.h"
#include "builder/web_media.h"
#include "script/compiled_script.h"

namespace qm::builder {

namespace {

// Converts the source's UTF-8 texts to the project's code page, collecting a
// message for every text that does not fit.
class Converter {
 public:
  Converter(int32_t codePage, DiagnosticList& diagnostics)
      : codePage_(CodePage::Open(codePage)), diagnostics_(diagnostics) {}

  std::string operator()(const std::string& text, const SourcePos& pos, const char* what) {
    if (!codePage_) {
      // The parser accepts only code pages that open; be explicit if that changes.
      diagnostics_.Add(pos, "code page is not supported");
      return text;
    }
    CodePage::Result r = codePage_->FromUtf8(text);
    // Reports only the first character that does not fit. The result holds only the text converted
    // before it, and later misfits in the same text go unreported.
    if (r.unmappableAt) {
      diagnostics_.Add(pos, std::string(what) + ": character " + DescribeCharacter(std::string_view(text).substr(*r.unmappableAt)) +
                                " cannot be written in code page " + std::to_string(codePage_->number()));
    }
    return r.text;
  }

  DiagnosticList& diagnostics() { return diagnostics_; }

 private:
  std::optional<CodePage> codePage_;
  DiagnosticList& diagnostics_;
};

void CheckItem(const std::string& item, int section, bool inList) {
  if (item.find_first_of("\r\n") != std::string::npos)
    throw BuildError("compiled script section " + std::to_string(section) + ": an item holds a line break");
  // In a list, a lone "$" would read as the list's end, so only lists reject it. A line break
  // would split any item into two lines.
  if (inList && item == "$")
    throw BuildError("compiled script section " + std::to_string(section) + ": an item is a lone \"$\"");
}

class Writer {
 public:
  void List(int section, const std::vector<std::string>& items) {
    for (const std::string& item : items) {
      CheckItem(item, section, true);
      Put(item);
    }
    // Every list ends with a "$" line; an empty list is that line alone.
    Put("$");
  }
  void Line(int section, const std::string& item) {
    CheckItem(item, section, false);
    Put(item);
  }
  std::string text() && { return std::move(text_); }

 private:
  void Put(const std::string& line) {
    text_ += line;
    text_ += "\r\n";
  }
  std::string text_;
};

}  // namespace

// A parameter that is exactly "$" becomes "$DOLLAR$" so it is not taken for the end of the list.
// "$$" or "a$" pass unchanged.
std::string EscapeParameter(std::string value) { return value == "$" ? std::string("$DOLLAR$") : value; }

std::string SourceMapPath(const std::string& file) {
  std::string path = file;
  // Example: "src/setup.txt" becomes "src\setup.txt".
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

ScriptSections CompileScript(const SetupSource& source) {
  DiagnosticList problems;
  ScriptSections s = CompileScript(source, problems);
  // Throws one SourceError holding every mistake found, after all sections are compiled.
  problems.ThrowIfAny();
  return s;
}

ScriptSections CompileScript(const SetupSource& source, DiagnosticList& problems) {
  const ProjectInfo& p = source.project;
  Converter ansi(p.codePage, problems);
  ScriptSections s;

  // Parameters first: the command GUIDs must differ from every parameter line.
  std::vector<std::vector<std::string>> parameters;
  // Every parameter line is converted and collected before DeriveCommandIds runs, because it takes
  // all of them to keep each GUID different from every parameter line.
  std::vector<std::string> allParameterLines;
  for (const Command& c : source.commands) {
    std::vector<std::string> lines;
    for (const std::string& value : c.parameters) {
      lines.push_back(EscapeParameter(ansi(value, c.pos, "parameter")));
      allParameterLines.push_back(lines.back());
    }
    parameters.push_back(std::move(lines));
  }
  CommandIds ids = DeriveCommandIds(p.productCode.text, source.commands.size(), allParameterLines);

  for (size_t i = 0; i < source.commands.size(); ++i) {
    const Command& c = source.commands[i];
    s.commandNames.push_back(ansi(c.name, c.pos, "command name"));
    s.commandGuids.push_back(ids.guids[i]);
    // Each command's block in section 3 starts with its GUID, followed by its parameter lines.
    s.parameterLines.push_back(ids.guids[i]);
    s.parameterLines.insert(s.parameterLines.end(), parameters[i].begin(), parameters[i].end());
    // "C" marks a disabled command and an empty line an enabled one: one line per command.
    s.disabledFlags.push_back(c.disabled ? "C" : "");
    s.sourceFolders.emplace_back();
    s.commandHeaders.push_back(ids.headers[i]);
    // Section 22 takes two lines per command: the header from DeriveCommandIds, then the command's
    // index in decimal.
    s.commandHeaders.push_back(std::to_string(i));

    // The engine takes the text before the first "*" as the file name.
    std::string path = SourceMapPath(c.pos.file);
    if (path.find('*') != std::string::npos) ansi.diagnostics().Add(c.pos, "the source file's path cannot contain \"*\"");
    s.sourceMap.push_back(ansi(path, c.pos, "source file path") + "*" + std::to_string(c.pos.line));
  }

  s.productCode = p.productCode.text;
  s.title = ansi(p.title.text, p.title.pos, "title");
  for (const SourceText& plugin : source.pluginCommands) s.pluginCommands.push_back(ansi(plugin.text, plugin.pos, "plug-in name"));
  s.publisher = ansi(p.publisher.text, p.publisher.pos, "publisher");
  s.contact = ansi(p.contact.text, p.contact.pos, "contact");
  s.helpLink = ansi(p.helpLink.text, p.helpLink.pos, "help link");
  s.updateLink = ansi(p.updateLink.text, p.updateLink.pos, "update link");
  s.comments = ansi(p.comments.text, p.comments.pos, "comments");
  s.version = ansi(p.version.text, p.version.pos, "version");
  s.layout = p.layout;
  for (const Component& c : source.components) {
    // Components are written as pairs of lines: the name, then the size in decimal.
    s.componentSizes.push_back(ansi(c.name, c.pos, "component name"));
    s.componentSizes.push_back(std::to_string(c.size));
  }
  s.revisionCode = p.revisionCode.text;
  s.languageSelection = p.languageSelection;
  s.defaultLanguage = ansi(p.defaultLanguage.text, p.defaultLanguage.pos, "default language");
  for (const CompilerVariable& v : source.compilerVariables) {
    s.compilerVariables.push_back(ansi(v.name, v.pos, "compiler variable name"));
    s.compilerVariables.push_back(ansi(v.value, v.pos, "compiler variable value"));
  }
  s.codePage = p.codePage;
  s.payloadTotal = p.payloadTotal;

  // The catalog is written only over sections without mistakes; its own mistakes
  // join the others.
  CompileWebMedia(source, s, problems);
  // The catalog is compiled only when nothing so far has failed, web media included. A SourceError
  // it throws is merged into problems rather than ending the compile.
  if (problems.empty()) {
    try {
      CompileFileCatalog(source, s);
    } catch (const SourceError& e) {
      for (const Diagnostic& d : e.diagnostics()) problems.Add(d);
    }
  }
  return s;
}

std::string RenderScript(const ScriptSections& s) {
  Writer w;
  w.List(1, s.commandNames);
  w.List(2, s.commandGuids);
  w.List(3, s.parameterLines);
  w.List(4, s.disabledFlags);
  w.Line(5, s.productCode);
  w.Line(6, s.title);
  w.List(7, s.pluginCommands);
  w.Line(8, s.publisher);
  w.Line(9, s.contact);
  w.Line(10, s.helpLink);
  w.Line(11, s.updateLink);
  w.Line(12, s.comments);
  w.Line(13, s.version);
  w.List(14, s.webMediaPasswords);
  w.List(15, s.sourceFolders);
  w.Line(16, std::to_string(s.layout));
  w.List(17, s.componentSizes);
  w.Line(18, s.revisionCode);
  w.List(19, s.webMediaFileMap);
  w.Line(20, s.languageSelection ? "TRUE" : "FALSE");
  w.Line(21, s.defaultLanguage);
  w.List(22, s.commandHeaders);
  w.List(23, s.compilerVariables);
  w.Line(24, std::to_string(s.codePage));
  w.List(25, s.sourceMap);
  w.Line(26, std::to_string(s.payloadTotal));
  w.List(27, s.nativeFiles);
  // Section 28 is written only when there are web media digests: the marker line first, then the
  // list. Without digests the script ends after section 27.
  if (!s.webMediaDigests.empty()) {
    w.Line(28, kWebMediaDigestsMarker);
    w.List(28, s.webMediaDigests);
  }
  return std::move(w).text();
}

}  // namespace qm::builder
