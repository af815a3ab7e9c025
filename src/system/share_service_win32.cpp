/*
 * Carries out share requests against the system. Disk shares go through the network-management
 * functions found by BoundNetApi; printer shares are changed through the printer's level-2
 * settings. A function that is not bound yields ERROR_PROC_NOT_FOUND, or Missing for a look-up. To
 * unshare a printer, SharedPrinter first finds it by its share name, and then the Printer wrapper
 * opens it. An empty server means the local computer throughout.
 */
#include "system/share_service_win32.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

#include "script/text.h"
#include "system/netapi_win32.h"
#include "win32/text.h"

namespace qm {

namespace {

// The share type's low byte; the high bits are flags (special, temporary).
constexpr DWORD kShareTypeMask = 0xFF;

std::wstring WideServer(const std::string& server) { return win32::Widen(server); }
// The pointer points into the caller's string, so that string must outlive the call. An empty
// server gives null, which the network-management functions take as the local computer.
LPWSTR ServerOrLocal(std::wstring& server) { return server.empty() ? nullptr : server.data(); }

// "\\server" for a server given with or without its backslashes.
std::string ServerUnc(const std::string& server) {
  // "srv" becomes "\\srv"; "\\srv" and an empty server stay as they are.
  return server.empty() || server.substr(0, 2) == "\\\\" ? server : "\\\\" + server;
}

// A printer of a server: "\\server\printer"; the local computer's by its name.
std::string PrinterOnServer(const std::string& server, const std::string& printer) {
  // Server "srv" and printer "Laser" give "\\srv\Laser".
  return server.empty() ? printer : ServerUnc(server) + "\\" + printer;
}

class Printer {
 public:
  explicit Printer(const std::string& name) {
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    // On failure the handle stays null, so operator bool reports it, and callers read GetLastError
    // straight away while it still holds the open error.
    if (!::OpenPrinterA(const_cast<char*>(name.c_str()), &handle_, &defaults)) handle_ = nullptr;
  }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  ~Printer() {
    if (handle_) ::ClosePrinter(handle_);
  }
  explicit operator bool() const { return handle_ != nullptr; }

  // Changes the printer's share name and shared attribute; a Win32 error code.
  uint32_t SetShare(const std::string& shareName, bool shared) {
    DWORD needed = 0;
    ::GetPrinterA(handle_, 2, nullptr, 0, &needed);
    // The first GetPrinterA call only asks for the size needed; a size of zero means that call
    // failed.
    if (needed == 0) return ::GetLastError();
    std::vector<BYTE> buffer(needed);
    if (!::GetPrinterA(handle_, 2, buffer.data(), needed, &needed)) return ::GetLastError();
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    // The copy gives pShareName writable text, and that text stays alive until SetPrinterA below
    // has used it.
    std::string name = shareName;
    info->pShareName = name.data();
    if (shared)
      info->Attributes |= PRINTER_ATTRIBUTE_SHARED;
    else
      info->Attributes &= ~static_cast<DWORD>(PRINTER_ATTRIBUTE_SHARED);
    // The security descriptor stays as it is: level 2 would otherwise write it too.
    info->pSecurityDescriptor = nullptr;
    // The other string pointers in info still point into buffer, so the printer's remaining
    // settings are written back unchanged.
    return ::SetPrinterA(handle_, 2, buffer.data(), 0) ? 0 : ::GetLastError();
  }

 private:
  HANDLE handle_ = nullptr;
};

// The name of the printer a server shares under shareName; empty when none does.
std::string SharedPrinter(const std::string& server, const std::string& shareName) {
  // Without a server the local printers are listed; with one, the printers of "\\server" are
  // listed by name.
  DWORD flags = server.empty() ? PRINTER_ENUM_LOCAL : PRINTER_ENUM_NAME;
  std::string serverName = ServerUnc(server);
  LPSTR name = serverName.empty() ? nullptr : serverName.data();
  DWORD needed = 0, count = 0;
  ::EnumPrintersA(flags, name, 2, nullptr, 0, &needed, &count);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!::EnumPrintersA(flags, name, 2, buffer.data(), needed, &needed, &count)) return {};
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    const PRINTER_INFO_2A& p = printers[i];
    // Only printers with the shared attribute count, share names are compared without regard to
    // case, and the first match wins.
    if ((p.Attributes & PRINTER_ATTRIBUTE_SHARED) && p.pShareName && EqualsNoCase(p.pShareName, shareName))
      return p.pPrinterName ? p.pPrinterName : "";
  }
  return {};
}

}  // namespace

uint32_t Win32ShareService::AddDiskShare(const std::string& server, const DiskShare& share) {
  // Null when the function could not be bound.
  auto add = BoundNetApi().shareAdd;
  if (!add) return ERROR_PROC_NOT_FOUND;
  std::wstring wideServer = WideServer(server);
  // These wide strings must outlive the add call, because info points into them.
  std::wstring name = win32::Widen(share.name), path = win32::Widen(share.path), remark = win32::Widen(share.remark);
  SHARE_INFO_2 info = {};
  info.shi2_netname = name.data();
  info.shi2_type = STYPE_DISKTREE;
  info.shi2_remark = remark.data();
  info.shi2_permissions = share.permissions;
  info.shi2_max_uses = static_cast<DWORD>(share.maxUses);
  info.shi2_path = path.data();
  info.shi2_passwd = nullptr;
  DWORD errorIndex = 0;
  return add(ServerOrLocal(wideServer), 2, reinterpret_cast<LPBYTE>(&info), &errorIndex);
}

uint32_t Win32ShareService::SharePrinter(const std::string& server, const std::string& printer,
                                         const std::string& shareName) {
  Printer p(PrinterOnServer(server, printer));
  // The error is the one OpenPrinterA left behind.
  if (!p) return ::GetLastError();
  return p.SetShare(shareName, true);
}

ShareService::ShareType Win32ShareService::FindShare(const std::string& server, const std::string& name) {
  auto get = BoundNetApi().shareGetInfo;
  if (!get) return ShareType::Missing;
  std::wstring wideServer = WideServer(server), wideName = win32::Widen(name);
  NetBuffer buffer;
  // Any failure, including a name the server does not share, is reported as Missing.
  if (get(ServerOrLocal(wideServer), wideName.data(), 2, buffer.Put()) != NERR_Success || !buffer.get())
    return ShareType::Missing;
  // The mask strips the flag bits, so a special disk share still counts as Disk.
  switch (reinterpret_cast<const SHARE_INFO_2*>(buffer.get())->shi2_type & kShareTypeMask) {
    case STYPE_DISKTREE:
      return ShareType::Disk;
    case STYPE_PRINTQ:
      return ShareType::Printer;
  }
  return ShareType::Other;
}

uint32_t Win32ShareService::DeleteShare(const std::string& server, const std::string& name) {
  auto del = BoundNetApi().shareDel;
  if (!del) return ERROR_PROC_NOT_FOUND;
  std::wstring wideServer = WideServer(server), wideName = win32::Widen(name);
  return del(ServerOrLocal(wideServer), wideName.data(), 0);
}

uint32_t Win32ShareService::UnsharePrinter(const std::string& server, const std::string& shareName) {
  std::string printer = SharedPrinter(server, shareName);
  // When no printer shares under this name, the result is ERROR_INVALID_PRINTER_NAME.
  if (printer.empty()) return ERROR_INVALID_PRINTER_NAME;
  Printer p(printer);
  if (!p) return ::GetLastError();
  // An empty share name together with the cleared attribute stops sharing the printer.
  return p.SetShare("", false);
}

}  // namespace qm
