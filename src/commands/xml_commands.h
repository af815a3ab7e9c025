// The XML commands: "Get XML File Settings", "Evaluate XPath Query" and "Edit XML
// File" (the backups, the encodings and the output formats around the edits of
// xml_edit.h).
//
// A file that cannot be parsed is never replaced: the reading commands give an
// empty result, and "Edit XML File" leaves it alone and reports why in LASTERROR.
#pragma once

#include <string>

#include "commands/file_platform.h"
#include "commands/xml_document.h"
#include "script/command_table.h"

namespace qm {

void RegisterXmlCommands(CommandTable& table, FilePlatform& files, XmlEngine& engine);

// XML files larger than this are not loaded.
inline constexpr size_t kMaxXmlFile = 64u << 20;

// The name of the next backup of an XML file: the path, ".backup. " and the smallest
// number from 0 up that no file has yet.
std::string NextBackupName(FilePlatform& files, const std::string& path);

}  // namespace qm
