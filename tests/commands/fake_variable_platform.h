// A file system and environment in memory, for the variable commands' tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "commands/variable_platform.h"
#include "script/text.h"

namespace qm::testing {

// Every piece of state is a public field that tests set directly. Names and paths are looked up by
// their upper-cased form, so environment keys must be stored upper case, while files keep the
// stored spelling as the value.
class FakeVariablePlatform : public VariablePlatform {
 public:
  std::map<std::string, std::string> environment;  // name (upper case) -> value
  // Returned as is by EnvironmentEntries and never synced with the environment map, so a test
  // fills both when it needs both.
  std::vector<std::string> entries;                // the environment block
  // Paths that exist, keyed by their upper-cased form, with their stored spelling.
  std::map<std::string, std::string> files;
  // Keyed by the stored spelling taken from files, not by the upper-cased key.
  std::map<std::string, std::string> shortNames;   // stored path -> short form
  std::string currentFolder = "C:\\cwd\\";
  // Pre-incremented, so the first temp file gets number 1.
  int tempCounter = 0;
  bool tempFails = false;

  void AddPath(const std::string& stored) { files[ToUpper(stored)] = stored; }

  // Replaces each %NAME% with its value. An unknown name is copied as is. A lone or unclosed %
  // stays in the text, because the rest is appended after the loop.
  std::string ExpandEnvironment(const std::string& text) override {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t open = text.find('%', pos);
      size_t close = open == std::string::npos ? open : text.find('%', open + 1);
      if (close == std::string::npos) break;
      auto it = environment.find(ToUpper(text.substr(open + 1, close - open - 1)));
      out += text.substr(pos, open - pos);
      if (it == environment.end()) {
        // The closing % of an unknown name is left as the next search start, so it can open a new
        // reference. For example, "%NOPE%A%" with A set gives "%NOPE" followed by A's value.
        out += text.substr(open, close - open);
        pos = close;
        continue;
      }
      out += it->second;
      pos = close + 1;
    }
    return out + text.substr(pos);
  }
  std::vector<std::string> EnvironmentEntries() override { return entries; }
  std::optional<std::string> CreateTempFile(const std::string& folder, const std::string& prefix,
                                            std::string& error) override {
    if (tempFails) {
      error = "The directory name is invalid.";
      return std::nullopt;
    }
    // Nothing is inserted between the parts, so folder must end in a backslash. For example,
    // "C:\\t\\" with prefix "qm" gives "C:\\t\\qm1.tmp".
    std::string path = folder + prefix + std::to_string(++tempCounter) + ".tmp";
    // Registered so that Exists and ShortPath see the new file.
    AddPath(path);
    return path;
  }
  std::string FullPath(const std::string& path) override {
    // Paths starting with two backslashes are returned untouched, with no dot resolution.
    if (path.rfind("\\\\", 0) == 0) return path;
    // Any second character ':' counts as absolute. Everything else is joined to currentFolder,
    // which ends in a backslash.
    std::string full = path.size() >= 2 && path[1] == ':' ? path : currentFolder + path;
    // Resolve "." and ".." the way the system does.
    std::vector<std::string> parts;
    size_t pos = 0;
    // The <= bound lets a final empty part be visited, so "C:\\cwd\\" keeps its trailing
    // backslash. Empty parts from doubled backslashes in the middle are dropped.
    while (pos <= full.size()) {
      size_t next = full.find('\\', pos);
      if (next == std::string::npos) next = full.size();
      std::string part = full.substr(pos, next - pos);
      if (part == "..") {
        // The first part is never popped, so "C:\\.." resolves to "C:".
        if (parts.size() > 1) parts.pop_back();
      } else if (part != "." && !(part.empty() && next < full.size() && !parts.empty())) {
        parts.push_back(part);
      }
      pos = next + 1;
    }
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
    return out;
  }
  bool Exists(const std::string& path) override { return files.count(ToUpper(WithoutTrailingBackslash(path))) != 0; }
  std::string ShortPath(const std::string& path) override {
    auto it = files.find(ToUpper(WithoutTrailingBackslash(path)));
    if (it == files.end()) return {};
    auto found = shortNames.find(it->second);
    // A known path with no short name is returned as the caller spelled it. An unknown path gives
    // an empty string.
    return found == shortNames.end() ? path : found->second;
  }
  std::string StoredName(const std::string& path) override {
    auto it = files.find(ToUpper(path));
    // Unlike Exists, no trailing backslash is removed before the lookup here.
    return it == files.end() ? std::string() : ExtractFileName(it->second);
  }
};

}  // namespace qm::testing
