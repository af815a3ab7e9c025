/*
 * Registers three script commands that read or edit XML files through the FilePlatform and
 * XmlEngine interfaces. Each command builds a CommandContext over the interpreter and reads its
 * numbered arguments. It then loads the file into a fresh XmlDocument and passes it to the query
 * or edit helpers. Results go into a script variable, and refusals go through ReportFailure. The
 * reading commands treat a file that is missing, unreadable, too large or not parsable the same
 * way, and store an empty string.
 */
#include "commands/xml_commands.h"

#include "commands/command_context.h"
#include "commands/xml_edit.h"
#include "commands/xml_format.h"
#include "commands/xml_queries.h"
#include "script/interpreter.h"
#include "script/script_error.h"

namespace qm {

namespace {

// The document of an existing file that parses; null otherwise.
std::unique_ptr<XmlDocument> LoadExisting(FilePlatform& files, XmlEngine& engine, const std::string& path) {
  std::string bytes;
  // FileExists is checked first, so a missing file gives null without a read; any ReadWhole
  // outcome other than Read, including TooLarge above kMaxXmlFile, also gives null.
  if (!files.FileExists(path) || files.ReadWhole(path, kMaxXmlFile, bytes) != WholeFile::Read) return nullptr;
  std::unique_ptr<XmlDocument> doc = engine.NewDocument();
  std::string error;
  // The parser's reason is discarded: callers only see that no document came back.
  return doc->Parse(bytes, error) ? std::move(doc) : nullptr;
}

void GetXmlFileSettings(Interpreter& in, FilePlatform& files, XmlEngine& engine) {
  CommandContext ctx(in);
  std::string target = ctx.TargetAsWritten(1);
  std::string path = ctx.PathExpanded(2);
  std::string elementPath = ctx.PathExpanded(3);
  std::string attribute = ctx.Expanded(4);
  std::unique_ptr<XmlDocument> doc = LoadExisting(files, engine, path);
  // A file that does not load still sets the target, to an empty string, so no earlier value
  // survives in it.
  ctx.Set(target, doc ? XmlSettings(*doc, elementPath, attribute) : std::string());
}

XPathOutput OutputOfCode(int64_t code) {
  // The range is checked before the cast, so no out-of-range value becomes an XPathOutput; for
  // example, code 4 raises a ScriptError naming 4.
  if (code < 0 || code > 3) throw ScriptError("XPath output code " + std::to_string(code) + " is not one of 0 to 3");
  return static_cast<XPathOutput>(code);
}

void EvaluateXPathQuery(Interpreter& in, FilePlatform& files, XmlEngine& engine) {
  CommandContext ctx(in);
  std::string path = ctx.PathExpanded(1);
  std::vector<std::string> steps = SplitXPathSteps(ctx.PathExpanded(2));
  std::string target = ctx.TargetAsWritten(3);
  // Every argument is read and the output code is checked before the file is loaded, so a bad code
  // raises an error even when the file is missing.
  XPathOutput output = OutputOfCode(ctx.Integer(4));
  std::unique_ptr<XmlDocument> doc = LoadExisting(files, engine, path);
  ctx.Set(target, doc ? EvaluateXPathSteps(*doc, steps, output) : std::string());
}

XmlFormat FormatOfCode(int64_t code) {
  if (code < 0 || code > 2) throw ScriptError("XML output format " + std::to_string(code) + " is not one of 0 to 2");
  return static_cast<XmlFormat>(code);
}

XmlEditOperation OperationOfCode(int64_t code) {
  if (code < 0 || code > 4) throw ScriptError("XML edit operation " + std::to_string(code) + " is not one of 0 to 4");
  return static_cast<XmlEditOperation>(code);
}

// The arguments of Edit XML File; request also carries mayReplaceRoot, which EditXmlFile sets
// after reading.
struct EditParameters {
  std::string path;
  std::string encoding;
  XmlFormat format;
  XmlEditRequest request;
  bool preserveWhitespace;
  bool backup;
};

EditParameters ReadEditParameters(CommandContext& ctx) {
  EditParameters p;
  p.path = ctx.PathExpanded(1);
  p.encoding = ctx.Raw(2);
  p.format = FormatOfCode(ctx.Integer(3));
  p.request.names = SplitElementPath(ctx.PathExpanded(4));
  p.request.text = ctx.Expanded(5);
  // Names and values are expanded only after ParseXmlAttributeList has split the raw list, so
  // expanded text cannot change how the list is split.
  for (auto& [name, value] : ParseXmlAttributeList(ctx.Raw(6)))
    p.request.attributes.emplace_back(ctx.Vars().Expand(name), ctx.Vars().Expand(value));
  p.request.operation = OperationOfCode(ctx.Integer(7));
  p.request.allMatches = ctx.Bool(8);
  p.preserveWhitespace = ctx.Bool(9);
  p.backup = ctx.Bool(10);
  return p;
}

void EditXmlFile(Interpreter& in, FilePlatform& files, XmlEngine& engine) {
  CommandContext ctx(in);
  EditParameters p = ReadEditParameters(ctx);
  // Each refusal reports the path and the reason through ReportFailure, then returns before
  // anything is written.
  auto refuse = [&](const std::string& why) {
    ctx.ReportFailure("Edit XML File left \"" + p.path + "\" as it is: " + why + ".");
  };
  std::unique_ptr<XmlDocument> doc = engine.NewDocument();
  // A missing file is not an error: a new document is started with the requested encoding, and no
  // backup is attempted.
  if (files.FileExists(p.path)) {
    std::string bytes;
    WholeFile read = files.ReadWhole(p.path, kMaxXmlFile, bytes);
    if (read == WholeFile::TooLarge) return refuse("the file is too large");
    if (read != WholeFile::Read) return refuse("the file cannot be read");
    // The backup is copied before parsing, so a file that is not well-formed is still backed up
    // before the refusal.
    if (p.backup && !files.CopyToNew(p.path, NextBackupName(files, p.path)))
      return refuse("no backup of it could be made");
    std::string error;
    if (!doc->Parse(bytes, error)) return refuse("it is not a well-formed XML document (" + error + ")");
  } else {
    doc->Create(p.encoding);
  }
  // Replacing the document element is allowed only when a backup was requested.
  p.request.mayReplaceRoot = p.backup;
  XmlEditResult result = EditXml(*doc, p.request);
  if (!result.refusal.empty()) return refuse(result.refusal);
  // When the edit asks for no save, the file is left untouched and no failure is reported.
  if (!result.save) return;
  // Whitespace kept by request is written as it stands, whatever the format.
  if (!p.preserveWhitespace) ApplyXmlFormat(*doc, p.format);
  std::string bytes, error;
  // The whole document is serialised in memory before WriteWhole, so an encoding the engine cannot
  // write leaves the file unchanged.
  if (!doc->Serialize(bytes, error)) return refuse("the document cannot be written (" + error + ")");
  if (!files.WriteWhole(p.path, bytes)) return refuse("the file cannot be written");
}

}  // namespace

std::string NextBackupName(FilePlatform& files, const std::string& path) {
  // Counts up from 0 without bound and checks both files and folders; for example, with
  // "a.xml.backup. 0" taken, the result is "a.xml.backup. 1".
  for (unsigned n = 0;; ++n) {
    std::string name = path + ".backup. " + std::to_string(n);
    if (!files.FileExists(name) && !files.FolderExists(name)) return name;
  }
}

void RegisterXmlCommands(CommandTable& table, FilePlatform& files, XmlEngine& engine) {
  // The lambdas capture raw pointers, so the platform and the engine must outlive every use of
  // these commands.
  FilePlatform* fs = &files;
  XmlEngine* xml = &engine;
  table.Add("Get XML File Settings", [fs, xml](Interpreter& in) { GetXmlFileSettings(in, *fs, *xml); });
  table.Add("Evaluate XPath Query", [fs, xml](Interpreter& in) { EvaluateXPathQuery(in, *fs, *xml); });
  table.Add("Edit XML File", [fs, xml](Interpreter& in) { EditXmlFile(in, *fs, *xml); });
}

}  // namespace qm
