// Software identification tags: after an install the closing step of Apply Changes
// writes one tag document for the product into the install folder and into a
// folder of the registration identifier below the common application data folder;
// after a removal it deletes both again. The registration identifier is the
// project's compiler variable SWID; without it no tags are written or removed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "script/compiled_script.h"
#include "script/variables.h"

namespace qm {

struct SoftwareTagValues {
  std::string registrationId;
  std::string title;    // TITLE
  std::string version;  // VERSION
  std::string company;  // COMPANY
  bool entitlementRequired = false;  // SWID_ENTITLEMENT
};

// The registration identifier of a script: the value of "#SWID#" when the project
// defines it, else empty.
std::string SoftwareTagRegistrationId(const CompiledScript& script);
SoftwareTagValues SoftwareTagValuesOf(const TVariableManager& vars, const std::string& registrationId);

// The tag document, UTF-8 (toUtf8 converts the ANSI values), values escaped.
std::string SoftwareTagDocument(const SoftwareTagValues& values,
                                const std::function<std::string(std::string_view)>& toUtf8);

// registration identifier + "_" + TITLE + ".swidtag", with every character a file
// name cannot hold (path separators among them) replaced by "_", so the title can
// neither move the file nor name a folder.
std::string SoftwareTagFileName(const SoftwareTagValues& values);

// The file system as the tag operations need it.
class SoftwareTagFiles {
 public:
  virtual ~SoftwareTagFiles() = default;
  // Creates a folder and its parents; true when it exists afterwards.
  virtual bool EnsureFolder(const std::string& folder) = 0;
  virtual bool FolderExists(const std::string& folder) = 0;
  // Replaces the file whole.
  virtual bool WriteTagFile(const std::string& path, const std::string& data) = 0;
  virtual void DeleteTagFile(const std::string& path) = 0;
  // Removes the folder when it is empty.
  virtual void RemoveEmptyFolder(const std::string& folder) = 0;
  virtual std::string ToUtf8(std::string_view ansi) = 0;
};

// The two tag folders, with trailing backslashes: the install folder and the common
// application data folder + registration identifier.
struct SoftwareTagFolders {
  std::string installFolder;
  std::string dataFolder;
};
SoftwareTagFolders SoftwareTagFoldersOf(const std::string& targetFolder, const std::string& commonAppData,
                                        const std::string& registrationId);

// Both files written (install folder first), or nothing when the identifier or a
// folder is missing.
void WriteSoftwareTags(const SoftwareTagValues& values, const SoftwareTagFolders& folders, SoftwareTagFiles& files);
// Both files deleted, then the identifier's folder and the install folder removed
// when empty.
void RemoveSoftwareTags(const SoftwareTagValues& values, const SoftwareTagFolders& folders, SoftwareTagFiles& files);

}  // namespace qm
