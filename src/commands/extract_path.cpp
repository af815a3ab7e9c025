#include "commands/extract_path.h"

#include "script/text.h"

namespace qm {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The extension is what follows the last dot of the file name.
std::string ExtensionOf(std::string_view path) {
  std::string name = ExtractFileName(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string WithBackslash(std::string text) { return text.empty() ? text : WithTrailingBackslash(text); }

// The folder that holds the folder part: the folder part without its closing
// separator, cut at its own last separator. A root is its own parent.
std::string ParentFolderOf(std::string_view path) {
  std::string folder = ExtractFileDir(path);
  if (folder.empty()) return folder;
  std::string trimmed = folder;
  while (!trimmed.empty() && IsSeparator(trimmed.back())) trimmed.pop_back();
  if (trimmed.size() <= PathDrive(folder).size()) return WithBackslash(folder);
  return WithBackslash(ExtractFileDir(trimmed));
}

}  // namespace

std::string PathDrive(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // "\\server\share": up to the separator after the share name.
    size_t server = path.find_first_of("\\/", 2);
    if (server == std::string_view::npos) return std::string(path);
    size_t share = path.find_first_of("\\/", server + 1);
    return std::string(path.substr(0, share));
  }
  return {};
}

std::string ExtractPathPart(std::string_view path, long long code) {
  switch (code) {
    case 0: return ExtractFileName(path);
    case 1: return ExtractFileBaseName(path);
    case 2: return ExtensionOf(path);
    case 3: return WithBackslash(ExtractFileDir(path));
    case 4: return ParentFolderOf(path);
    case 5: return WithBackslash(PathDrive(path));
    case 6: return FoldBackslashes(path);
    default: return std::string(path);
  }
}

}  // namespace qm
