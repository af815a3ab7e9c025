// The software identification tag operations of the Windows build, for the
// closing step of Apply Changes: after an install it writes the tags, after a
// removal it deletes them (see software_tags.h).
#pragma once

#include "script/interpreter.h"
#include "system/software_tags.h"

namespace qm {

class Win32SoftwareTagFiles : public SoftwareTagFiles {
 public:
  bool EnsureFolder(const std::string& folder) override;
  bool FolderExists(const std::string& folder) override;
  bool WriteTagFile(const std::string& path, const std::string& data) override;
  void DeleteTagFile(const std::string& path) override;
  void RemoveEmptyFolder(const std::string& folder) override;
  std::string ToUtf8(std::string_view ansi) override;
};

// The tags of the running setup: the registration identifier of its script, the
// values of TITLE, VERSION, COMPANY and SWID_ENTITLEMENT, the folders of TARGETDIR
// and of the common application data.
void WriteSoftwareTags(Interpreter& in);
void RemoveSoftwareTags(Interpreter& in);

}  // namespace qm
