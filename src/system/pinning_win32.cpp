/*
 * Implements ShellPlatform on Windows and runs the shell update on the GUI thread. Stamps go
 * through the ui shortcut writers wrapped in KeepingRunAs, which restores a run-as flag the
 * rewrite would lose. Verbs come from Shell.Application folder items, with every call into them
 * under the exception guard. Verb names are read from shell32's string resources, per language
 * folder on 6.0 and later. RunShellUpdate creates a fresh platform inside a COM scope for each
 * update, so the cached verb names last for one update.
 */
#include "system/pinning_win32.h"

#include <windows.h>
#include <objbase.h>
#include <shldisp.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "script/text.h"
#include "script/variables.h"
#include "system/system_probe_win32.h"
#include "system/system_info.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/shortcut_pin_option.h"
#include "ui/progress/progress_report.h"
#include "win32/handles.h"
#include "win32/com_values.h"
#include "win32/files.h"
#include "win32/seh_guard.h"
#include "win32/text.h"
#include "win32/thread_messages.h"

namespace qm {

namespace {

using win32::Bstr;
using win32::ComPtr;
using win32::Variant;

// System.AppUserModel property identifiers.
constexpr uint32_t kAppUserModelId = 5;
constexpr uint32_t kExcludeFromShowInNewInstall = 8;
constexpr uint32_t kPreventPinning = 9;

// The shell's strings of the four verbs.
constexpr UINT kPinToTaskbar = 5386;
constexpr UINT kUnpinFromTaskbar = 5387;
constexpr UINT kPinToStartMenu = 5381;
constexpr UINT kUnpinFromStartMenu = 5382;

constexpr int kAppData = 26;  // CSIDL_APPDATA

// The shell's verb objects run inside the shell's own code, which on some systems
// faults on items it does not expect: every call into them runs under the
// exception guard, and a faulting call counts as a failed one (what it held is
// left, not released).
template <typename Call>
bool Guarded(Call& call) {
  // The call goes in by address as the untyped context and is cast back inside, so the lambda
  // needs no captures; completed is false when the call faulted.
  return win32::CallGuarded([](void* context) { (*static_cast<Call*>(context))(); }, &call).completed;
}

class FolderItemVerbList : public ShellVerbs {
 public:
  // Takes over one reference to the verbs, which the destructor releases, so the pointer must not
  // be null.
  explicit FolderItemVerbList(FolderItemVerbs* verbs) : verbs_(verbs) {}
  ~FolderItemVerbList() override { verbs_->Release(); }
  FolderItemVerbList(const FolderItemVerbList&) = delete;
  FolderItemVerbList& operator=(const FolderItemVerbList&) = delete;

  size_t Count() override {
    long count = 0;
    auto call = [&] {
      if (FAILED(verbs_->get_Count(&count))) count = 0;
    };
    // A failed or negative count is treated as no verbs.
    return Guarded(call) && count > 0 ? static_cast<size_t>(count) : 0;
  }
  std::string Name(size_t index) override {
    BSTR name = nullptr;
    auto call = [&] {
      FolderItemVerb* verb = Item(index);
      if (!verb) return;
      if (FAILED(verb->get_Name(&name))) name = nullptr;
      verb->Release();
    };
    if (!Guarded(call) || !name) return {};
    // The BSTR's own length is used rather than a search for NUL, and the BSTR is freed once
    // converted.
    std::string text = win32::Narrow(std::wstring_view(name, ::SysStringLen(name)));
    ::SysFreeString(name);
    return text;
  }
  bool Invoke(size_t index) override {
    bool done = false;
    auto call = [&] {
      FolderItemVerb* verb = Item(index);
      if (!verb) return;
      // Invoke reports DoIt's result; a fault inside DoIt reports false.
      done = SUCCEEDED(verb->DoIt());
      verb->Release();
    };
    return Guarded(call) && done;
  }

 private:
  FolderItemVerb* Item(size_t index) {
    // The verb is addressed by a VT_I4 index variant; the returned verb carries a reference that
    // each caller releases.
    VARIANT position;
    ::VariantInit(&position);
    position.vt = VT_I4;
    position.lVal = static_cast<LONG>(index);
    FolderItemVerb* verb = nullptr;
    return SUCCEEDED(verbs_->Item(position, &verb)) ? verb : nullptr;
  }

  FolderItemVerbs* verbs_;
};

void AddStrings(const std::string& library, PinVerbNames& names) {
  // Loaded as a data file, the library only supplies resources, and none of its code runs.
  HMODULE module = ::LoadLibraryExA(library.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return;
  auto add = [&](UINT id, std::vector<std::string>& list) {
    char text[512] = {};
    // LoadStringA returns the length copied, or 0 when the string is absent, so a missing resource
    // adds nothing. With several language folders, each list gathers one name per language.
    if (::LoadStringA(module, id, text, sizeof text) > 0) list.emplace_back(text);
  };
  add(kPinToTaskbar, names.pinToTaskbar);
  add(kUnpinFromTaskbar, names.unpinFromTaskbar);
  add(kPinToStartMenu, names.pinToStartMenu);
  add(kUnpinFromStartMenu, names.unpinFromStartMenu);
  ::FreeLibrary(module);
}

std::optional<uint32_t> SavedLinkFlags(const std::string& shortcut) {
  std::optional<std::string> bytes = win32::ReadWholeFile(shortcut);
  return bytes ? LinkFileFlags(*bytes) : std::nullopt;
}

// Sets the run-as flag in the saved file when the shell did not store it.
bool EnsureRunAsInFile(const std::string& shortcut) {
  std::optional<std::string> bytes = win32::ReadWholeFile(shortcut);
  if (!bytes) return false;
  std::optional<uint32_t> flags = LinkFileFlags(*bytes);
  if (!flags) return false;
  // Already set: true without rewriting the file.
  if (*flags & kLinkRunAsUser) return true;
  return SetLinkFileFlag(*bytes, kLinkRunAsUser) && win32::WriteWholeFile(shortcut, *bytes);
}

// A property write saves the shortcut again from what the shell link object
// holds; where the shell does not keep the run-as flag, the save would drop the
// flag set in the file before, so it is set again.
template <typename Write>
bool KeepingRunAs(const std::string& shortcut, Write write) {
  // The flags are read before the write, since the write itself may clear them; the result
  // returned is the write's alone.
  std::optional<uint32_t> before = SavedLinkFlags(shortcut);
  bool written = write();
  if (before && (*before & kLinkRunAsUser)) EnsureRunAsInFile(shortcut);
  return written;
}

}  // namespace

PinVerbNames LoadPinVerbNames(const std::string& systemFolder, WindowsVersion version) {
  PinVerbNames names;
  std::string system = WithTrailingBackslash(systemFolder);
  if (!version.AtLeast(6, 0)) {
    AddStrings(system + "shell32.dll", names);
    return names;
  }
  WIN32_FIND_DATAA found;
  win32::FindHandle find(::FindFirstFileA((system + "*").c_str(), &found));
  if (!find) return names;
  do {
    // Files and dot entries such as "." and ".." are skipped; each remaining subfolder is checked
    // for shell32.dll.mui.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.cFileName[0] == '.') continue;
    std::string mui = system + found.cFileName + "\\shell32.dll.mui";
    if (win32::FileExists(mui)) AddStrings(mui, names);
  } while (::FindNextFileA(find.get(), &found));
  return names;
}

WindowsVersion Win32ShellPlatform::Version() {
  // Only the major and minor numbers are kept from the probe's version.
  OsVersion version = Win32Probe().Version();
  return {version.major, version.minor};
}

bool Win32ShellPlatform::FileExists(const std::string& path) { return win32::FileExists(path); }

bool Win32ShellPlatform::SetStartPinOption(const std::string& shortcut, uint32_t option) {
  return KeepingRunAs(shortcut, [&] { return ui::WriteStartPinOption(shortcut, option); });
}

bool Win32ShellPlatform::SetPreventPinning(const std::string& shortcut) {
  return KeepingRunAs(shortcut, [&] { return ui::WriteShortcutFlag(shortcut, kPreventPinning, true); });
}

bool Win32ShellPlatform::SetExcludeFromShowInNewInstall(const std::string& shortcut) {
  return KeepingRunAs(shortcut, [&] { return ui::WriteShortcutFlag(shortcut, kExcludeFromShowInNewInstall, true); });
}

bool Win32ShellPlatform::SetAppUserModelId(const std::string& shortcut, const std::string& id) {
  return KeepingRunAs(shortcut, [&] { return ui::WriteShortcutText(shortcut, kAppUserModelId, id); });
}

bool Win32ShellPlatform::SetRunAsAdministrator(const std::string& shortcut) {
  {
    ComPtr<IShellLinkA> link;
    ComPtr<IPersistFile> file;
    ComPtr<IShellLinkDataList> data;
    DWORD flags = 0;
    std::wstring wide = win32::Widen(shortcut);
    // Each step runs only when the previous one succeeded; Save with a null name writes back to
    // the file that was loaded.
    bool saved = SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                              link.PutVoid())) &&
                 SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.PutVoid())) &&
                 SUCCEEDED(file->Load(wide.c_str(), STGM_READWRITE)) &&
                 SUCCEEDED(link->QueryInterface(IID_IShellLinkDataList, data.PutVoid())) &&
                 SUCCEEDED(data->GetFlags(&flags)) && SUCCEEDED(data->SetFlags(flags | kLinkRunAsUser)) &&
                 SUCCEEDED(file->Save(nullptr, TRUE));
    if (!saved) return false;
  }
  // A shell that accepts the flag without storing it: the saved file gets it.
  return EnsureRunAsInFile(shortcut);
}

std::unique_ptr<ShellVerbs> Win32ShellPlatform::Verbs(const std::string& path) {
  ComPtr<IShellDispatch> shell;
  if (FAILED(::CoCreateInstance(CLSID_Shell, nullptr, CLSCTX_INPROC_SERVER, IID_IShellDispatch, shell.PutVoid())))
    return nullptr;
  Variant folderName;
  folderName.get().vt = VT_BSTR;
  // The path splits into its folder, without a trailing backslash, and its file name, which
  // ParseName looks up in that folder.
  folderName.get().bstrVal = Bstr(WithoutTrailingBackslash(ExtractFileDir(path))).Release();
  Bstr itemName(ExtractFileName(path));
  FolderItemVerbs* verbs = nullptr;
  auto call = [&] {
    Folder* folder = nullptr;
    if (FAILED(shell->NameSpace(folderName.get(), &folder)) || !folder) return;
    FolderItem* item = nullptr;
    if (SUCCEEDED(folder->ParseName(itemName.get(), &item)) && item) {
      // The verbs pointer comes back holding a reference that FolderItemVerbList takes over;
      // folder and item are released here.
      if (FAILED(item->Verbs(&verbs))) verbs = nullptr;
      item->Release();
    }
    folder->Release();
  };
  if (!Guarded(call) || !verbs) return nullptr;
  return std::make_unique<FolderItemVerbList>(verbs);
}

const PinVerbNames& Win32ShellPlatform::VerbNames() {
  // Loaded on first use and kept for this object's life.
  if (!namesLoaded_) {
    names_ = LoadPinVerbNames(Win32Probe().SystemFolder(), Version());
    namesLoaded_ = true;
  }
  return names_;
}

void Win32ShellPlatform::ReportVerb(const std::string& name, size_t position, size_t count) {
  ui::ReportProgress(Variables(), ::GetTickCount(), name, 0, static_cast<int64_t>(count),
                     static_cast<int64_t>(position));
  // Window messages run between verbs, so the window keeps responding during the walk.
  win32::RunThreadMessages();
}

bool Win32ShellPlatform::RenamePinnedItem(PinnedFolder folder, const std::string& from, const std::string& to) {
  std::string appData = Win32Probe().SpecialFolder(kAppData);
  if (appData.empty()) return false;
  std::string pinned = WithTrailingBackslash(appData) + "Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\" +
                       (folder == PinnedFolder::Taskbar ? "TaskBar\\" : "StartMenu\\");
  std::string target = pinned + to;
  // An existing item with the new name is left alone, and the rename reports false.
  if (win32::PathExists(target)) return false;
  return ::MoveFileA((pinned + from).c_str(), target.c_str()) != FALSE;
}

void RunShellUpdate(ShellUpdateMode mode, const std::vector<std::string>& previousPins) {
  auto update = [&] {
    win32::ComScope com;
    Win32ShellPlatform shell;
    // COM is initialized for the thread that runs the update and ends when the lambda returns.
    ShellUpdate(mode, ShellIntegration().Snapshot(), ui::PinOptions().Paths(), previousPins, shell);
  };
  // Without the main window (none yet, or none any more) the caller's thread is
  // the only one there is to run it.
  if (!ui::CallOnGuiThread(update)) update();
}

}  // namespace qm
