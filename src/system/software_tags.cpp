/*
 * Builds the software identification tag document and its file name from the setup's variables,
 * and writes or removes the tag files through the SoftwareTagFiles interface so that the file
 * system can be replaced. The values go from SoftwareTagValuesOf and SoftwareTagFoldersOf into
 * WriteSoftwareTags or RemoveSoftwareTags. Both of these do nothing unless Usable finds a
 * registration identifier and both folders. The document is assembled line by line by TagWriter;
 * each value is XML-escaped first and then passed through the caller's UTF-8 conversion, while the
 * markup is left unconverted.
 */
#include "system/software_tags.h"

#include "script/text.h"
#include "system/system_info.h"

namespace qm {

namespace {

constexpr const char* kSchemaNamespace = "http://standards.iso.org/iso/19770/-2/2008/schema.xsd";

// Replaces the five characters that XML reserves in text and attribute values, so a title such as
// "A&B" becomes "A&amp;B".
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// The document, one element per line, two blanks per level.
class TagWriter {
 public:
  // Only a reference to toUtf8 is kept, so the function object must outlive the writer; in
  // SoftwareTagDocument the writer is a local and meets this.
  explicit TagWriter(const std::function<std::string(std::string_view)>& toUtf8) : toUtf8_(toUtf8) {}

  // Lines end in CRLF, and each level indents by two spaces.
  void Line(int level, const std::string& text) { text_ += std::string(2 * level, ' ') + text + "\r\n"; }
  void Value(int level, const char* name, std::string_view value) {
    Line(level, "<swid:" + std::string(name) + ">" + toUtf8_(Escaped(value)) + "</swid:" + name + ">");
  }
  void Open(int level, const char* name) { Line(level, "<swid:" + std::string(name) + ">"); }
  void Close(int level, const char* name) { Line(level, "</swid:" + std::string(name) + ">"); }
  void NameAndRegid(int level, const char* name, const SoftwareTagValues& values) {
    Open(level, name);
    Value(level + 1, "name", values.company);
    Value(level + 1, "regid", values.registrationId);
    Close(level, name);
  }
  std::string Text() const { return text_; }

 private:
  const std::function<std::string(std::string_view)>& toUtf8_;
  std::string text_;
};

// Rejects control characters below 32 and the nine characters that Windows file names cannot hold.
bool AllowedInFileName(char c) {
  if (static_cast<unsigned char>(c) < 32) return false;
  return std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos;
}

// An identifier that SoftwareTagFoldersOf rejected leaves dataFolder empty, so it fails here as
// well.
bool Usable(const SoftwareTagValues& values, const SoftwareTagFolders& folders) {
  return !values.registrationId.empty() && !folders.installFolder.empty() && !folders.dataFolder.empty();
}

}  // namespace

std::string SoftwareTagRegistrationId(const CompiledScript& script) {
  // An undefined compiler variable is treated as one whose expansion comes back as the unchanged
  // literal "#SWID#".
  std::string value = script.ExpandCompilerVariables("#SWID#");
  return value == "#SWID#" ? std::string() : value;
}

SoftwareTagValues SoftwareTagValuesOf(const TVariableManager& vars, const std::string& registrationId) {
  // The aggregate's fields are in order: identifier, TITLE, VERSION, COMPANY, and the
  // SWID_ENTITLEMENT flag.
  return {registrationId, vars.Get("TITLE"), vars.Get("VERSION"), vars.Get("COMPANY"),
          IsTrue(vars.Get("SWID_ENTITLEMENT"))};
}

std::string SoftwareTagDocument(const SoftwareTagValues& values,
                                const std::function<std::string(std::string_view)>& toUtf8) {
  TagWriter w(toUtf8);
  w.Line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
  w.Line(0, std::string("<swid:software_identification_tag xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"") +
                " xmlns:swid=\"" + kSchemaNamespace + "\"" +
                " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"" + " xsi:schemaLocation=\"" +
                kSchemaNamespace + " software_identification_tag.xsd\">");
  w.Value(1, "entitlement_required_indicator", values.entitlementRequired ? "true" : "false");
  w.Value(1, "product_title", values.title);
  w.Open(1, "product_version");
  w.Value(2, "name", values.version);
  w.Open(2, "numeric");
  // A short or non-numeric version still yields four numbers, because ParseVersion4 leaves missing
  // parts at 0. For example, "2.5" writes major 2, minor 5, build 0 and review 0.
  Version4 numbers = ParseVersion4(values.version);
  const char* parts[] = {"major", "minor", "build", "review"};
  for (size_t i = 0; i < numbers.size(); ++i) w.Value(3, parts[i], std::to_string(numbers[i]));
  w.Close(2, "numeric");
  w.Close(1, "product_version");
  // The creator, the licensor and the tag creator all repeat COMPANY and the registration
  // identifier.
  w.NameAndRegid(1, "software_creator", values);
  w.NameAndRegid(1, "software_licensor", values);
  w.Open(1, "software_id");
  w.Value(2, "unique_id", values.title);
  w.Value(2, "tag_creator_regid", values.registrationId);
  w.Close(1, "software_id");
  w.NameAndRegid(1, "tag_creator", values);
  w.Line(0, "</swid:software_identification_tag>");
  return w.Text();
}

std::string SoftwareTagFileName(const SoftwareTagValues& values) {
  // Example: identifier "R" and title "My: App/2" give "R_My_ App_2.swidtag".
  std::string name = values.registrationId + "_" + values.title;
  for (char& c : name)
    if (!AllowedInFileName(c)) c = '_';
  return name + ".swidtag";
}

SoftwareTagFolders SoftwareTagFoldersOf(const std::string& targetFolder, const std::string& commonAppData,
                                        const std::string& registrationId) {
  SoftwareTagFolders folders;
  // An empty TARGETDIR leaves installFolder empty, which makes the tag operations do nothing.
  if (!targetFolder.empty()) folders.installFolder = WithTrailingBackslash(targetFolder);
  // An identifier that is no single folder name gets no folder of its own.
  bool single = !registrationId.empty() && registrationId != "." && registrationId != ".." &&
                registrationId.find_first_of("\\/:") == std::string::npos;
  // An identifier of "", ".", "..", or one containing "\", "/" or ":" would not stay one folder
  // below the common data folder, so dataFolder stays empty.
  if (!commonAppData.empty() && single)
    folders.dataFolder = WithTrailingBackslash(commonAppData) + registrationId + "\\";
  return folders;
}

void WriteSoftwareTags(const SoftwareTagValues& values, const SoftwareTagFolders& folders, SoftwareTagFiles& files) {
  if (!Usable(values, folders)) return;
  // Both folders exist before anything is written, so a tag is never left alone.
  bool install = files.EnsureFolder(folders.installFolder);
  // Both EnsureFolder calls always run, because neither is short-circuited by the other's result.
  bool data = files.EnsureFolder(folders.dataFolder);
  if (!install || !data) return;
  std::string document = SoftwareTagDocument(values, [&](std::string_view text) { return files.ToUtf8(text); });
  std::string name = SoftwareTagFileName(values);
  // The result of each WriteTagFile call is not checked, so a failed first write does not stop the
  // second.
  files.WriteTagFile(folders.installFolder + name, document);
  files.WriteTagFile(folders.dataFolder + name, document);
}

void RemoveSoftwareTags(const SoftwareTagValues& values, const SoftwareTagFolders& folders, SoftwareTagFiles& files) {
  if (!Usable(values, folders)) return;
  std::string name = SoftwareTagFileName(values);
  // A folder that does not exist is skipped, so deleting twice or after a partial install is
  // harmless.
  for (const std::string& folder : {folders.installFolder, folders.dataFolder})
    if (files.FolderExists(folder)) files.DeleteTagFile(folder + name);
  // The data folder is removed before the install folder. RemoveEmptyFolder leaves either one in
  // place if other files remain.
  for (const std::string& folder : {folders.dataFolder, folders.installFolder})
    if (files.FolderExists(folder)) files.RemoveEmptyFolder(folder);
}

}  // namespace qm
