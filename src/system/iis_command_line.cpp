#include "system/iis_command_line.h"

#include "script/text.h"

namespace qm {

// Backslashes count only before a double quote: there each one is doubled and the
// quote gets one of its own, as are those before the closing quote.
std::string QuoteCommandArgument(std::string_view argument) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

std::string AspNetMetabasePath(std::string_view site, std::string_view folder) {
  std::string path = "w3svc/" + std::string(site) + "/Root";
  if (!folder.empty()) path += "/" + std::string(folder);
  return path;
}

std::string AspNetRegistrationArguments(std::string_view metabasePath) {
  return "-s " + QuoteCommandArgument(metabasePath);
}

std::string AspNetRegistrationProgram(std::string_view windowsFolder, std::string_view version) {
  return WithTrailingBackslash(windowsFolder) + "Microsoft.NET\\Framework\\" + std::string(version) +
         "\\aspnet_regiis.exe";
}

std::string AppCmdProgram(std::string_view windowsFolder) {
  return WithTrailingBackslash(windowsFolder) + "system32\\inetsrv\\appcmd.exe";
}

std::string AppCmdSiteCommandLine(std::string_view program, bool start, std::string_view siteName) {
  return QuoteCommandArgument(program) + (start ? " start site " : " stop site ") + QuoteCommandArgument(siteName);
}

}  // namespace qm
