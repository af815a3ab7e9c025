// What the native engine needs of the machine it changes: files and folders, the
// registry in either view, services, shortcuts, INI files, the ODBC installer, a
// few programs it starts, and the log files it appends to. The engine runs over
// Win32 (win32_machine.cpp); tests run it over an in-memory machine.
//
// Calls that can fail answer a Win32 error code (0 for success), so that the
// engine's error policy can show the system's message for it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm::native {

// The predefined registry roots, by the value of their handle. The logs write
// them as signed 32-bit numbers (HKEY_LOCAL_MACHINE is -2147483646).
enum class RegRoot : uint32_t {
  ClassesRoot = 0x80000000u,
  CurrentUser = 0x80000001u,
  LocalMachine = 0x80000002u,
  Users = 0x80000003u,
};

// The registry view a call uses: the 32-bit view of the WOW64 process, or the
// native 64-bit one. Outside 64-bit Windows both are the one registry.
enum class RegView { Bits32, Bits64 };

// Registry value types, as Win32 numbers them.
namespace reg_type {
inline constexpr uint32_t kString = 1;
inline constexpr uint32_t kExpandString = 2;
inline constexpr uint32_t kBinary = 3;
inline constexpr uint32_t kDword = 4;
inline constexpr uint32_t kMultiString = 7;
}  // namespace reg_type

struct RegValue {
  uint32_t type = 0;
  std::string data;  // the value's bytes as stored (strings with their NUL)
};

// File attributes the engine sets, as Win32 numbers them.
namespace file_attr {
inline constexpr uint32_t kReadOnly = 1;
inline constexpr uint32_t kHidden = 2;
inline constexpr uint32_t kSystem = 4;
inline constexpr uint32_t kNormal = 128;
}  // namespace file_attr

// Win32 error codes the engine itself produces or tells apart.
namespace error_code {
inline constexpr uint32_t kFileNotFound = 2;
inline constexpr uint32_t kAccessDenied = 5;
inline constexpr uint32_t kSharingViolation = 32;
inline constexpr uint32_t kDiskFull = 112;
inline constexpr uint32_t kAlreadyExists = 183;
inline constexpr uint32_t kCancelled = 1235;  // ERROR_REQUEST_ABORTED
inline constexpr uint32_t kInvalidData = 1700;  // RPC_S_INVALID_STRING_BINDING: "not a number"
}  // namespace error_code

using FileVersion = std::array<uint16_t, 4>;

struct FoundFile {
  std::string relative;  // path below the searched folder, "sub\name.ext"
  int64_t size = 0;
};

struct ServiceConfig {
  std::string name;
  std::string displayName;
  uint32_t type = 16;
  uint32_t startType = 3;
  uint32_t errorControl = 1;
  std::string binaryPath;
  std::string dependencies;  // NUL-separated, ended by two NULs; empty for none
  std::string account;
  std::string password;
};

struct ShortcutSpec {
  std::string linkPath;
  std::string target;
  std::string workingFolder;
  std::string arguments;
  std::string description;
  int showCommand = 1;
  std::string iconFile;
  int iconIndex = 0;
};

// An open log file: appended to, and cut back to an earlier length when a record
// written to it is dropped again.
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  virtual uint32_t Append(const std::string& data) = 0;
  virtual int64_t Size() = 0;
  virtual uint32_t Truncate(int64_t size) = 0;
  // Forces what was appended onto the disk.
  virtual void Sync() {}
};

class NativeMachine {
 public:
  virtual ~NativeMachine() = default;

  // The system's text for an error code.
  virtual std::string ErrorText(uint32_t code) = 0;

  // --- Files and folders -----------------------------------------------------
  // For the bitness mode, file-system redirection is off while the returned
  // scope lives (the scope does nothing in the "Win32" mode or a 32-bit Windows).
  virtual std::shared_ptr<void> FileSystemBracket(const std::string& bitnessMode) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  // Creates one folder whose parent exists. adminOnly: only administrators may
  // change what is in it.
  virtual uint32_t CreateFolder(const std::string& path, bool adminOnly = false) = 0;
  virtual uint32_t RemoveFolder(const std::string& path) = 0;
  // Whether the folder holds nothing; a folder that cannot be listed is not empty.
  virtual bool FolderIsEmpty(const std::string& path) = 0;
  // Deletes everything below folder and the folder, in the given number of passes;
  // a link met on the way is removed, never entered.
  virtual void DeleteTree(const std::string& folder, int passes) = 0;
  // Whether only administrators (and the system) may change the folder's content.
  virtual bool FolderIsAdminOnly(const std::string& path) = 0;
  virtual uint32_t SecureFolder(const std::string& path) = 0;
  virtual int64_t FileSize(const std::string& path) = 0;  // -1 when missing
  virtual std::optional<uint32_t> Attributes(const std::string& path) = 0;
  virtual uint32_t SetAttributes(const std::string& path, uint32_t attributes) = 0;
  virtual uint32_t EraseFile(const std::string& path) = 0;
  // Whether the file can be opened for reading and writing with no sharing.
  virtual bool CanOpenExclusively(const std::string& path) = 0;
  // A rename that never replaces a file (replace: it may).
  virtual uint32_t Rename(const std::string& from, const std::string& to, bool replace = false) = 0;
  // Moves a file onto another at the next restart, or deletes it then (to empty).
  virtual uint32_t MoveAtRestart(const std::string& from, const std::string& to) = 0;
  // The moves and deletions waiting for the next restart, in order: (from, to),
  // to empty for a deletion.
  virtual std::vector<std::pair<std::string, std::string>> RestartMoves() = 0;
  // Takes back what waits for the next restart for the file from.
  virtual uint32_t CancelRestartMove(const std::string& from) = 0;
  virtual uint32_t CreateEmptyFile(const std::string& path) = 0;
  // Copies (or moves, allowed to copy between volumes) a file to a name that
  // must not exist yet. progress is told the bytes moved so far and answers
  // false to cancel; a machine that cannot report may never call it.
  using CopyProgress = std::function<bool(int64_t transferred)>;
  virtual uint32_t CopyWithProgress(const std::string& from, const std::string& to, bool move,
                            const CopyProgress& progress) = 0;
  // The plain copy or move without progress.
  virtual uint32_t CopyPlain(const std::string& from, const std::string& to, bool move) = 0;
  virtual std::optional<FileVersion> Version(const std::string& path) = 0;
  // The last write time (any monotonic scale), and the same as the user reads it.
  virtual std::optional<int64_t> WriteTime(const std::string& path) = 0;
  virtual std::string DateText(const std::string& path) = 0;
  // Files (not folders) in folder whose names match mask, in the order found;
  // with recurse, also those of every folder below it.
  virtual std::vector<FoundFile> FindFiles(const std::string& folder, const std::string& mask, bool recurse) = 0;
  // Whole content, or nothing when it cannot be read.
  virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
  // Opens a file for appending, creating it when missing.
  virtual std::unique_ptr<AppendFile> OpenForAppend(const std::string& path, uint32_t& error) = 0;
  virtual bool IsImage64(const std::string& path) = 0;

  // --- INI files ---------------------------------------------------------------
  virtual std::string ReadIni(const std::string& file, const std::string& section, const std::string& key) = 0;
  // Writes a value, or deletes the key when value is nothing.
  virtual uint32_t WriteIni(const std::string& file, const std::string& section, const std::string& key,
                            const std::optional<std::string>& value) = 0;

  // --- Registry ------------------------------------------------------------------
  virtual bool KeyExists(RegRoot root, const std::string& key, RegView view) = 0;
  virtual std::optional<RegValue> ReadValue(RegRoot root, const std::string& key, const std::string& name,
                                            RegView view) = 0;
  // Creates the key (and its parents) as needed.
  virtual uint32_t WriteValue(RegRoot root, const std::string& key, const std::string& name, const RegValue& value,
                              RegView view) = 0;
  virtual uint32_t DeleteValue(RegRoot root, const std::string& key, const std::string& name, RegView view) = 0;
  // Whether the key has sub-keys or values (false when it does not exist).
  virtual bool KeyHasContent(RegRoot root, const std::string& key, RegView view) = 0;
  // Deletes a key that has no sub-keys.
  virtual uint32_t DeleteKey(RegRoot root, const std::string& key, RegView view) = 0;

  // --- Services ----------------------------------------------------------------
  virtual uint32_t ServiceManagerOpen() = 0;
  virtual uint32_t ServiceCreate(const ServiceConfig& config) = 0;
  virtual uint32_t ServiceOpen(const std::string& name) = 0;
  virtual uint32_t ServiceStart(const std::string& name, const std::string& argument) = 0;
  virtual uint32_t ServiceStop(const std::string& name) = 0;
  virtual uint32_t ServiceDelete(const std::string& name) = 0;
  // The service's current state (1 stopped ... 4 running; 2 start, 3 stop pending),
  // 0 when it cannot be read.
  virtual uint32_t ServiceState(const std::string& name) = 0;

  // --- Shell, ODBC, programs -----------------------------------------------------
  // Creates or replaces a shortcut; empty on success, else the failure's text.
  virtual std::string CreateShortcut(const ShortcutSpec& spec) = 0;
  // The ODBC installer's configure-data-source call; attributes are NUL-separated
  // and end with two NULs.
  virtual bool ConfigureDataSource(int request, const std::string& driver, const std::string& attributes) = 0;
  // Runs the system's regsvr32 of the given bitness hidden in the file's folder
  // with parameters, and waits for it (giving up when stop answers true).
  virtual void RunRegistrar(const std::string& path, bool x64, const std::string& parameters,
                            const std::function<bool()>& stop) = 0;
  // Starts a program with a command line, without waiting.
  virtual uint32_t StartProgram(const std::string& path, const std::string& commandLine) = 0;
  virtual std::string SystemFolder(bool x64) = 0;  // with a trailing backslash
  // Tells every top-level window that the environment changed.
  virtual void BroadcastEnvironmentChange() = 0;
  virtual std::string NewGuid() = 0;  // registry form
  // Places a file in the global assembly cache; empty on success, else the reason.
  virtual std::string InstallAssembly(const std::string& path, const std::string& productCode, bool force) = 0;
  // Takes the product's reference to an assembly (by its name) out of the global
  // assembly cache; false when that failed.
  virtual bool RemoveAssembly(const std::string& name, const std::string& productCode) = 0;
  // Waits a moment (between automatic retries), ending early when stop answers true.
  virtual void Pause(unsigned milliseconds, const std::function<bool()>& stop) = 0;
};

}  // namespace qm::native
