/*
 * Creates and reads .lnk files through the shell link COM object: an IShellLinkA instance holds
 * target, arguments and icon, and its IPersistFile interface saves or loads the file. Each call
 * keeps a ComScope for its duration, declared before the ComPtr objects, so the interfaces are
 * released before it ends.
 */
#include "win32/shell_link.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "win32/handles.h"
#include "win32/text.h"

namespace qm::win32 {

namespace {

// Joins the step with the system's message, e.g. "Unable to create shortcut (save): " followed by
// the error text.
std::string Failure(HRESULT hr, const char* step) {
  return std::string("Unable to create shortcut (") + step + "): " + ErrorText(static_cast<unsigned long>(hr));
}

}  // namespace

std::string SaveShellLink(const ShellLink& link) {
  ComScope com;
  ComPtr<IShellLinkA> shell;
  HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, shell.PutVoid());
  if (FAILED(hr)) return Failure(hr, "shell link object");
  // The setters' results are not checked; only creation, the interface query and the save are
  // reported.
  shell->SetPath(link.target.c_str());
  shell->SetWorkingDirectory(link.workingFolder.c_str());
  shell->SetArguments(link.arguments.c_str());
  shell->SetDescription(link.description.c_str());
  shell->SetShowCmd(link.showCommand);
  // The icon is set only when a file is given, so otherwise the shell's default applies.
  if (!link.iconFile.empty()) shell->SetIconLocation(link.iconFile.c_str(), link.iconIndex);
  ComPtr<IPersistFile> file;
  hr = shell->QueryInterface(IID_IPersistFile, file.PutVoid());
  if (FAILED(hr)) return Failure(hr, "persist file");
  // IPersistFile takes a wide path, hence Widen; TRUE makes the saved file the object's current
  // file.
  hr = file->Save(Widen(link.path).c_str(), TRUE);
  if (FAILED(hr)) return Failure(hr, "save");
  return {};
}

std::string ShellLinkTarget(const std::string& path) {
  ComScope com;
  ComPtr<IShellLinkA> shell;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, shell.PutVoid())))
    return {};
  ComPtr<IPersistFile> file;
  if (FAILED(shell->QueryInterface(IID_IPersistFile, file.PutVoid())) ||
      FAILED(file->Load(Widen(path).c_str(), STGM_READ)))
    return {};
  // The buffer is zeroed, so a link without a target yields "".
  char target[MAX_PATH * 2] = {};
  if (FAILED(shell->GetPath(target, sizeof target, nullptr, 0))) return {};
  return target;
}

}  // namespace qm::win32
