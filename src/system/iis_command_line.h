// Command lines of the web server's tools: the ASP.NET registration tool that a new
// virtual folder is registered with, and the IIS 7 command-line tool that starts and
// stops sites. Every argument is quoted the way the programs' start-up code splits
// a command line, so a site or folder name with blanks or double quotes stays one
// argument and cannot add arguments of its own.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// The argument in double quotes, with the inner quotes and the backslashes before
// them (and before the closing quote) escaped.
std::string QuoteCommandArgument(std::string_view argument);

// The metabase path of a virtual folder for the registration tool:
// "w3svc/" + site + "/Root" or "/Root/" + folder.
std::string AspNetMetabasePath(std::string_view site, std::string_view folder);
// "-s" and the quoted metabase path.
std::string AspNetRegistrationArguments(std::string_view metabasePath);
// The registration tool of a framework version ("v2.0.50727", ...) below the
// Windows folder.
std::string AspNetRegistrationProgram(std::string_view windowsFolder, std::string_view version);

// The IIS 7 command-line tool below the Windows folder, and its command line that
// starts or stops a site by name.
std::string AppCmdProgram(std::string_view windowsFolder);
std::string AppCmdSiteCommandLine(std::string_view program, bool start, std::string_view siteName);

}  // namespace qm
