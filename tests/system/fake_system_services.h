// Recording fakes of the system's side of the configuration commands: each keeps
// what it was asked, in order, and answers from plain data.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "system/access_control.h"
#include "system/accounts.h"
#include "system/dotnet_tools.h"
#include "system/library_registration.h"
#include "system/shares.h"

namespace qm::testing {

// Records user, group and member calls in order and answers name lookups from two maps that the
// test fills.
class FakeAccounts : public AccountService {
 public:
  struct Member {
    std::string server, group;
    SidBytes sid;
    bool operator==(const Member&) const = default;
  };
  // Every requested user is kept with all its fields, even one whose AddUser reported that it
  // already exists.
  std::vector<NewUser> added;
  std::vector<std::string> calls;               // "DeleteUser server name", ...
  std::vector<Member> members;
  std::map<std::string, std::string> localNames;  // identifier text -> local name
  std::map<std::string, SidBytes> sids;           // account name -> identifier

  // The user exists only when the test listed its name in sids; AddUser never adds to sids, so
  // adding the same new name twice gives 0 both times.
  uint32_t AddUser(const std::string& server, const NewUser& user) override {
    added.push_back(user);
    calls.push_back("AddUser " + server + " " + user.name);
    return sids.count(user.name) ? 2224 : 0;  // NERR_UserExists
  }
  uint32_t DeleteUser(const std::string& server, const std::string& name) override {
    calls.push_back("DeleteUser " + server + " " + name);
    return 0;
  }
  uint32_t AddGroup(const std::string& server, const std::string& name, const std::string& comment) override {
    calls.push_back("AddGroup " + server + " " + name + " " + comment);
    return 0;
  }
  uint32_t DeleteGroup(const std::string& server, const std::string& name) override {
    calls.push_back("DeleteGroup " + server + " " + name);
    return 0;
  }
  // Members go to their own list rather than calls, so tests can compare server, group and
  // identifier as one value.
  uint32_t AddGroupMember(const std::string& server, const std::string& group, const SidBytes& member) override {
    members.push_back({server, group, member});
    return 0;
  }
  // Looked up by the exact identifier text; an unlisted identifier gives no name.
  std::optional<std::string> LocalAccountName(std::string_view sid) override {
    auto it = localNames.find(std::string(sid));
    if (it == localNames.end()) return std::nullopt;
    return it->second;
  }
  // The server is ignored: one sids map answers for every server.
  std::optional<SidBytes> AccountSid(const std::string& server, const std::string& name) override {
    (void)server;
    auto it = sids.find(name);
    if (it == sids.end()) return std::nullopt;
    return it->second;
  }
};

// Logs each share call and answers FindShare from existing, which no other call changes.
class FakeShares : public ShareService {
 public:
  std::vector<std::string> calls;
  std::vector<DiskShare> disks;
  std::map<std::string, ShareType> existing;  // share name -> its type

  // The call entry names only the server; the full share is kept in disks.
  uint32_t AddDiskShare(const std::string& server, const DiskShare& share) override {
    calls.push_back("AddDiskShare " + server);
    disks.push_back(share);
    return 0;
  }
  uint32_t SharePrinter(const std::string& server, const std::string& printer, const std::string& shareName) override {
    calls.push_back("SharePrinter " + server + " " + printer + " " + shareName);
    return 0;
  }
  // A name not in existing is reported as ShareType::Missing.
  ShareType FindShare(const std::string& server, const std::string& name) override {
    calls.push_back("FindShare " + server + " " + name);
    auto it = existing.find(name);
    return it == existing.end() ? ShareType::Missing : it->second;
  }
  uint32_t DeleteShare(const std::string& server, const std::string& name) override {
    calls.push_back("DeleteShare " + server + " " + name);
    return 0;
  }
  uint32_t UnsharePrinter(const std::string& server, const std::string& shareName) override {
    calls.push_back("UnsharePrinter " + server + " " + shareName);
    return 0;
  }
};

// Objects keyed by kind and name; every write is kept with the list written.
class FakeSecurity : public SecurityService {
 public:
  // One call to WriteList, kept with the complete list that was written.
  struct Write {
    SecurityObjectKind kind;
    std::string name;
    AccessList list;
  };
  // Answers IsNt, so tests can take either the NT or the non-NT branch.
  bool nt = true;
  std::map<std::pair<SecurityObjectKind, std::string>, AccessList> objects;
  // Each ReadList is recorded here, including those for objects that have no list.
  std::vector<std::pair<SecurityObjectKind, std::string>> opened;
  std::vector<Write> writes;
  std::map<std::string, SidBytes> accounts;  // account name -> identifier
  // Parsed once when the fake is built and returned for every CurrentUser trustee.
  SidBytes currentUser = *ParseSid("S-1-5-21-1-2-3-1000");

  bool IsNt() override { return nt; }
  std::optional<AccessList> ReadList(SecurityObjectKind kind, const std::string& name) override {
    opened.push_back({kind, name});
    auto it = objects.find({kind, name});
    if (it == objects.end()) return std::nullopt;
    return it->second;
  }
  // Always succeeds and replaces the stored list, so a later ReadList of the same kind and name
  // returns what was written.
  bool WriteList(SecurityObjectKind kind, const std::string& name, const AccessList& list) override {
    writes.push_back({kind, name, list});
    objects[{kind, name}] = list;
    return true;
  }
  // An identifier given as text is parsed, the current user comes from currentUser, and an account
  // name is looked up in accounts; any other case resolves to nothing.
  std::optional<SidBytes> Resolve(const Trustee& trustee) override {
    switch (trustee.kind) {
      case Trustee::Kind::Sid:
        return ParseSid(trustee.text);
      case Trustee::Kind::CurrentUser:
        return currentUser;
      case Trustee::Kind::AccountName: {
        auto it = accounts.find(trustee.text);
        if (it == accounts.end()) return std::nullopt;
        return it->second;
      }
    }
    return std::nullopt;
  }
};

// Logs each registration call with its direction and path; answer is returned by all three.
class FakeRegistrar : public LibraryRegistrar {
 public:
  std::vector<std::string> calls;
  bool answer = true;

  bool TypeLibrary(const std::string& path, bool registering) override {
    calls.push_back(std::string(registering ? "RegisterTypeLib " : "UnRegisterTypeLib ") + path);
    return answer;
  }
  bool StartProgram(const std::string& path, const std::string& commandLine) override {
    calls.push_back("Start " + path + " | " + commandLine);
    return answer;
  }
  bool SelfRegister(const std::string& path, bool registering) override {
    calls.push_back(std::string(registering ? "DllRegisterServer " : "DllUnregisterServer ") + path);
    return answer;
  }
};

// Tools answer by program path; a program not listed does not exist (-1).
class FakeDotNet : public DotNetPlatform {
 public:
  // Ends in a backslash, so paths joined onto it need no separator.
  std::string windows = "C:\\Windows\\";
  std::set<std::string> files;
  std::map<std::string, int> exitCodes;  // program path -> exit code
  std::vector<ToolRun> runs;
  std::vector<PackageAssembly> assemblies;
  std::vector<std::string> packagesRead;
  std::vector<std::string> toolsWritten;  // support folder + program
  int pumps = 0;

  std::string WindowsFolder() override { return windows; }
  bool FileExists(const std::string& path) override { return files.count(path) != 0; }
  // The pump is called once before the exit code is looked up, and pumps counts those calls.
  int RunTool(const ToolRun& run, const std::function<void()>& pump) override {
    runs.push_back(run);
    pump();
    ++pumps;
    auto it = exitCodes.find(run.program);
    return it == exitCodes.end() ? kToolNotStarted : it->second;
  }
  // Every package gets the same assembly list; packagesRead shows which were asked for.
  std::vector<PackageAssembly> PackageAssemblies(const std::string& package) override {
    packagesRead.push_back(package);
    return assemblies;
  }
  // Paths are numbered from 1 and supportFolder must end in a backslash: "C:\S\" and program
  // "x.exe" give "C:\S\tools1\x.exe" first and "C:\S\tools2\x.exe" next. The path is not added to
  // files.
  std::string WriteRemovalTool(const std::string& supportFolder, const RemovalTool& tool) override {
    std::string path = supportFolder + "tools" + std::to_string(toolsWritten.size() + 1) + "\\" + std::string(tool.program);
    toolsWritten.push_back(path);
    return path;
  }
};

}  // namespace qm::testing
