// The immediate commands on files, folders and text files: existence tests, the
// file search on a worker, file versions, disk space, reading and writing text
// files line by line, and recursive deletion.
#pragma once

#include "commands/file_platform.h"
#include "commands/worker_port.h"
#include "script/command_table.h"

namespace qm {

// Registers the family's handlers. The two-argument form (Windows build) uses the
// system's file functions and puts the file-system bracket of the bitness mode
// around the commands; the other takes the file system from the caller.
void RegisterFileCommands(CommandTable& table, WorkerPort& workers);
void RegisterFileCommands(CommandTable& table, FilePlatform& files, WorkerPort& workers);

// The folder whose space "Check Disk Space" measures: path itself, or its deepest
// parent that exists (a target folder is usually not created yet), never above the
// path's share. Empty when no part of the path exists.
std::string DeepestExistingFolder(FilePlatform& files, const std::string& path);

// Deletes the files matching pathWithMask in the folder tree and every sub-folder
// left empty, pass after pass while a pass removes something; the folder itself
// stays. Links are removed themselves, never entered.
void DeleteFilesRecursive(FilePlatform& files, const std::string& pathWithMask);

// Why a recursive delete of pathWithMask is refused: its folder part is empty (the
// current folder) or the root of a drive or share, where an unset variable in the
// script would reach far beyond the product's files. Empty when it may go ahead.
std::string RecursiveDeleteRefusal(const std::string& pathWithMask);

}  // namespace qm
