// The immediate commands that read and delete registry entries and read INI files.
// (The XML commands of the same family are in xml_commands.h.)
#pragma once

#include "commands/file_platform.h"
#include "commands/registry_platform.h"
#include "script/command_table.h"

namespace qm {

// Registers the registry, INI and XML commands. The one-argument form (Windows
// build) uses the system's registry, file functions and XML engine; the other
// takes the registry and the file system from the caller (and registers no XML
// commands: RegisterXmlCommands does).
void RegisterRegistryCommands(CommandTable& table);
void RegisterRegistryCommands(CommandTable& table, RegistryPlatform& registry, FilePlatform& files);

}  // namespace qm
