// A file system in memory for the file, text-file, INI and XML commands' tests:
// folders, files, links to folders (which list what they point to, so that a walk
// that enters one shows it), and a record of what the commands did to links.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/file_platform.h"
#include "script/text.h"

namespace qm::testing {

class FakeFilePlatform : public FilePlatform {
 public:
  struct Node {
    std::string path;  // as stored, without a trailing backslash
    bool folder = false;
    std::string linkTarget;  // a link to this folder, when not empty
    bool unmarkedLink = false;  // listed as a plain folder (a file system that hides its links)
    std::string content;
    std::optional<FileVersion> version;
    bool readOnly = false;
    bool hidden = false;
    bool unreadable = false;
  };

  std::vector<Node> nodes;  // in the order the file system lists them
  std::map<std::string, DiskSpace> spaces;        // upper-cased folder -> space
  std::map<std::string, std::string> iniValues;   // "path|section|key" (upper-cased) -> value
  size_t readChunk = 1 << 16;                     // bytes a read stream hands out at once
  bool writesFail = false;
  std::vector<std::string> linksTouched;          // links whose attributes were changed
  std::vector<std::string> listed;                // folders listed, in order
  std::vector<std::string> writes;                // paths written

  Node& AddFolder(const std::string& path) {
    Node node;
    node.path = WithoutTrailingBackslash(path);
    node.folder = true;
    return Add(std::move(node));
  }
  Node& AddFile(const std::string& path, std::string content = {}) {
    Node node;
    node.path = path;
    node.content = std::move(content);
    return Add(std::move(node));
  }
  Node& AddLink(const std::string& path, const std::string& target) {
    Node& node = AddFolder(path);
    node.linkTarget = WithoutTrailingBackslash(target);
    return node;
  }

  Node* Find(const std::string& path) {
    std::string key = ToUpper(WithoutTrailingBackslash(path));
    for (Node& node : nodes)
      if (ToUpper(node.path) == key) return &node;
    return nullptr;
  }
  bool Has(const std::string& path) { return Find(path) != nullptr; }
  std::string Content(const std::string& path) {
    Node* node = Find(path);
    return node ? node->content : "<missing>";
  }
  // Every path below folder (prefix match), sorted.
  std::vector<std::string> Below(const std::string& folder) {
    std::string prefix = ToUpper(WithTrailingBackslash(folder));
    std::vector<std::string> found;
    for (const Node& node : nodes)
      if (ToUpper(node.path).rfind(prefix, 0) == 0) found.push_back(node.path);
    std::sort(found.begin(), found.end());
    return found;
  }

  // --- FilePlatform ------------------------------------------------------------------

  bool FileExists(const std::string& path) override {
    Node* node = Find(path);
    return node && !node->folder && path.back() != '\\';
  }
  bool FolderExists(const std::string& path) override {
    Node* node = Find(path);
    return node && node->folder;
  }

  std::vector<FolderEntry> Entries(const std::string& folder, const std::string& mask) override {
    listed.push_back(folder);
    std::string key = ToUpper(Resolve(folder));
    std::vector<FolderEntry> entries;
    for (const Node& node : nodes) {
      if (ToUpper(WithoutTrailingBackslash(ExtractFileDir(node.path))) != key) continue;
      std::string name = ExtractFileName(node.path);
      bool link = !node.linkTarget.empty() && !node.unmarkedLink;
      if (Matches(ToUpper(name), ToUpper(mask))) entries.push_back({name, node.folder, link});
    }
    return entries;
  }

  std::optional<FileVersion> Version(const std::string& path) override {
    Node* node = Find(path);
    return node ? node->version : std::nullopt;
  }

  std::optional<DiskSpace> Space(const std::string& folder) override {
    auto it = spaces.find(ToUpper(WithoutTrailingBackslash(folder)));
    if (it == spaces.end()) return std::nullopt;
    return it->second;
  }

  std::unique_ptr<ReadStream> OpenRead(const std::string& path) override {
    Node* node = Find(path);
    if (!node || node->folder || node->unreadable) return nullptr;
    return std::make_unique<Stream>(node->content, readChunk);
  }

  WholeFile ReadWhole(const std::string& path, size_t limit, std::string& data) override {
    Node* node = Find(path);
    if (!node) return WholeFile::Missing;
    if (node->folder || node->unreadable) return WholeFile::Unreadable;
    if (node->content.size() > limit) return WholeFile::TooLarge;
    data = node->content;
    return WholeFile::Read;
  }

  bool WriteWhole(const std::string& path, const std::string& data) override {
    writes.push_back(path);
    if (writesFail) return false;
    Node* node = Find(path);
    if (node && (node->folder || node->readOnly)) return false;
    if (!node) {
      std::string parent = WithoutTrailingBackslash(ExtractFileDir(path));
      if (!parent.empty() && !FolderExists(parent)) return false;
      node = &AddFile(path);
    }
    node->content = data;
    return true;
  }

  bool CopyToNew(const std::string& from, const std::string& to) override {
    Node* source = Find(from);
    if (!source || Has(to)) return false;
    std::string content = source->content;
    AddFile(to, content);
    return true;
  }

  void SetNormalAttributes(const std::string& path) override {
    Node* node = Find(path);
    if (!node) return;
    if (!node->linkTarget.empty()) linksTouched.push_back(node->path);
    node->readOnly = false;
    node->hidden = false;
  }
  // Read-only is 1 and hidden 2, as on Windows.
  std::optional<uint32_t> Attributes(const std::string& path) override {
    Node* node = Find(path);
    if (!node) return std::nullopt;
    return (node->readOnly ? 1u : 0u) | (node->hidden ? 2u : 0u);
  }
  void SetAttributes(const std::string& path, uint32_t attributes) override {
    Node* node = Find(path);
    if (!node) return;
    node->readOnly = (attributes & 1u) != 0;
    node->hidden = (attributes & 2u) != 0;
  }

  bool DeleteFile(const std::string& path) override {
    Node* node = Find(path);
    if (!node || node->folder || node->readOnly) return false;
    Erase(node);
    return true;
  }

  bool RemoveFolder(const std::string& path) override {
    Node* node = Find(path);
    if (!node || !node->folder) return false;
    if (node->linkTarget.empty() && !Below(node->path).empty()) return false;
    Erase(node);
    return true;
  }

  std::string IniValue(const std::string& path, const std::string& section, const std::string& key) override {
    auto it = iniValues.find(ToUpper(path + "|" + section + "|" + key));
    return it == iniValues.end() ? std::string() : it->second;
  }

  std::string FromUtf16(std::u16string_view text) override {
    std::string out;
    for (char16_t c : text) {
      if (c >= 0xDC00 && c < 0xE000) continue;  // the second half of a pair: one character
      out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    }
    return out;
  }

 private:
  // The path with every link in it replaced by what it points to.
  std::string Resolve(const std::string& folder) {
    std::string path = WithoutTrailingBackslash(folder);
    for (int guard = 0; guard < 10000; ++guard) {
      bool replaced = false;
      for (const Node& node : nodes) {
        if (node.linkTarget.empty()) continue;
        std::string link = ToUpper(node.path);
        std::string upper = ToUpper(path);
        if (upper == link || upper.rfind(link + "\\", 0) == 0) {
          path = node.linkTarget + path.substr(link.size());
          replaced = true;
          break;
        }
      }
      if (!replaced) break;
    }
    return path;
  }

  class Stream : public ReadStream {
   public:
    Stream(std::string data, size_t chunk) : data_(std::move(data)), chunk_(chunk) {}
    size_t Read(char* buffer, size_t size) override {
      size_t n = std::min({size, chunk_, data_.size() - pos_});
      std::copy_n(data_.data() + pos_, n, buffer);
      pos_ += n;
      return n;
    }

   private:
    std::string data_;
    size_t chunk_;
    size_t pos_ = 0;
  };

  Node& Add(Node node) {
    nodes.push_back(std::move(node));
    return nodes.back();
  }
  void Erase(Node* node) { nodes.erase(nodes.begin() + (node - nodes.data())); }

  // The system's wildcards: "*" any run, "?" one character; "*.*" matches every name.
  static bool Matches(const std::string& name, const std::string& mask) {
    if (mask == "*.*") return true;
    size_t n = 0, m = 0, starN = std::string::npos, starM = 0;
    while (n < name.size()) {
      if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
        ++n, ++m;
      } else if (m < mask.size() && mask[m] == '*') {
        starM = ++m;
        starN = n;
      } else if (starN != std::string::npos) {
        m = starM;
        n = ++starN;
      } else {
        return false;
      }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
  }
};

}  // namespace qm::testing
