/*
 * Implements the handlers of the file command family and registers them on a command table. Each
 * handler builds a CommandContext from the interpreter, reads its numbered arguments, asks
 * FilePlatform, and writes a result into a script variable or reports a failure. The file search
 * runs as a TFindAllFilesThread through the WorkerPort. The read and write handlers share one
 * OpenTextFile held by the registered lambdas. The delete handler asks RecursiveDeleteRefusal
 * before DeleteFilesRecursive touches anything.
 */
#include "commands/file_commands.h"

#include <memory>
#include <optional>

#include "commands/command_context.h"
#include "commands/extract_path.h"
#include "commands/file_listing.h"
#include "commands/file_version.h"
#include "commands/find_all_files.h"
#include "commands/text_file_reader.h"
#include "commands/text_file_writer.h"
#include "script/interpreter.h"
#include "script/script_error.h"

namespace qm {

namespace {

// A path that starts with this prefix asks the read to take the whole file at once; the prefix is
// removed before the path reaches the open file.
constexpr std::string_view kReadAllPrefix = "#READALL\\";
constexpr std::string_view kFindFilesCancelTag = "Cancel at Find-Files Time";

// Strips the trailing backslash, so that each call climbs one level from a path without one; the
// loop in DeepestExistingFolder depends on this.
std::string ParentFolder(const std::string& path) { return WithoutTrailingBackslash(ExtractFileDir(path)); }

void DoesFileFolderExist(Interpreter& in, FilePlatform& files) {
  CommandContext ctx(in);
  std::string target = ctx.TargetAsWritten(1);
  std::string path = ctx.PathExpanded(2);
  // Argument 3 picks the kind of test: true asks for a file at the path, false for a folder.
  bool exists = ctx.Bool(3) ? files.FileExists(path) : files.FolderExists(path);
  ctx.Set(target, BoolText(exists));
}

void FindAllFiles(Interpreter& in, FilePlatform& files, WorkerPort& workers) {
  CommandContext ctx(in);
  // The job is shared with the worker's lambda and is read again here after Run, so both must hold
  // it.
  auto job = std::make_shared<TFindAllFilesThread>(files, ctx.PathExpanded(1), ctx.Bool(2), ctx.Bool(3));
  std::string target = ctx.TargetStripped(4);
  WorkerOutcome outcome = workers.Run({"tfafTimer", [job](WorkerControl& control) { job->Execute(control); }},
                                      in.bitnessMode, in.GetSession().silent);
  // A cancel that ends the script returns before any failure is raised or the target is written.
  if (ConcludeCancel(in, workers, kFindFilesCancelTag) == CancelEnd::ScriptEnds) return;
  if (!outcome.failure.empty()) throw ScriptError("The file search failed: " + outcome.failure);
  // A search stopped by a cancel leaves no list that could pass for the whole
  // result; the cancel itself is marked by ABORTEDONERROR.
  bool whole = outcome.finished && job->Complete();
  // An incomplete or unfinished search writes an empty text, not a partial list.
  ctx.Set(target, whole ? FileListText(job->Paths()) : std::string());
}

void GetFileVersion(Interpreter& in, FilePlatform& files) {
  CommandContext ctx(in);
  std::string path = ctx.PathExpanded(1);
  std::string target = ctx.TargetStripped(2);
  ctx.Set(target, VersionText(files.Version(path).value_or(FileVersion{})));
}

void CheckFileVersion(Interpreter& in, FilePlatform& files) {
  CommandContext ctx(in);
  std::string target = ctx.TargetAsWritten(1);
  FileVersion version = files.Version(ctx.PathExpanded(2)).value_or(FileVersion{});
  // Argument 3 picks the reference: another file's version (argument 4) or a version text
  // (argument 5). A missing version counts as all zeros, so a file without one is never higher
  // than another file without one.
  bool higher = ctx.Bool(3) ? IsHigherVersion(version, files.Version(ctx.PathExpanded(4)).value_or(FileVersion{}))
                            : IsHigherVersion(version, ctx.Expanded(5));
  ctx.Set(target, BoolText(higher));
}

void CheckDiskSpace(Interpreter& in, FilePlatform& files) {
  CommandContext ctx(in);
  std::string target = ctx.TargetStripped(1);
  // An empty folder means no part of the path exists; no space is then asked for, and 0 is
  // written.
  std::string folder = DeepestExistingFolder(files, ctx.PathExpanded(2));
  std::optional<DiskSpace> space = folder.empty() ? std::nullopt : files.Space(folder);
  // Argument 3 picks the bytes free to the caller; otherwise the volume's total size is written.
  uint64_t bytes = !space ? 0 : ctx.Bool(3) ? space->freeToCaller : space->total;
  ctx.Set(target, std::to_string(bytes));
}

void ReadFromTextFile(Interpreter& in, FilePlatform& files, OpenTextFile& open) {
  CommandContext ctx(in);
  std::string path = ctx.PathExpanded(1);
  // compare over the prefix length is a starts-with test; a path shorter than the prefix compares
  // unequal.
  bool readAll = path.compare(0, kReadAllPrefix.size(), kReadAllPrefix) == 0;
  if (readAll) path.erase(0, kReadAllPrefix.size());
  std::string lineTarget = ctx.TargetAsWritten(2);
  std::string endTarget = ctx.TargetAsWritten(3);
  OpenTextFile::Step step = open.Read(files, path, readAll);
  // An empty target name skips writing, and a step that produced no line leaves the line variable
  // as it was.
  if (step.hasText && !lineTarget.empty()) ctx.Set(lineTarget, step.text);
  if (!endTarget.empty()) ctx.Set(endTarget, BoolText(step.endOfFile));
}

void WriteToTextFile(Interpreter& in, FilePlatform& files, OpenTextFile& open) {
  CommandContext ctx(in);
  std::string path = ctx.PathExpanded(1);
  std::string text = ctx.Expanded(2);
  bool prepend = IsTrue(ctx.Expanded(3));
  // Any read left open on this path is closed before the file is read and replaced.
  open.CloseIfOpen(path);
  std::string data;
  WholeFile read = files.ReadWhole(path, kMaxWrittenTextFile, data);
  std::string refusal;
  if (read == WholeFile::Unreadable) refusal = "the file cannot be read";
  if (read == WholeFile::TooLarge) refusal = "the file is too large to rewrite";
  TextFileEdit edit;
  if (refusal.empty()) {
    // A missing file passes no content, so the edit starts from the new text alone; only a file
    // that was read passes its data.
    edit = AddTextLine(read == WholeFile::Read ? std::optional<std::string_view>(data) : std::nullopt, text, prepend);
    refusal = edit.refusal;
  }
  if (!refusal.empty()) {
    ctx.ReportFailure("Write to Text File left \"" + path + "\" as it is: " + refusal + ".");
    return;
  }
  // Read-only, hidden and system are cleared for the save only: a save that
  // fails leaves the file as it was, attributes included.
  std::optional<uint32_t> attributes = files.Attributes(path);
  files.SetNormalAttributes(path);
  // Restoring happens only after a failed save; a successful WriteWhole leaves the attributes
  // normal.
  if (!files.WriteWhole(path, edit.content) && attributes)  // a failure to save is not reported
    files.SetAttributes(path, *attributes);
}

void DeleteFilesRecursiveCommand(Interpreter& in, FilePlatform& files) {
  CommandContext ctx(in);
  std::string path = ctx.PathExpanded(1);
  // The refusal is decided from the path text alone, before any listing.
  std::string refusal = RecursiveDeleteRefusal(path);
  if (!refusal.empty()) {
    ctx.ReportFailure("Delete Files Recursive deleted nothing in \"" + path + "\": " + refusal + ".");
    return;
  }
  DeleteFilesRecursive(files, path);
}

}  // namespace

std::string DeepestExistingFolder(FilePlatform& files, const std::string& path) {
  // Nothing above a share belongs to its volume: one step further up is the
  // root of the current drive, whose space is not the share's.
  std::string drive = PathDrive(path);
  // Only a UNC drive is longer than two characters. For "\\srv\sh\a", the drive "\\srv\sh" is 8
  // long, so the loop stops before "\\srv" (5). A letter drive gives 0, so there is no bound.
  size_t shareRoot = drive.size() > 2 ? drive.size() : 0;
  std::string folder = WithoutTrailingBackslash(path);
  while (!folder.empty() && folder.size() >= shareRoot) {
    // A drive ("C:") is asked as its root folder.
    std::string asked = folder.back() == ':' ? folder + "\\" : folder;
    if (files.FolderExists(asked)) return asked;
    std::string parent = ParentFolder(folder);
    // The folder stops changing when it can climb no further, which ends the loop.
    if (parent == folder) break;
    folder = parent;
  }
  return {};
}

std::string RecursiveDeleteRefusal(const std::string& pathWithMask) {
  std::string folder = WithoutTrailingBackslash(ExtractFileDir(pathWithMask));
  // An empty folder part means the current folder, and "C:" is a drive root.
  bool root = folder.empty() || (folder.size() == 2 && folder[1] == ':');
  if (folder.rfind("\\\\", 0) == 0) {
    size_t server = folder.find('\\', 2);
    // "\\srv\share" has no backslash after the share name, so it is a share root;
    // "\\srv\share\data" has one and is allowed.
    root = server == std::string::npos || folder.find('\\', server + 1) == std::string::npos;
  }
  return root ? "its folder is empty or the root of a drive or share" : "";
}

void DeleteFilesRecursive(FilePlatform& files, const std::string& pathWithMask) {
  std::vector<ListedEntry> entries;
  // Folders are listed too, so that emptied ones can be removed after their files.
  ListFiles(files, pathWithMask, true, true, entries);
  for (;;) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      // A link's attributes would be those of what it points to.
      if (!it->link) files.SetNormalAttributes(it->path);
      // Only files are deleted in this loop; folders wait until every file of the pass is gone.
      if (!it->folder) files.DeleteFile(it->path);
    }
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      if (it->folder) files.RemoveFolder(it->path);
    std::vector<ListedEntry> left;
    ListFiles(files, pathWithMask, true, true, left);
    // Only a pass that removed something earns another; a tree that grows while it
    // is deleted cannot keep the command going.
    if (left.size() >= entries.size()) break;
    // The next pass works only on what is still listed.
    entries = std::move(left);
  }
}

void RegisterFileCommands(CommandTable& table, FilePlatform& files, WorkerPort& workers) {
  // The handlers keep raw pointers, so the platform and the worker port must outlive the table's
  // handlers.
  FilePlatform* fs = &files;
  WorkerPort* port = &workers;
  // The open read file lives as long as the run's command table.
  auto open = std::make_shared<OpenTextFile>();
  table.Add("Does File/Folder Exist", [fs](Interpreter& in) { DoesFileFolderExist(in, *fs); });
  table.Add("Find All Files", [fs, port](Interpreter& in) { FindAllFiles(in, *fs, *port); });
  table.Add("Get File Version", [fs](Interpreter& in) { GetFileVersion(in, *fs); });
  table.Add("Check File Version", [fs](Interpreter& in) { CheckFileVersion(in, *fs); });
  table.Add("Check Disk Space", [fs](Interpreter& in) { CheckDiskSpace(in, *fs); });
  // Both text handlers capture the same open object, which is what lets a write close a read of
  // the same file.
  table.Add("Read from Text File", [fs, open](Interpreter& in) { ReadFromTextFile(in, *fs, *open); });
  table.Add("Write to Text File", [fs, open](Interpreter& in) { WriteToTextFile(in, *fs, *open); });
  table.Add("Delete Files Recursive", [fs](Interpreter& in) { DeleteFilesRecursiveCommand(in, *fs); });
}

}  // namespace qm
