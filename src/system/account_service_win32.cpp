/*
 * Carries out the account service on Windows. Each add or delete of a user, local group or member
 * widens its texts to UTF-16, binds the network-management function through RequireNetFunction and
 * returns that function's status unchanged. The name look-ups go the other way through
 * LookupAccountSidW and LookupAccountNameW, and each calls the function twice: first with no
 * buffers to learn the sizes, then with buffers of those sizes.
 */
#include "system/account_service_win32.h"

#include <vector>

#include "script/secret_text.h"
#include "system/netapi_win32.h"
#include "win32/text.h"

namespace qm {

namespace {

// A server name for the network-management functions: null for the local computer.
class ServerName {
 public:
  explicit ServerName(const std::string& server) : wide_(win32::Widen(server)) {}
  // The pointer lives only as long as this object, so callers write ServerName(server).get()
  // inside the call's own expression, where the temporary outlives the call.
  LPCWSTR get() const { return wide_.empty() ? nullptr : wide_.c_str(); }

 private:
  std::wstring wide_;
};

// The info structures take non-const pointers. This hands out the string's own buffer, which stays
// valid only while the string is neither resized nor destroyed.
LPWSTR Mutable(std::wstring& text) { return text.data(); }

}  // namespace

uint32_t Win32AccountService::AddUser(const std::string& server, const NewUser& user) {
  auto add = RequireNetFunction(BoundNetApi().userAdd, "NetUserAdd");
  std::wstring name = win32::Widen(user.name), fullName = win32::Widen(user.fullName);
  std::wstring comment = win32::Widen(user.comment);
  // The password gets a wide copy of its own so that this copy can be wiped as soon as the call
  // returns; the NewUser wipes its narrow one when destroyed.
  std::wstring password = win32::Widen(user.password);
  USER_INFO_2 info = {};
  info.usri2_name = Mutable(name);
  info.usri2_password = Mutable(password);
  info.usri2_priv = user.privilege;
  info.usri2_comment = Mutable(comment);
  info.usri2_flags = user.flags;
  info.usri2_full_name = Mutable(fullName);
  // TIMEQ_FOREVER gives the new account no expiry date.
  info.usri2_acct_expires = TIMEQ_FOREVER;
  DWORD errorIndex = 0;
  // Level 2 tells NetUserAdd the buffer is a USER_INFO_2; errorIndex receives the rejected field's
  // index but is not read.
  uint32_t result = add(ServerName(server).get(), 2, reinterpret_cast<LPBYTE>(&info), &errorIndex);
  WipeSecret(password);
  return result;
}

uint32_t Win32AccountService::DeleteUser(const std::string& server, const std::string& name) {
  auto del = RequireNetFunction(BoundNetApi().userDel, "NetUserDel");
  return del(ServerName(server).get(), win32::Widen(name).c_str());
}

uint32_t Win32AccountService::AddGroup(const std::string& server, const std::string& name,
                                       const std::string& comment) {
  auto add = RequireNetFunction(BoundNetApi().localGroupAdd, "NetLocalGroupAdd");
  std::wstring wideName = win32::Widen(name), wideComment = win32::Widen(comment);
  // The aggregate fills the name first, then the comment; level 1 below matches this
  // LOCALGROUP_INFO_1.
  LOCALGROUP_INFO_1 info = {Mutable(wideName), Mutable(wideComment)};
  DWORD errorIndex = 0;
  return add(ServerName(server).get(), 1, reinterpret_cast<LPBYTE>(&info), &errorIndex);
}

uint32_t Win32AccountService::DeleteGroup(const std::string& server, const std::string& name) {
  auto del = RequireNetFunction(BoundNetApi().localGroupDel, "NetLocalGroupDel");
  return del(ServerName(server).get(), win32::Widen(name).c_str());
}

uint32_t Win32AccountService::AddGroupMember(const std::string& server, const std::string& group,
                                             const SidBytes& member) {
  auto add = RequireNetFunction(BoundNetApi().localGroupAddMembers, "NetLocalGroupAddMembers");
  // The member is copied because the members structure holds a non-const pointer and member is
  // const.
  SidBytes sid = member;
  LOCALGROUP_MEMBERS_INFO_0 info = {sid.data()};
  // Level 0 and a count of 1: one LOCALGROUP_MEMBERS_INFO_0 entry.
  return add(ServerName(server).get(), win32::Widen(group).c_str(), 0, reinterpret_cast<LPBYTE>(&info), 1);
}

std::optional<std::string> Win32AccountService::LocalAccountName(std::string_view text) {
  std::optional<SidBytes> sid = ParseSid(text);
  if (!sid) return std::nullopt;
  DWORD nameSize = 0, domainSize = 0;
  SID_NAME_USE use;
  // The first call only asks for the sizes.
  if (::LookupAccountSidW(nullptr, sid->data(), nullptr, &nameSize, nullptr, &domainSize, &use) ||
      ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return std::nullopt;
  std::wstring name(nameSize, L'\0'), domain(domainSize, L'\0');
  if (!::LookupAccountSidW(nullptr, sid->data(), name.data(), &nameSize, domain.data(), &domainSize, &use))
    return std::nullopt;
  // The first call's size counts the terminating null; after success nameSize holds the length
  // without it, so this drops the null.
  name.resize(nameSize);
  return win32::Narrow(name);
}

std::optional<SidBytes> LookUpAccountSid(const std::string& server, const std::string& name) {
  std::wstring wideServer = win32::Widen(server), wideName = win32::Widen(name);
  LPCWSTR system = wideServer.empty() ? nullptr : wideServer.c_str();
  DWORD sidSize = 0, domainSize = 0;
  SID_NAME_USE use;
  // The size query must fail with ERROR_INSUFFICIENT_BUFFER; success or any other error means the
  // name cannot be resolved, and the result is nothing.
  if (::LookupAccountNameW(system, wideName.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use) ||
      ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return std::nullopt;
  SidBytes sid(sidSize);
  std::wstring domain(domainSize, L'\0');
  if (!::LookupAccountNameW(system, wideName.c_str(), sid.data(), &sidSize, domain.data(), &domainSize, &use))
    return std::nullopt;
  // GetLengthSid reads the identifier's own length from its sub-authority count, so any unused
  // tail of the buffer is trimmed.
  sid.resize(::GetLengthSid(sid.data()));
  return sid;
}

std::optional<SidBytes> Win32AccountService::AccountSid(const std::string& server, const std::string& name) {
  return LookUpAccountSid(server, name);
}

}  // namespace qm
