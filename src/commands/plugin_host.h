// The plug-in host: a command whose name the script declares as a plug-in runs
// the plug-in library's RunTimeExecute with the whole variable state as text,
// and the state the plug-in hands back replaces every variable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/process_platform.h"
#include "script/interpreter.h"

namespace qm {

// The library of a plug-in command. A plug-in that ships with the setup lies in
// the support folder under the file-name part of its path. One that belongs to
// a web media block lies in that block's media folder under its relative path,
// which must stay inside the folder: a path that is absolute, names a drive or
// a stream, or climbs with ".." has no library.
std::optional<std::string> PluginLibraryPath(const std::string& supportFolder, const std::string& mediaFolder,
                                             std::string_view path);

// Runs the current command as a plug-in.
void RunPluginCommand(Interpreter& in, ProcessPlatform& platform);

#ifdef _WIN32
// The same over the system (Windows build).
void RunPluginCommand(Interpreter& in);
#endif

}  // namespace qm
