// The variable commands over Win32: environment, temporary files, path forms, and
// the file-system bracket of the bitness mode around the commands that touch files.
#include <windows.h>

#include "commands/bracketed_commands_win32.h"
#include "commands/variable_commands.h"
#include "win32/handles.h"
#include "win32/text.h"

namespace qm {

namespace {

constexpr DWORD kEnvironmentBuffer = 266240;  // bytes; larger results are sized to fit

class Win32VariablePlatform : public VariablePlatform {
 public:
  std::string ExpandEnvironment(const std::string& text) override {
    std::string buffer(kEnvironmentBuffer, '\0');
    for (;;) {
      DWORD n = ::ExpandEnvironmentStringsA(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) return text;
      if (n <= buffer.size()) {
        buffer.resize(n - 1);  // n counts the closing NUL
        return buffer;
      }
      buffer.assign(n, '\0');
    }
  }

  std::vector<std::string> EnvironmentEntries() override {
    std::vector<std::string> entries;
    char* block = ::GetEnvironmentStringsA();
    if (!block) return entries;
    for (const char* p = block; *p; p += entries.back().size() + 1) entries.emplace_back(p);
    ::FreeEnvironmentStringsA(block);
    return entries;
  }

  std::optional<std::string> CreateTempFile(const std::string& folder, const std::string& prefix,
                                            std::string& error) override {
    char path[MAX_PATH + 1] = {};
    if (::GetTempFileNameA(folder.c_str(), prefix.c_str(), 0, path) == 0) {
      error = win32::ErrorText(::GetLastError());
      return std::nullopt;
    }
    return std::string(path);
  }

  std::string FullPath(const std::string& path) override {
    DWORD n = ::GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return {};
    std::string buffer(n, '\0');
    n = ::GetFullPathNameA(path.c_str(), n, buffer.data(), nullptr);
    if (n == 0 || n >= buffer.size()) return {};
    buffer.resize(n);
    return buffer;
  }

  bool Exists(const std::string& path) override {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::string ShortPath(const std::string& path) override {
    char buffer[MAX_PATH] = {};
    DWORD n = ::GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    return n == 0 || n >= MAX_PATH ? std::string() : std::string(buffer, n);
  }

  std::string StoredName(const std::string& path) override {
    // A component with wildcards would name other files than itself.
    if (path.find_first_of("*?") != std::string::npos) return {};
    WIN32_FIND_DATAA data;
    win32::FindHandle find(::FindFirstFileA(path.c_str(), &data));
    return find ? std::string(data.cFileName) : std::string();
  }
};

}  // namespace

VariablePlatform& SystemVariablePlatform() {
  static Win32VariablePlatform platform;
  return platform;
}

void RegisterVariableCommands(CommandTable& table) {
  RegisterVariableCommands(table, SystemVariablePlatform());
  BracketCommands(table, {"Get Environment", "Get Temporary File", "Convert Path"});
}

}  // namespace qm
