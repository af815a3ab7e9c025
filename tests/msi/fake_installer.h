// Fakes of what an installer run reaches: msi.dll (scripted answers, and
// messages sent to the handler while a call lasts), the package editor, the
// machine and the thread around the run. They record what the run did.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "msi/install_run.h"
#include "ui/messages/installer_messages.h"

namespace qm::msi::testing {

struct Message {
  unsigned type;
  std::string text;
};

class FakeInstallerApi : public InstallerApi {
 public:
  // The answers of the install, patch and package-handle calls, in order; the
  // last one repeats. The messages are sent to the handler during each call.
  std::deque<unsigned> answers{0};
  std::vector<Message> messages;
  int productState = -1;
  bool available = true;
  bool restartMode = false;
  // Answers of the handler to the messages of the last call.
  std::vector<int> handlerAnswers;

  std::vector<std::string> calls;  // "install package|line", "patch ...", "action INSTALL", ...
  std::vector<std::pair<std::string, std::string>> packageProperties;
  std::vector<std::string> sources;  // "user|source"
  std::string logFile;
  unsigned filter = 0;
  unsigned uiLevel = 0;
  ui::InstallerMessageHandler* handler = nullptr;

  bool Available() const override { return available; }
  void SetInternalUi(unsigned level) override { uiLevel = level; }
  void SetExternalUi(ui::InstallerMessageHandler* h, unsigned f) override {
    handler = h;
    if (h) filter = f;
  }
  unsigned EnableLog(unsigned, const std::string& file, unsigned) override {
    logFile = file;
    return 0;
  }
  int QueryProductState(const std::string&) override { return productState; }
  unsigned InstallProduct(const std::string& package, const std::string& line) override {
    return Call("install " + package + "|" + line);
  }
  unsigned ApplyPatch(const std::string& patch, const std::string& line) override {
    return Call("patch " + patch + "|" + line);
  }
  unsigned SourceListAddSource(const std::string&, const std::string& user, const std::string& source) override {
    sources.push_back(user + "|" + source);
    return 0;
  }
  unsigned OpenPackage(const std::string& package, MsiHandle& handle) override {
    calls.push_back("open " + package);
    handle = 7;
    return 0;
  }
  unsigned SetProperty(MsiHandle, const std::string& name, const std::string& value) override {
    packageProperties.emplace_back(name, value);
    return 0;
  }
  unsigned DoAction(MsiHandle, const std::string& action) override { return Call("action " + action); }
  bool GetMode(MsiHandle, int) override { return restartMode; }
  void CloseHandle(MsiHandle handle) override { calls.push_back("close " + std::to_string(handle)); }

 private:
  unsigned Call(const std::string& call) {
    calls.push_back(call);
    handlerAnswers.clear();
    for (const Message& m : messages)
      if (handler && (filter & (1u << (m.type >> 24)))) handlerAnswers.push_back(handler->Handle(m.type, m.text));
    unsigned answer = answers.front();
    if (answers.size() > 1) answers.pop_front();
    // A cancel from the handler ends the installation as the user's exit.
    for (int a : handlerAnswers)
      if (a == 2) return 1602;
    return answer;
  }
};

class FakeEditor : public PackageEditor {
 public:
  std::vector<std::string> edits;
  PropertyEdits applied;
  bool ApplyProperties(const std::string& package, const PropertyEdits& e) override {
    edits.push_back("properties " + package);
    applied = e;
    return e.regenerateComponentIds;
  }
  void SetPlatform(const std::string& package, const std::string& mode) override {
    edits.push_back("platform " + package + " " + mode);
  }
  void MarkNoElevation(const std::string& package) override { edits.push_back("no elevation " + package); }
};

class FakeValues : public RegistryValues {
 public:
  explicit FakeValues(std::map<std::string, std::string>& values) : values_(values) {}
  std::optional<std::string> Read(const std::string& name) override {
    auto it = values_.find(name);
    return it == values_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::vector<std::string> ValueNames() override {
    std::vector<std::string> names;
    for (const auto& [name, value] : values_) names.push_back(name);
    return names;
  }
  void Write(const std::string& name, const std::string& value) override { values_[name] = value; }

 private:
  std::map<std::string, std::string>& values_;
};

// Keys as "user:" or "machine:" + key + subkey; a key exists once it has an entry.
class FakeSourceLists : public SourceListKeys {
 public:
  std::map<std::string, std::map<std::string, std::string>> keys;
  std::unique_ptr<RegistryValues> Open(bool machine, const std::string& productKey, const std::string& subkey,
                                       bool create) override {
    std::string key = std::string(machine ? "machine:" : "user:") + productKey + subkey;
    if (!create && !keys.count(key)) return nullptr;
    return std::make_unique<FakeValues>(keys[key]);
  }
};

class FakeMachine : public InstallMachine {
 public:
  std::map<std::string, std::string> shortPaths;  // path -> short form ("" none)
  std::set<std::string> folders;
  std::set<std::string> paths;
  std::map<std::string, std::string> files;  // written and not deleted
  std::vector<std::string> written;          // every file written
  std::vector<std::string> log;
  bool nt = true;
  std::string systemMessage = "Fatal error during installation.  ";
  int sleeps = 0;
  FakeSourceLists sourceLists;

  void RemoveTempPackages(const std::string& code) override { log.push_back("temp packages " + code); }
  std::string ShortPath(const std::string& path) override {
    auto it = shortPaths.find(path);
    return it == shortPaths.end() ? path : it->second;
  }
  bool FolderExists(const std::string& path) override { return folders.count(path) != 0; }
  bool PathExists(const std::string& path) override { return paths.count(path) || folders.count(path); }
  void CreateFolder(const std::string& path) override {
    folders.insert(path);
    log.push_back("create " + path);
  }
  bool WritePrivateFile(const std::string& path, const std::string& content) override {
    files[path] = content;
    written.push_back(path);
    return true;
  }
  void RemoveFile(const std::string& path) override { files.erase(path); }
  std::string TempFolder() override { return "C:\\Temp\\"; }
  bool NtFamily() override { return nt; }
  std::string QualifiedUser() override { return "HOST\\alice"; }
  std::string SystemMessage(unsigned) override { return systemMessage; }
  std::string DateTime() override { return "01.02.2024 10:11:12"; }
  void Sleep(unsigned) override { ++sleeps; }
  SourceListKeys& SourceLists() override { return sourceLists; }
};

class FakeHost : public RunHost {
 public:
  std::vector<std::string> reports;  // "text min max position"
  std::vector<ui::InstallerBox> boxes;
  std::vector<std::string> shell;    // "unpin", "pin"
  std::vector<std::string> trace;
  int boxAnswer = 1;
  // Cancelled from the n-th look on (0: never).
  int cancelAfter = 0;
  int looks = 0;

  void Report(std::string_view text, std::int64_t minimum, std::int64_t maximum, std::int64_t position) override {
    reports.push_back(std::string(text) + " " + std::to_string(minimum) + " " + std::to_string(maximum) + " " +
                      std::to_string(position));
  }
  bool Cancelled() override { return cancelAfter > 0 && ++looks >= cancelAfter; }
  int ShowBox(const ui::InstallerBox& box) override {
    boxes.push_back(box);
    return boxAnswer;
  }
  void ShellUpdate(bool pin) override { shell.push_back(pin ? "pin" : "unpin"); }
  void TraceLine(std::string_view line) override { trace.emplace_back(line); }
};

}  // namespace qm::msi::testing
