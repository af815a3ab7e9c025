// File and folder helpers over the ANSI Win32 calls.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qm::win32 {

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Whether path exists as anything (file, folder, link).
bool PathExists(const std::string& path);

// Reads a whole file; empty optional when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Reads at most maxBytes from offset on (fewer at the end of the file); empty
// optional when the file cannot be opened or read.
std::optional<std::string> ReadFilePart(const std::string& path, unsigned long long offset, size_t maxBytes);
// Writes a file whole: the data goes to a temporary name beside it first and then
// replaces the target, so a failure never leaves a half-written file behind.
bool WriteWholeFile(const std::string& path, const std::string& data);
// Creates a new file that must not exist yet and writes data to it; false when the
// name is taken or writing fails (the partial file is then removed).
bool CreateNewFile(const std::string& path, const std::string& data);

// Creates a folder and its missing parents; appends the folders it created,
// outermost first. True when the folder exists afterwards.
bool ForceDirectories(const std::string& path, std::vector<std::string>* created = nullptr);

// Deletes everything below folder, then the folder itself, in the given number of
// passes (a later pass removes what an earlier one could not). A link or junction
// met on the way is removed as an entry; what it points to is never entered.
void DeleteTree(const std::string& folder, int passes = 3);

// Writes all of data at the file handle's position; false on any failure.
bool WriteAll(void* file, const std::string& data);

// Size of a file in bytes, or -1.
long long FileSize(const std::string& path);

}  // namespace qm::win32
