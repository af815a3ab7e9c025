// Network shares ("Create Share", "Delete Share"): a folder shared as a disk share,
// or an installed printer shared under a name. What the share looks like is decided
// here; the system's share calls come in through a ShareService.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "script/command_table.h"

namespace qm {

// A path that holds neither a backslash nor a colon names a printer.
bool NamesPrinter(std::string_view path);
// The printer's name: the text up to the first comma.
std::string PrinterName(std::string_view path);

// The folder of a disk share as the server is given it: upper-cased; a drive given
// as "X:" becomes its root "X:\"; a longer path loses a trailing backslash, except
// a drive's root, which keeps it.
std::string ShareFolder(std::string_view path);

// A disk share (SHARE_INFO_2, type disk tree).
struct DiskShare {
  std::string name;
  std::string path;
  std::string remark;
  uint32_t permissions = 255;  // every access bit
  int32_t maxUses = -1;        // unlimited
  bool operator==(const DiskShare&) const = default;
};

class ShareService {
 public:
  virtual ~ShareService() = default;
  // Results are Win32 error codes (0 on success); the commands do not look at them.
  virtual uint32_t AddDiskShare(const std::string& server, const DiskShare& share) = 0;
  // Gives a printer a share name and its shared attribute.
  virtual uint32_t SharePrinter(const std::string& server, const std::string& printer, const std::string& shareName) = 0;

  enum class ShareType { Missing, Disk, Printer, Other };
  virtual ShareType FindShare(const std::string& server, const std::string& name) = 0;
  virtual uint32_t DeleteShare(const std::string& server, const std::string& name) = 0;
  // Clears the shared attribute and share name of the printer shared under name.
  virtual uint32_t UnsharePrinter(const std::string& server, const std::string& shareName) = 0;
};

void RegisterShareCommands(CommandTable& table, ShareService& service);

}  // namespace qm
