/*
 * Maps an operation name to its kind through a fixed table that pairs each name with its body and
 * its file and registry flags. Lookup is exact and letter-case sensitive, a name with no entry
 * gives null, and the returned pointer points into a static table that lives as long as the
 * program.
 */
#include "native/kinds/kinds.h"

namespace qm::native {

const KindInfo* FindKind(std::string_view name) {
  static const KindInfo kinds[] = {
      {"Install Files", InstallFiles, true, true},
      {"Install Assembly", InstallAssembly, true, false},
      {"Install Service", InstallService, true, true},
      {"Install ODBC Driver", InstallOdbcDriver, true, true},
      {"Write Registry", WriteRegistry, false, true},
      {"Create Folder", CreateFolder, true, false},
      {"Create Shortcut", CreateShortcut, true, false},
      {"Create File Type", CreateFileType, false, true},
      {"Control Service", ControlService, false, true},
      {"Delete Files", DeleteFiles, true, false},
      {"Set Environment", SetEnvironment, false, true},
      {"Edit INI File", EditIniFile, true, false},
      {"Create ODBC DSN", CreateOdbcDsn, true, true},
      {"Copy/Move Local Files", CopyMoveLocalFiles, true, false},
  };
  for (const KindInfo& kind : kinds)
    if (kind.name == name) return &kind;
  return nullptr;
}

}  // namespace qm::native
