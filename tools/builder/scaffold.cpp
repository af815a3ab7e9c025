/*
 * Generates a new setup project that builds as it stands: a setup source, a licence and a readme
 * in the support folder, and a sample product file. NewProjectFiles fills the four templates with
 * the title and two freshly generated GUIDs. WriteNewProject checks the folder and derives the
 * title from its name. It then writes the files through StagedOutput, staging each top-level item
 * once, and makes them visible only at Commit.
 */
#include "builder/scaffold.h"

#include <array>
#include <cstdio>
#include <random>
#include <set>

#include "builder/diagnostics.h"
#include "builder/output_folder.h"

namespace fs = std::filesystem;

namespace qm::builder {

namespace {

// Placeholders %TITLE%, %PRODUCT% and %REVISION% are replaced by Fill; the rest is copied verbatim
// into setup.qms.
constexpr const char* kSource = R"(# The setup of %TITLE%, made by "quillbuild new". Build it with
#
#     quillbuild setup.qms -o out
#
# and run out/setup.exe (with /s it runs without showing its windows). The
# setup source format is described in source-format.md beside the tool chain's
# README.

[project]
product code   = %PRODUCT%
revision code  = %REVISION%
title          = %TITLE%
publisher      = My Company
version        = 1.0.0
support folder = support

[variables]
# Only one copy of the setup runs at a time.
SINGLEINSTANCE = TRUE

[script]
Get Folder Location: PROGRAMFILES | 20 | FALSE
Set Variable: TARGETDIR | $PROGRAMFILES$My Company\%TITLE%\

# A product already installed is maintained; otherwise the wizard of the
# standard pages walks forward and back, each page's result in WIZARD. To change
# a page, copy it from the tool chain's standard pages into the support folder.
If: MAINTENANCE | 4 | TRUE | FALSE
  Display Dialog: maintenance | WIZARD | TRUE
Else
  Wizard Loop
    Display Dialog: welcome | WIZARD | TRUE
    Display Dialog: license | WIZARD | TRUE
    Display Dialog: readme | WIZARD | TRUE
    Display Dialog: destination | WIZARD | TRUE
    Display Dialog: ready | WIZARD | TRUE
  End
End
If: WIZARD | 0 | CANCEL | FALSE
  Terminate with Exit Code: 1602
End

# The installation: the setup's own engine makes each change (and keeps what
# undoes it) when Apply Changes runs the queued operations, with the progress
# page shown.
Display Dialog: progress | | FALSE
Set Variable: NATIVE_ENGINE | TRUE
Set Variable: DELAYUNTIL_APPLYCHANGES | TRUE
# A file already in the target folder is replaced without asking.
Set Variable: NATIVE_OVERWRITE | ALWAYS
Install Files: product | | $TARGETDIR$
Set Variable: RESULT | ERROR
Apply Changes: progress | RESULT | TRUE | FALSE
Hide Dialog
If: RESULT | 4 | ERROR | FALSE
  Terminate with Exit Code: 1603
End
If: RESULT | 4 | CANCEL | FALSE
  Terminate with Exit Code: 1602
End
Display Dialog: finish | | TRUE

# The product's files: each line a file or folder of this project, after "="
# the sub-folder below the target folder it goes to. The folder "files" is
# installed into TARGETDIR as it is.
[files product]
files
)";

// The text files use CRLF line endings, unlike the setup source template.
constexpr const char* kLicense =
    "%TITLE% licence terms.\r\n"
    "\r\n"
    "Replace this text with the licence of your product. The setup shows it on\r\n"
    "its licence page, and goes on only when the user accepts it.\r\n";

constexpr const char* kReadme =
    "About %TITLE%.\r\n"
    "\r\n"
    "Replace this text with what users should read before they install. The\r\n"
    "setup shows it on its readme page.\r\n";

constexpr const char* kSample =
    "This file stands for the files of %TITLE%: put the product's files into this\r\n"
    "folder.\r\n";

// The search resumes after the inserted value, so a value that itself contains its own placeholder
// is not expanded again and the loop ends.
std::string Fill(std::string text, const std::string& title, const std::string& product,
                 const std::string& revision) {
  const std::pair<std::string, std::string> fields[] = {
      {"%TITLE%", title}, {"%PRODUCT%", product}, {"%REVISION%", revision}};
  for (const auto& [field, value] : fields)
    for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
      text.replace(at, field.size(), value);
  return text;
}

}  // namespace

std::string NewGuid() {
  std::random_device random;
  std::array<uint8_t, 16> b;
  // Only the low 8 bits of each random_device result are kept.
  for (uint8_t& byte : b) byte = static_cast<uint8_t>(random());
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4: random
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // The braced form is 38 characters (32 hex digits, 4 dashes, 2 braces) plus the terminating NUL,
  // which fits in 40.
  char text[40];
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

std::vector<std::pair<std::string, std::string>> NewProjectFiles(const std::string& title) {
  // Each call makes two distinct codes, so every new project gets its own product and revision
  // codes.
  const std::string product = NewGuid();
  const std::string revision = NewGuid();
  return {
      {"setup.qms", Fill(kSource, title, product, revision)},
      {"support/license.txt", Fill(kLicense, title, product, revision)},
      {"support/readme.txt", Fill(kReadme, title, product, revision)},
      {"files/sample.txt", Fill(kSample, title, product, revision)},
  };
}

std::vector<std::string> WriteNewProject(const fs::path& folder) {
  std::error_code ec;
  // A plain file or a non-empty folder at this path is refused; a missing or empty folder is
  // accepted.
  if (fs::exists(folder, ec) && !(fs::is_directory(folder, ec) && fs::is_empty(folder, ec)))
    throw BuildError("\"" + folder.string() + "\" already exists and is not an empty folder");
  // Normalizing an absolute path lets "proj/" and "." give a real name: a trailing separator
  // leaves an empty filename, so the parent's name is used.
  fs::path normal = fs::absolute(folder).lexically_normal();
  if (!normal.has_filename()) normal = normal.parent_path();
  const std::string title = normal.filename().string();
  // An empty title, or one with any of these characters, is refused, since the title is pasted
  // into the script, the target path and the text files.
  if (title.empty() || title.find_first_of("\\/:*?\"<>|#$") != std::string::npos)
    throw BuildError("\"" + title + "\" cannot be the name of a setup project");

  StagedOutput out(folder);
  std::vector<std::string> written;
  std::set<std::string> staged;  // top-level items
  for (const auto& [name, content] : NewProjectFiles(title)) {
    const std::string top = name.substr(0, name.find('/'));
    // Each top-level item ("setup.qms", "support", "files") is staged once, before its first file
    // is written.
    if (staged.insert(top).second) out.Stage(top);
    const fs::path path = out.Staged(name);
    fs::create_directories(path.parent_path(), ec);
    WriteFileAtomically(path, content);
    written.push_back(name);
  }
  // Commit makes the staged items appear in folder; written holds the relative names in the order
  // they were written.
  out.Commit();
  return written;
}

}  // namespace qm::builder
