// The properties file: what the package's own custom action reads besides its
// Property table. A text file named by the product code in the user's
// temporary folder, there only while a run lasts and readable by its owner
// alone. ANSI text with CR LF lines, a sequence of triples: a name line, a
// value line and a line "$ex".
//
// Names of Windows Installer's own properties are never copied from script
// variables, and neither are secrets. A value never spans lines: its line
// breaks are written "$NEWLINE$", as the package's property values carry them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::msi {

using NamedValue = std::pair<std::string, std::string>;

struct PropertiesFileInput {
  bool patch = false;
  bool uninstall = false;    // a removal run (neither install nor re-apply, not a patch)
  std::string dataFolder;    // the source of the package's files
  std::string mediaPath;
  std::string setupFolder;   // a patch's source
  std::vector<NamedValue> properties;  // the run's property list, values expanded again
  std::vector<NamedValue> variables;   // the script variables, values expanded again
  // Whether a path names an existing file or folder (removal runs).
  std::function<bool(const std::string&)> pathExists;
};

std::string PropertiesFileText(const PropertiesFileInput& input);

// Whether a name is one of Windows Installer's property names (ignoring case).
bool IsInstallerPropertyName(std::string_view name);
// The names, as listed (some twice).
const std::vector<std::string_view>& InstallerPropertyNames();

}  // namespace qm::msi
