#include "window_finder.h"

#include <algorithm>

#include "script.h"
#include "win32/handles.h"

namespace qm::uidriver {

namespace {

constexpr std::size_t kMaxPropertyText = 512;

// Atoms of strings live in 0xC000..0xFFFF; user-mode addresses never lie below
// 64 KB, so the two readings cannot be confused.
constexpr UINT_PTR kFirstStringAtom = 0xC000;
constexpr UINT_PTR kLastAtom = 0xFFFF;

std::string RemoteString(HWND window, UINT_PTR address) {
  const win32::UniqueHandle process(::OpenProcess(PROCESS_VM_READ, FALSE, ProcessOf(window)));
  if (!process) return {};
  std::string text;
  char chunk[64];
  while (text.size() < kMaxPropertyText) {
    SIZE_T got = 0;
    if (!::ReadProcessMemory(process.get(), reinterpret_cast<LPCVOID>(address + text.size()), chunk, sizeof chunk,
                             &got) ||
        got == 0) {
      // The string may end just before an unreadable page: read byte by byte.
      if (!::ReadProcessMemory(process.get(), reinterpret_cast<LPCVOID>(address + text.size()), chunk, 1, &got) ||
          got == 0)
        return {};
    }
    for (SIZE_T i = 0; i < got; ++i) {
      if (chunk[i] == '\0') return text;
      text += chunk[i];
    }
  }
  return {};  // no terminator within reach: not a string
}

struct DialogSearch {
  std::string name;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<DialogSearch*>(context);
  if (!::IsWindowVisible(window)) return TRUE;
  const std::string id = PropertyText(window, "Quillmere.Dialog");
  if (!id.empty() && (search->name.empty() || SameName(id, search->name))) search->found.push_back(window);
  return TRUE;
}

struct ControlSearch {
  std::string name;
  HWND found = nullptr;
  std::vector<std::string> names;
};

BOOL CALLBACK MatchControl(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<ControlSearch*>(context);
  const std::string name = PropertyText(window, "Quillmere.Name");
  if (name.empty()) return TRUE;
  if (search->name.empty()) {
    search->names.push_back(name);
    return TRUE;
  }
  if (!SameName(name, search->name)) return TRUE;
  search->found = window;
  return FALSE;
}

struct TopLevelSearch {
  const char* class_name;
  DWORD pid;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<TopLevelSearch*>(context);
  char name[64] = {};
  ::GetClassNameA(window, name, sizeof name);
  if (lstrcmpiA(name, search->class_name) == 0 && ::IsWindowVisible(window) &&
      (search->pid == 0 || ProcessOf(window) == search->pid))
    search->found.push_back(window);
  return TRUE;
}

}  // namespace

std::string PropertyText(HWND window, const char* property) {
  const auto value = reinterpret_cast<UINT_PTR>(::GetPropA(window, property));
  if (value == 0) return {};
  if (value >= kFirstStringAtom && value <= kLastAtom) {
    char text[256] = {};
    const UINT length = ::GlobalGetAtomNameA(static_cast<ATOM>(value), text, sizeof text);
    return std::string(text, length);
  }
  if (value <= kLastAtom) return {};
  return RemoteString(window, value);
}

std::vector<HWND> FindDialogs(const std::string& name) {
  DialogSearch search{name, {}};
  ::EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindControl(HWND dialog, const std::string& name) {
  if (name.empty()) return nullptr;
  ControlSearch search;
  search.name = name;
  ::EnumChildWindows(dialog, MatchControl, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<std::string> ControlNames(HWND dialog) {
  ControlSearch search;
  ::EnumChildWindows(dialog, MatchControl, reinterpret_cast<LPARAM>(&search));
  std::sort(search.names.begin(), search.names.end());
  return search.names;
}

std::string WindowClass(HWND window) {
  static const char* const kSystemClasses[] = {"Button",         "Edit",          "ComboBox",
                                               "ListBox",        "Static",        "SysTreeView32",
                                               "SysListView32",  "msctls_progress32", "msctls_trackbar32"};
  char name[128] = {};
  ::GetClassNameA(window, name, sizeof name);
  for (const char* system : kSystemClasses)
    if (lstrcmpiA(name, system) == 0) return system;
  char real[128] = {};
  ::RealGetWindowClassA(window, real, sizeof real);
  for (const char* system : kSystemClasses)
    if (lstrcmpiA(real, system) == 0) return system;
  return name;
}

std::vector<HWND> FindTopLevel(const char* class_name, DWORD pid) {
  TopLevelSearch search{class_name, pid, {}};
  ::EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

DWORD ProcessOf(HWND window) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  return pid;
}

bool AcceptsInput(HWND window) {
  for (HWND w = window; w; w = (::GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ? ::GetParent(w) : nullptr)
    if (!::IsWindowEnabled(w)) return false;
  return true;
}

}  // namespace qm::uidriver
