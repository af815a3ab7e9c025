/*
 * Creates a file that only the current user may open: the token's user SID goes into protected
 * descriptor text, which is converted and passed to CreateFileA with CREATE_NEW, and then the data
 * is written.
 */
#include "win32/private_file.h"

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "win32/files.h"
#include "win32/handles.h"

namespace qm::win32 {

std::string CurrentUserSid() {
  HANDLE raw = nullptr;
  // A thread that impersonates has its own token, which is used first; otherwise the process token
  // is used.
  if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &raw) &&
      !::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw))
    return {};
  UniqueHandle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> data(size);
  if (!::GetTokenInformation(token.get(), TokenUser, data.data(), size, &size)) return {};
  char* text = nullptr;
  if (!::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(data.data())->User.Sid, &text)) return {};
  std::string sid = text;
  ::LocalFree(text);
  return sid;
}

std::string PrivateFileRights(const std::string& sid) { return "D:P(A;;FA;;;" + sid + ")"; }

bool CreatePrivateFile(const std::string& path, const std::string& data) {
  std::string sid = CurrentUserSid();
  if (sid.empty()) return false;
  std::string sddl = PrivateFileRights(sid);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  ::DeleteFileA(path.c_str());
  UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY, nullptr));
  ::LocalFree(descriptor);
  if (!file) return false;
  bool ok = WriteAll(file.get(), data);
  // The handle is closed before a failed file is deleted.
  file.reset();
  if (!ok) ::DeleteFileA(path.c_str());
  return ok;
}

}  // namespace qm::win32
