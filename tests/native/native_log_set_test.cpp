/*
 * Checks where the native engine keeps its undo log set and when a product counts as installed
 * natively, against a MachineHost whose files and folders are plain sets and whose registry is a
 * map keyed by hive and "key|value". NativeLogBase picks either this revision's cache path or a
 * complete set named by NATIVE_LOGGING. PrepareNativeLogSet accepts a base only when its four
 * files exist or can all be created. InstalledNatively and OlderRevisionLogFolder combine the log
 * files with the folder registered under the product's ident key. Table cases each build a fresh
 * MachineHost so no file or registration carries over to the next case.
 */
#include "native/native_log_set.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "script/engine_host.h"
#include "script/variables.h"

namespace qm {
namespace {

constexpr const char* kProduct = "{11111111-2222-3333-4444-555555555555}";
constexpr const char* kRevision = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
constexpr const char* kOldRevision = "{99999999-8888-7777-6666-555555555555}";
const std::string kCacheBase = "C:\\Cache\\";
// Registry key per product; Register stores the folder as its unnamed value, key + "|" with an
// empty value name.
const std::string kIdentKey = std::string("SOFTWARE\\Tavroluna\\Quillmere\\Ident.Cache\\") + kProduct;

// A machine of files, folders and registry values given as data.
struct MachineHost : EngineHost {
  std::set<std::string> files, folders, unwritable;
  std::map<std::pair<Hive, std::string>, std::string> registry;

  bool FileExists(const std::string& path) override { return files.count(path) > 0; }
  bool FolderExists(const std::string& path) override {
    std::string p = path;
    // One trailing backslash is dropped, so "C:\Cache\" and "C:\Cache" find the same folder.
    if (!p.empty() && p.back() == '\\') p.pop_back();
    return folders.count(p) > 0;
  }
  std::string ReadRegistryString(Hive hive, const std::string& key, const std::string& value, bool) override {
    auto it = registry.find({hive, key + "|" + value});
    return it == registry.end() ? std::string() : it->second;
  }

  // Paths in unwritable cannot be created, which lets a case fail partway through making a log
  // set.
  bool CreateEmptyFile(const std::string& path) override {
    if (unwritable.count(path)) return false;
    files.insert(path);
    return true;
  }
  void RemoveFile(const std::string& path) override { files.erase(path); }

  // Adds the first files_ suffixes only, so 3 builds a partial set and 4 a whole one.
  void AddLogSet(const std::string& base, size_t files_ = 4) {
    for (size_t i = 0; i < files_; ++i) files.insert(base + std::string(kNativeLogSuffixes[i]));
  }
  void Register(Hive hive, const std::string& folder) { registry[{hive, kIdentKey + "|"}] = folder; }
};

class NativeLogSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vars.Put("PRODUCTCODE", kProduct);
    vars.Put("REVISIONCODE", kRevision);
    vars.Put("NATIVE_LOGGING", "");
  }
  std::string CacheLogBase() const { return kCacheBase + kRevision + "\\" + kProduct; }
  std::string CacheFolder() const { return kCacheBase + kRevision; }

  TVariableManager vars;
  MachineHost host;
};

TEST_F(NativeLogSetTest, LogBaseIsTheProductsLogsInItsCacheFolderUnlessLoggingNamesACompleteSet) {
  EXPECT_EQ(NativeLogBase(vars, host, kCacheBase), CacheLogBase());
  EXPECT_EQ(NativeLogBase(vars, host, "C:\\Cache"), CacheLogBase()) << "a base without its backslash";

  host.folders.insert("D:\\Logs");
  vars.Put("NATIVE_LOGGING", "D:\\Logs\\old");
  // A set named by NATIVE_LOGGING counts only when all four files exist; an empty folder or three
  // files fall back to the cache path.
  EXPECT_EQ(NativeLogBase(vars, host, kCacheBase), CacheLogBase()) << "no log set there yet";
  host.AddLogSet("D:\\Logs\\old", 3);
  EXPECT_EQ(NativeLogBase(vars, host, kCacheBase), CacheLogBase()) << "a partial set";
  host.AddLogSet("D:\\Logs\\old");
  EXPECT_EQ(NativeLogBase(vars, host, kCacheBase), "D:\\Logs\\old");

  vars.Put("NATIVE_LOGGING", "false");
  // A value of false (any letter case) does not name a base, so the cache path stays.
  EXPECT_EQ(NativeLogBase(vars, host, kCacheBase), CacheLogBase()) << "FALSE only turns recording off";
}

TEST_F(NativeLogSetTest, ABaseTakesTheLogsWhenTheSetIsWholeOrCanBeCreatedWhole) {
  const std::string base = "D:\\Logs\\product";
  struct Case {
    const char* what;
    std::string base;
    size_t existing;
    size_t unwritable;  // the file (1-based) that cannot be created; 0 for none
    bool usable;
    size_t filesAfter;
  };
  // A partial set is neither used nor completed (2 files stay), and a failed creation removes the
  // files it already made (0 stay).
  const std::vector<Case> cases = {
      {"a whole set", base, 4, 0, true, 4},
      {"no set yet: created empty", base, 0, 0, true, 4},
      {"a partial set", base, 2, 0, false, 2},
      {"a file that cannot be created leaves nothing", base, 0, 3, false, 0},
      {"no folder part", "product", 0, 0, false, 0},
      {"no file name", "D:\\Logs\\", 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MachineHost machine;
    machine.AddLogSet(c.base, c.existing);
    // unwritable is 1-based, so 3 blocks kNativeLogSuffixes[2].
    if (c.unwritable) machine.unwritable.insert(c.base + std::string(kNativeLogSuffixes[c.unwritable - 1]));
    EXPECT_EQ(PrepareNativeLogSet(machine, c.base), c.usable);
    EXPECT_EQ(machine.files.size(), c.filesAfter);
  }
}

TEST_F(NativeLogSetTest, InstalledNativelyNeedsTheWholeLogSetAndTheRegistrationOfThisRevision) {
  using Hive = EngineHost::Hive;
  struct Case {
    const char* what;
    size_t logFiles;
    std::vector<std::pair<Hive, std::string>> registrations;
    std::vector<std::string> existingFolders;
    bool installed;
  };
  const std::string here = std::string("C:\\Cache\\") + kRevision;
  const std::string lowerCase = std::string("C:\\Cache\\") + "{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}";
  const std::string other = std::string("C:\\Cache\\") + kOldRevision;
  // A registered folder counts only when it exists, ends (with or without a backslash) in this
  // revision in the same letter case, and the whole log set is present; the user's registration is
  // enough when the machine's names a missing folder.
  const std::vector<Case> cases = {
      {"logs and the machine's registration", 4, {{Hive::LocalMachine, here}}, {here}, true},
      {"registration with a trailing backslash", 4, {{Hive::LocalMachine, here + "\\"}}, {here}, true},
      {"the user's registration", 4, {{Hive::CurrentUser, here}}, {here}, true},
      {"machine names a missing folder, user this one", 4,
       {{Hive::LocalMachine, "C:\\Gone\\x"}, {Hive::CurrentUser, here}}, {here}, true},
      {"a partial log set", 3, {{Hive::LocalMachine, here}}, {here}, false},
      {"no logs", 0, {{Hive::LocalMachine, here}}, {here}, false},
      {"not registered", 4, {}, {}, false},
      {"registered for another revision", 4, {{Hive::LocalMachine, other}}, {other}, false},
      {"revision differs in letter case", 4, {{Hive::LocalMachine, lowerCase}}, {lowerCase}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MachineHost machine;
    // The logs always sit at this revision's cache base; only the registrations and existing
    // folders vary between cases.
    machine.AddLogSet(CacheLogBase(), c.logFiles);
    for (const auto& [hive, folder] : c.registrations) machine.Register(hive, folder);
    for (const std::string& folder : c.existingFolders) machine.folders.insert(folder);
    EXPECT_EQ(InstalledNatively(vars, machine, kCacheBase), c.installed);
  }
}

TEST_F(NativeLogSetTest, WithoutARevisionCodeNothingCountsAsInstalled) {
  vars.Put("REVISIONCODE", "");
  // With an empty revision the log set, registration and folder are all placed where an empty
  // revision would lead, and still nothing counts as installed.
  host.AddLogSet(kCacheBase + "\\" + kProduct);
  host.Register(EngineHost::Hive::LocalMachine, "C:\\Cache\\");
  host.folders.insert("C:\\Cache");
  EXPECT_FALSE(InstalledNatively(vars, host, kCacheBase));
}

TEST_F(NativeLogSetTest, OlderRevisionLogsAreFoundInTheRegisteredFolderOfAnotherRevision) {
  const std::string old = kCacheBase + kOldRevision;
  host.Register(EngineHost::Hive::LocalMachine, old);
  // The registered folder must exist and hold a log set before it is returned; the two failures
  // return "".
  EXPECT_EQ(OlderRevisionLogFolder(vars, host), "") << "the folder does not exist";
  host.folders.insert(old);
  EXPECT_EQ(OlderRevisionLogFolder(vars, host), "") << "it holds no logs";
  host.AddLogSet(old + "\\" + kProduct);
  EXPECT_EQ(OlderRevisionLogFolder(vars, host), old);

  // This revision's own folder is not an older one.
  MachineHost current;
  current.Register(EngineHost::Hive::LocalMachine, CacheFolder());
  current.folders.insert(CacheFolder());
  current.AddLogSet(CacheLogBase());
  EXPECT_EQ(OlderRevisionLogFolder(vars, current), "");
}

}  // namespace
}  // namespace qm
