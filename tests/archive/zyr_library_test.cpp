// The library's exports as a caller sees them: listing records, extraction,
// error codes and the callbacks. In the Windows build the functions come from
// zyr.lib loaded with LoadLibraryA from the program's folder; natively they are
// linked in, so the same checks also run under the sanitizers.
#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "archive/zyr_api.h"
#include "archive_builder.h"
#include "test_support.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace qm::archive {
namespace {

namespace fs = std::filesystem;
using test::CompareTrees;
using test::CorpusDir;
using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

// The library's four entry points, null until loaded. SetUp fails every test when any of them is
// still null.
struct Zyr {
  OpenListArchiveFn open = nullptr;
  CloseListArchiveFn close = nullptr;
  ExtractArchiveFn extract = nullptr;
  GetLastArchiveErrorFn lastError = nullptr;
};

const Zyr& Library() {
  // The function-local static loads the library once per process. If loading fails, it keeps a Zyr
  // with all pointers null and never tries again.
  static Zyr zyr = [] {
    Zyr z;
#if defined(_WIN32)
    char path[MAX_PATH];
    // GetModuleFileNameA returns the path length. The +1 in the next line keeps the final
    // separator, so "zyr.lib" can be appended directly.
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    folder = folder.substr(0, folder.find_last_of("\\/") + 1);
    HMODULE module = LoadLibraryA((folder + "zyr.lib").c_str());
    if (!module) return z;
    // Through void*: GetProcAddress's FARPROC type fits none of them.
    z.open = reinterpret_cast<OpenListArchiveFn>(reinterpret_cast<void*>(GetProcAddress(module, "OpenListArchive")));
    z.close = reinterpret_cast<CloseListArchiveFn>(reinterpret_cast<void*>(GetProcAddress(module, "CloseListArchive")));
    z.extract = reinterpret_cast<ExtractArchiveFn>(reinterpret_cast<void*>(GetProcAddress(module, "ExtractArchive")));
    z.lastError =
        reinterpret_cast<GetLastArchiveErrorFn>(reinterpret_cast<void*>(GetProcAddress(module, "GetLastArchiveError")));
#else
    // In the native build the exports are linked in, so their addresses are taken directly.
    z.open = OpenListArchive;
    z.close = CloseListArchive;
    z.extract = ExtractArchive;
    z.lastError = GetLastArchiveError;
#endif
    return z;
  }();
  return zyr;
}

// A listed name (8-bit, '\' between folders) as a path.
fs::path PathOfListedName(std::string name) {
  // Backslashes become '/' so that fs::path splits the name into folders on every platform.
  for (char& c : name) c = c == '\\' ? '/' : c;
#if defined(_WIN32)
  std::wstring wide(name.size(), L'\0');
  // The 8-bit name is read in the process ANSI code page. The buffer is then shrunk to the count
  // of wide characters actually written.
  wide.resize(MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), static_cast<int>(wide.size())));
  return fs::path(wide);
#else
  // Natively, listed names are UTF-8.
  return fs::u8path(name);
#endif
}

std::string Archive(const std::string& name) { return (CorpusDir() / "archives" / (name + ".7z")).string(); }

// What the callbacks saw, kept per test (the callbacks have no context pointer).
struct CallbackLog {
  // Each entry answers one callback call in turn. Once the list is used up, the callback answers
  // 0, meaning it gives up.
  std::vector<std::string> passwords;  // handed out in order; empty: answer 0
  int passwordCalls = 0;
  std::vector<uint64_t> done;
  uint64_t total = 0;
  int stopAfter = -1;  // progress answers 0 at this call
  int queryAnswer = ZYR_QUERY_OVERWRITE;
  int queryCalls = 0;
  int confirmAnswer = 1;
  int confirmCalls = 0;
};
// A single global record, because the callbacks get no context pointer. SetUp resets it, and tests
// that run several extractions reset it between them.
CallbackLog g_log;

int ZYR_CALL PasswordCb(char* buffer, uint32_t size) {
  // call is the zero-based count of earlier calls. With answers {"nope", "still wrong"}, calls 0
  // and 1 copy a password and call 2 returns 0, leaving passwordCalls at 3.
  int call = g_log.passwordCalls++;
  if (call >= static_cast<int>(g_log.passwords.size())) return 0;
  std::strncpy(buffer, g_log.passwords[call].c_str(), size - 1);
  return 1;
}
int ZYR_CALL ProgressCb(const char*, uint64_t done, uint64_t total) {
  g_log.done.push_back(done);
  g_log.total = total;
  // stopAfter is a zero-based call index. With stopAfter 2 the third report gets 0 (stop), and
  // with -1 no report ever matches.
  return static_cast<int>(g_log.done.size()) - 1 == g_log.stopAfter ? 0 : 1;
}
int ZYR_CALL QueryCb(const char*) {
  ++g_log.queryCalls;
  return g_log.queryAnswer;
}
int ZYR_CALL ConfirmCb(const char*, uint32_t) {
  ++g_log.confirmCalls;
  return g_log.confirmAnswer;
}

// After a failed extraction every file there is whole: equal to the one 7zz
// extracts, no half-written or temporary file.
void ExpectOnlyWholeFiles(const fs::path& out, const std::string& corpusName) {
  // With reference "none", a file passes only if expected/none holds the same relative path.
  const fs::path expected = CorpusDir() / "expected" / corpusName;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (!e.is_regular_file()) continue;
    fs::path rel = fs::relative(e.path(), out);
    // ASSERT ends only this helper on a stray file; the caller goes on with its next case.
    ASSERT_TRUE(fs::exists(expected / rel)) << "stray file " << rel;
    EXPECT_EQ(ReadFile(e.path()), ReadFile(expected / rel)) << rel;
  }
}

class ZyrLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CorpusDir().empty()) GTEST_SKIP() << "QM_ARCHIVE_CORPUS is not set (run through ctest)";
    ASSERT_TRUE(Library().open && Library().close && Library().extract && Library().lastError) << "zyr.lib not loaded";
    // A fresh log per test, so counts and answers left by an earlier test cannot leak in.
    g_log = CallbackLog();
  }

  // Lists the archive: the records (their name pointers die with the listing,
  // so the names come separately), or *error.
  std::vector<ZYR_ENTRY> list(const std::string& archive, const char* password, uint32_t* error,
                              std::vector<std::string>* names = nullptr, ZyrPasswordCallback cb = nullptr) {
    ZYR_ENTRY* entries = nullptr;
    uint32_t count = 0;
    ZYR_HANDLE h = Library().open(archive.c_str(), 0, cb, nullptr, nullptr, nullptr, password, &entries, &count);
    *error = h ? 0 : Library().lastError();
    std::vector<ZYR_ENTRY> copy;
    if (!h) return copy;
    // The records are copied while the handle is open. The names are copied next, because the name
    // pointers die with the listing.
    copy.assign(entries, entries + count);
    if (names) {
      for (const ZYR_ENTRY& e : copy) names->push_back(e.name);
    }
    // close returns 1 for a valid handle, and every successful listing is closed here.
    EXPECT_EQ(Library().close(h), 1);
    return copy;
  }

  uint32_t extractAll(const std::string& archive, const std::string& dest, const char* password,
                      uint32_t mode = ZYR_MODE_FULL_PATHS) {
    // Extracts everything with all four logging callbacks attached. The result is 0 on success,
    // otherwise the library's last error code.
    int ok = Library().extract(archive.c_str(), ZYR_EXTRACT_ALL, dest.c_str(), nullptr, mode, password, PasswordCb,
                               ProgressCb, ConfirmCb, QueryCb);
    return ok ? 0 : Library().lastError();
  }

  uint32_t extractNames(const std::string& archive, const std::string& dest, const std::vector<std::string>& names,
                        const char* password) {
    std::vector<const char*> p;
    for (const std::string& n : names) p.push_back(n.c_str());
    // targets points into the strings of names, which outlive the call.
    TSZW_TARGETFILES targets{p.data(), static_cast<uint32_t>(p.size())};
    int ok = Library().extract(archive.c_str(), ZYR_EXTRACT_TARGETS, dest.c_str(), &targets, ZYR_MODE_FULL_PATHS, password,
                               PasswordCb, ProgressCb, ConfirmCb, QueryCb);
    return ok ? 0 : Library().lastError();
  }
};

TEST_F(ZyrLibraryTest, ListingGivesNamesSizesFlagsAndTimes) {
  uint32_t error = 0;
  std::vector<std::string> names;
  std::vector<ZYR_ENTRY> entries = list(Archive("lzma2_solid"), "", &error, &names);
  ASSERT_EQ(error, 0u);
  const fs::path expected = CorpusDir() / "expected" / "lzma2_solid";
  std::set<std::string> seen;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ZYR_ENTRY& e = entries[i];
    const std::string& name = names[i];
    seen.insert(name);
    EXPECT_EQ(name.find('/'), std::string::npos) << name << ": folders are separated by backslashes";
    fs::path onDisk = expected / PathOfListedName(name);
    ASSERT_TRUE(fs::exists(onDisk)) << name;
    // The entry flag and attribute bit 0x10 must both match whether the expected path on disk is a
    // folder.
    EXPECT_EQ((e.flags & ZYR_ENTRY_DIRECTORY) != 0, fs::is_directory(onDisk)) << name;
    EXPECT_EQ((e.attributes & 0x10) != 0, fs::is_directory(onDisk)) << name;
    if (!fs::is_directory(onDisk)) {
      EXPECT_EQ(e.size, fs::file_size(onDisk)) << name;
      // Empty files carry no CRC; every file with data carries one.
      EXPECT_EQ((e.flags & ZYR_ENTRY_HAS_CRC) != 0, e.size > 0) << name << ": files with data carry a CRC";
    }
    // A FILETIME with a nonzero high half counts as a set time.
    EXPECT_NE(e.modified.dwHighDateTime, 0u) << name << " has a time";
  }
  EXPECT_TRUE(seen.count("mixed\\docs\\readme.txt"));
  EXPECT_TRUE(seen.count("mixed\\empty folder"));
  EXPECT_TRUE(seen.count("mixed\\empty.txt"));
}

TEST_F(ZyrLibraryTest, ExtractsTheListedNamesLikeTheReferenceTool) {
  // Only aes_headers needs "Secret"; the other archives ignore the password.
  for (const char* name : {"lzma2_solid", "bcj2", "aes_headers", "deflate", "arm64"}) {
    SCOPED_TRACE(name);
    uint32_t error = 0;
    std::vector<std::string> names;
    // Feeding the listed names back to extraction must rebuild the whole reference tree.
    list(Archive(name), "Secret", &error, &names);
    ASSERT_EQ(error, 0u);
    ScratchDir out(name);
    ASSERT_EQ(extractNames(Archive(name), out.str(), names, "Secret"), 0u);
    for (const std::string& diff : CompareTrees(CorpusDir() / "expected" / name, out.path())) ADD_FAILURE() << diff;
  }
}

TEST_F(ZyrLibraryTest, ExtractsChosenEntriesOnly) {
  ScratchDir out("chosen");
  // A name written with '/' matches just as the backslash form does.
  ASSERT_EQ(extractNames(Archive("lzma2_solid"), out.str(), {"mixed\\docs\\readme.txt", "mixed/random.bin"}, ""), 0u);
  EXPECT_EQ(ReadFile(out.path() / "mixed" / "random.bin"), ReadFile(CorpusDir() / "expected/lzma2_solid/mixed/random.bin"));
  EXPECT_TRUE(fs::exists(out.path() / "mixed" / "docs" / "readme.txt"));
  EXPECT_FALSE(fs::exists(out.path() / "mixed" / "empty.txt"));
  EXPECT_FALSE(fs::exists(out.path() / "mixed" / "deep"));
}

TEST_F(ZyrLibraryTest, ReportsErrorCodes) {
  ScratchDir work("codes");
  WriteFile(work.path() / "not an archive.7z", std::string(4096, 'x'));
  std::string whole = ReadFile(Archive("lzma2_solid"));
  WriteFile(work.path() / "truncated.7z", whole.substr(0, whole.size() / 2));
  std::string damaged = whole;
  // The headers stay intact, so listing succeeds (listError 0) while extraction hits bad data.
  // Files finished before the damage may remain, hence the reference lzma2_solid.
  damaged[damaged.size() / 2] ^= 0x55;
  WriteFile(work.path() / "damaged.7z", damaged);
  const std::string missing = (work.path() / "missing.7z").string();
  const std::string notArchive = (work.path() / "not an archive.7z").string();
  const std::string truncated = (work.path() / "truncated.7z").string();
  const std::string damagedPath = (work.path() / "damaged.7z").string();

  struct Case {
    const char* what;
    std::string archive;
    const char* password;
    uint32_t listError;     // expected listing result
    uint32_t extractError;  // expected extraction result
    const char* reference;  // corpus archive whose files may be there after the failure
  };
  // When only the data is encrypted, listing works without the password, and the failure surfaces
  // as CANNOT_OPEN at extraction.
  const Case cases[] = {
      {"missing archive", missing, "", ZYR_ERROR_NOT_FOUND, ZYR_ERROR_NOT_FOUND, "none"},
      {"not an archive", notArchive, "", ZYR_ERROR_CANNOT_OPEN, ZYR_ERROR_CANNOT_OPEN, "none"},
      {"truncated archive", truncated, "", ZYR_ERROR_CANNOT_OPEN, ZYR_ERROR_CANNOT_OPEN, "none"},
      {"damaged packed data", damagedPath, "", 0, ZYR_ERROR_DATA, "lzma2_solid"},
      {"encrypted headers, wrong password", Archive("aes_headers"), "wrong", ZYR_ERROR_CANNOT_OPEN, ZYR_ERROR_CANNOT_OPEN, "none"},
      {"encrypted headers, no password", Archive("aes_headers"), "", ZYR_ERROR_CANNOT_OPEN, ZYR_ERROR_CANNOT_OPEN, "none"},
      {"encrypted data, wrong password", Archive("aes_data"), "wrong", 0, ZYR_ERROR_CANNOT_OPEN, "none"},
      {"encrypted data, no password", Archive("aes_nonsolid"), "", 0, ZYR_ERROR_CANNOT_OPEN, "none"},
      {"encrypted BCJ2 data, wrong password", Archive("aes_bcj2"), "wrong", ZYR_ERROR_CANNOT_OPEN, ZYR_ERROR_CANNOT_OPEN, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t error = 0;
    list(c.archive, c.password, &error);
    EXPECT_EQ(error, c.listError);
    ScratchDir out("codes_out");
    EXPECT_EQ(extractAll(c.archive, out.str(), c.password), c.extractError);
    // After any failure, whatever was written must be complete, never a partial or temporary file.
    ExpectOnlyWholeFiles(out.path(), c.reference);
  }
}

TEST_F(ZyrLibraryTest, RefusesBadArguments) {
  ZYR_ENTRY* entries = nullptr;
  uint32_t count = 0;
  // A null archive path is refused before any file access.
  EXPECT_EQ(Library().open(nullptr, 0, nullptr, nullptr, nullptr, nullptr, "", &entries, &count), nullptr);
  EXPECT_EQ(Library().lastError(), static_cast<uint32_t>(ZYR_ERROR_INVALID_ARGUMENT));
  int notAHandle = 0;
  // The address of an int is not a handle from open, and close must reject it rather than use it.
  EXPECT_EQ(Library().close(&notAHandle), 0);
  EXPECT_EQ(Library().lastError(), static_cast<uint32_t>(ZYR_ERROR_INVALID_ARGUMENT));
  ScratchDir out("args");
  // 7 is not an extraction kind the library accepts.
  EXPECT_EQ(Library().extract(Archive("copy").c_str(), 7, out.str().c_str(), nullptr, 0, "", nullptr, nullptr, nullptr,
                              nullptr),
            0);
  EXPECT_EQ(Library().lastError(), static_cast<uint32_t>(ZYR_ERROR_INVALID_ARGUMENT));
  // ZYR_EXTRACT_TARGETS with a null target list is refused too.
  EXPECT_EQ(Library().extract(Archive("copy").c_str(), ZYR_EXTRACT_TARGETS, out.str().c_str(), nullptr, 0, "", nullptr,
                              nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(Library().lastError(), static_cast<uint32_t>(ZYR_ERROR_INVALID_ARGUMENT));
  // An unknown name fails with ENTRY_NOT_FOUND, and the emptiness check below shows nothing was
  // written.
  EXPECT_EQ(extractNames(Archive("copy"), out.str(), {"no such entry.txt"}, ""), static_cast<uint32_t>(ZYR_ERROR_ENTRY_NOT_FOUND));
  EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST_F(ZyrLibraryTest, AsksThePasswordCallbackUntilItGivesUp) {
  struct Case {
    const char* archive;
    const char* text;
    std::vector<std::string> answers;
    bool listOk;
    bool extractOk;
  };
  // The text is tried first and the callback after it. Extraction always has PasswordCb attached;
  // listing gets it only through the argument.
  const Case cases[] = {
      // The callback's password opens the archive when the text is empty.
      {"aes_headers", "", {"Secret"}, true, true},
      {"aes_data", "", {"Secret"}, true, true},
      // A wrong text, then the callback's right one.
      {"aes_headers", "wrong", {"Secret"}, true, true},
      // Wrong answers until the callback answers 0.
      {"aes_headers", "", {"nope", "still wrong"}, false, false},
      {"aes_data", "wrong", {"wrong"}, true, false},
      // An archive without encryption never asks.
      {"lzma2_solid", "", {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + " / " + c.text);
    g_log = CallbackLog();
    g_log.passwords = c.answers;
    uint32_t error = 0;
    list(Archive(c.archive), c.text, &error, nullptr, PasswordCb);
    EXPECT_EQ(error == 0, c.listOk) << error;
    // Only the unencrypted archive has a fixed count to check: zero calls.
    if (std::string(c.archive) == "lzma2_solid") {
      EXPECT_EQ(g_log.passwordCalls, 0);
    }

    g_log = CallbackLog();
    g_log.passwords = c.answers;
    ScratchDir out("pw");
    EXPECT_EQ(extractAll(Archive(c.archive), out.str(), c.text) == 0, c.extractOk);
    if (!c.extractOk) {
      // A failure means the answers ran out. For aes_data with {"wrong"}, call 0 gives "wrong" and
      // call 1 returns 0, so there are two calls.
      EXPECT_EQ(g_log.passwordCalls, static_cast<int>(c.answers.size()) + 1) << "asked until it answered 0";
    }
  }
}

TEST_F(ZyrLibraryTest, ReportsProgressAndStopsWhenAsked) {
  ScratchDir out("progress");
  ASSERT_EQ(extractAll(Archive("lzma2_small_window"), out.str(), ""), 0u);
  ASSERT_FALSE(g_log.done.empty());
  uint64_t total = 0;
  // total is the sum of the expected file sizes, so folders and empty files add nothing to the
  // progress total.
  for (const auto& e : fs::recursive_directory_iterator(CorpusDir() / "expected/lzma2_small_window")) {
    if (e.is_regular_file()) total += e.file_size();
  }
  EXPECT_EQ(g_log.total, total);
  EXPECT_EQ(g_log.done.back(), total);
  EXPECT_TRUE(std::is_sorted(g_log.done.begin(), g_log.done.end()));
  // More than three reports shows progress is also reported inside large files.
  EXPECT_GT(g_log.done.size(), 3u) << "large files report while they are written";

  g_log = CallbackLog();
  // The third report stops the extraction. Files completed before that must be whole, with no
  // partial file left.
  g_log.stopAfter = 2;
  ScratchDir stopped("stopped");
  EXPECT_EQ(extractAll(Archive("lzma2_small_window"), stopped.str(), ""), static_cast<uint32_t>(ZYR_ERROR_CANCELLED));
  ExpectOnlyWholeFiles(stopped.path(), "lzma2_small_window");
}

TEST_F(ZyrLibraryTest, AnswersDecideAboutExistingFiles) {
  const fs::path expectedFile = CorpusDir() / "expected/copy/mixed/random.bin";
  struct Case {
    int queryAnswer;
    int confirmAnswer;
    bool readOnly;
    uint32_t error;
    bool replaced;
  };
  // The confirm callback is asked only for a read-only target that the query answer chose to
  // overwrite. Answering 0 there keeps the old content.
  const Case cases[] = {
      {ZYR_QUERY_OVERWRITE, 1, false, 0, true},
      {ZYR_QUERY_KEEP, 1, false, 0, false},
      {ZYR_QUERY_CANCEL, 1, false, ZYR_ERROR_CANCELLED, false},
      {ZYR_QUERY_OVERWRITE, 1, true, 0, true},
      {ZYR_QUERY_OVERWRITE, 0, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "query " << c.queryAnswer << " confirm " << c.confirmAnswer << " read-only " << c.readOnly);
    ScratchDir out("existing");
    const fs::path target = out.path() / "mixed" / "random.bin";
    WriteFile(target, "old content");
    // Removing every write bit makes the target read-only.
    if (c.readOnly) fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
    g_log = CallbackLog();
    g_log.queryAnswer = c.queryAnswer;
    g_log.confirmAnswer = c.confirmAnswer;
    EXPECT_EQ(extractAll(Archive("copy"), out.str(), ""), c.error);
    // target is the only file that exists beforehand, so there is exactly one query.
    EXPECT_EQ(g_log.queryCalls, 1);
    EXPECT_EQ(g_log.confirmCalls, c.readOnly && c.queryAnswer == ZYR_QUERY_OVERWRITE ? 1 : 0);
    if (c.error == 0) {
      ASSERT_FALSE(g_log.done.empty());
      EXPECT_EQ(g_log.done.back(), g_log.total) << "kept files count as done";
    }
    EXPECT_EQ(ReadFile(target) == ReadFile(expectedFile), c.replaced);
    if (!c.replaced) {
      EXPECT_EQ(ReadFile(target), "old content");
    }
  }
}

TEST_F(ZyrLibraryTest, ModeOneDropsTheFolders) {
  ScratchDir out("flat");
  ASSERT_EQ(extractAll(Archive("lzma2_nonsolid"), out.str(), "", ZYR_MODE_NO_PATHS), 0u);
  EXPECT_TRUE(fs::exists(out.path() / "readme.txt"));
  EXPECT_TRUE(fs::exists(out.path() / "bottom.txt"));
  EXPECT_FALSE(fs::exists(out.path() / "mixed"));
  EXPECT_EQ(ReadFile(out.path() / "random.bin"), ReadFile(CorpusDir() / "expected/lzma2_nonsolid/mixed/random.bin"));
}

TEST_F(ZyrLibraryTest, RefusesEveryHostileNameAndWritesNothing) {
  // Each line holds the archive file, a tag ("ansi" marks names that become dangerous only after
  // code-page conversion) and the hostile name, separated by tabs.
  std::ifstream names(CorpusDir() / "hostile" / "names.txt");
  std::string line;
  int count = 0;
  while (std::getline(names, line)) {
    // tab2 is searched from just after tab1. The three parts are cut from the two tab positions.
    const size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    const std::string file = line.substr(0, tab1);
    const std::string where = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string hostile = line.substr(tab2 + 1);
    SCOPED_TRACE(hostile);
    ++count;
#if !defined(_WIN32)
    // Natively names stay Unicode (UTF-8): no conversion can turn these into
    // separators and dots.
    if (where == "ansi") continue;
#endif
    const std::string archive = (CorpusDir() / "hostile" / file).string();
    // Listing is harmless and still works.
    uint32_t error = 0;
    std::vector<std::string> listed;
    list(archive, "", &error, &listed);
    EXPECT_EQ(error, 0u);
    // Each hostile archive holds two entries: the hostile one and ordinary.txt.
    EXPECT_EQ(listed.size(), 2u);

    ScratchDir parent("hostile");
    const fs::path dest = parent.path() / "a" / "b" / "dest";
    fs::create_directories(dest);
    // Extracting everything and extracting by name must both be refused.
    EXPECT_EQ(extractAll(archive, dest.string(), ""), static_cast<uint32_t>(ZYR_ERROR_ILLEGAL_PATH));
    EXPECT_EQ(extractNames(archive, dest.string(), listed, ""), static_cast<uint32_t>(ZYR_ERROR_ILLEGAL_PATH));
    // Nothing at all was written, inside or outside the destination.
    std::vector<std::string> found;
    // The walk starts at parent, two levels above dest, so it also catches files written beside or
    // above dest inside that folder.
    for (const auto& e : fs::recursive_directory_iterator(parent.path())) {
      if (!e.is_directory()) found.push_back(e.path().string());
    }
    EXPECT_TRUE(found.empty()) << found.front();
    // The ordinary entry alone extracts.
    EXPECT_EQ(extractNames(archive, dest.string(), {"ordinary.txt"}, ""), 0u);
    EXPECT_TRUE(fs::exists(dest / "ordinary.txt"));
  }
  // Counted before the native ansi skip, so an empty or unreadable names.txt fails here.
  EXPECT_GT(count, 20);
}

TEST_F(ZyrLibraryTest, NamesOutsideTheCodePageAreRefusedOnlyThere) {
  ScratchDir out("unicode");
#if defined(_WIN32)
  // Neither the snowman nor the CJK characters exist in code page 1252.
  EXPECT_EQ(extractAll(Archive("unicode_names"), out.str(), ""), static_cast<uint32_t>(ZYR_ERROR_ILLEGAL_PATH));
  // The refusal comes before anything is created.
  EXPECT_TRUE(fs::is_empty(out.path()));
#else
  // Natively the same names extract and match the reference tree.
  EXPECT_EQ(extractAll(Archive("unicode_names"), out.str(), ""), 0u);
  for (const std::string& diff : CompareTrees(CorpusDir() / "expected/unicode_names", out.path())) ADD_FAILURE() << diff;
#endif
}

TEST_F(ZyrLibraryTest, NothingIsWrittenThroughALinkInTheDestination) {
  // links/dest/linked points to links/outside (made by the corpus script).
  const fs::path links = CorpusDir() / "links";
  const std::string archive = (links / "through_link.7z").string();
  // The name goes through the link inside dest and is refused with ILLEGAL_PATH.
  EXPECT_EQ(extractNames(archive, (links / "dest").string(), {"linked\\evil.txt"}, ""),
            static_cast<uint32_t>(ZYR_ERROR_ILLEGAL_PATH));
  // outside, the link's target, must stay empty.
  EXPECT_TRUE(fs::is_empty(links / "outside"));
}

TEST_F(ZyrLibraryTest, RefusesMethodsAndDictionariesItCannotHandle) {
  ScratchDir work("limits");
  struct Case {
    const char* what;
    test::OneFolder folder;
    uint32_t error;
  };
  std::vector<Case> cases = {
      {"Deflate64", {0x040109, {}, 100, std::nullopt}, ZYR_ERROR_UNSUPPORTED_METHOD},
      {"Swap4", {0x020304, {}, 100, std::nullopt}, ZYR_ERROR_UNSUPPORTED_METHOD},
  };
#if defined(_WIN32)
  // Refused before anything is allocated.
  cases.push_back({"2 GB PPMd model", {0x030401, {6, 0, 0, 0, 0x80}, 100, std::nullopt}, ZYR_ERROR_OUT_OF_MEMORY});
  // A 3 GB window cannot be had in a 32-bit process: an error, not a crash.
  cases.push_back({"3 GB LZMA window", {0x030101, {0x5D, 0xFF, 0xFF, 0xFF, 0xFF}, 3'000'000'000ull, std::nullopt},
                   ZYR_ERROR_OUT_OF_MEMORY});
  cases.push_back({"3 GB LZMA2 window", {0x21, {40}, 3'000'000'000ull, std::nullopt}, ZYR_ERROR_OUT_OF_MEMORY});
#endif
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The 64 zero bytes are never decoded, since each case is refused before any data is read.
    const test::Bytes packed(64, 0);
    const test::Bytes bytes = test::MakeArchive(packed, test::SingleFileHeader(c.folder, packed.size()));
    const fs::path file = work.path() / ("case" + std::to_string(n++) + ".7z");
    WriteFile(file, std::string(bytes.begin(), bytes.end()));
    uint32_t error = 0;
    // A single listed entry shows the header is sound; only decoding hits the limit.
    EXPECT_EQ(list(file.string(), "", &error).size(), 1u) << "listing needs no decoder";
    ScratchDir out("limits_out");
    EXPECT_EQ(extractAll(file.string(), out.str(), ""), c.error);
  }
}

TEST_F(ZyrLibraryTest, ReadsAnArchiveLargerThan4GiB) {
  // A sparse file: the packed data and the header lie beyond 5 GB, with a hole
  // before them. Offsets must stay 64-bit through every layer, in the 32-bit
  // library too.
  ScratchDir work("sparse");
  const std::string data = "data found beyond the first 4 GiB of the archive\n";
  // 5,000,000,000 exceeds 4 GiB (4,294,967,296), so the offset cannot fit in 32 bits.
  const uint64_t packPos = 5'000'000'000ull;
  const test::Bytes packed(data.begin(), data.end());
  // The CRC comes from zlib's crc32 so that extraction can verify the data it reads from far out.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, packed.data(), static_cast<uInt>(packed.size())));
  const test::Bytes header = test::SingleFileHeader({0x00, {}, packed.size(), crc, u"far.txt"}, packed.size(), packPos);
  // The next-header offset is packPos plus the packed size, so the header follows the data
  // directly.
  const test::Bytes start = test::SignatureHeader(packPos + packed.size(), header);
  test::Bytes tail = packed;
  tail.insert(tail.end(), header.begin(), header.end());
  const fs::path file = work.path() / "sparse.7z";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(start.data()), static_cast<std::streamsize>(start.size()));
  }
  // The file grows to 32 + packPos with a hole, so the tail begins packPos bytes after the 32-byte
  // 7z start header, where the header's pack position points.
  fs::resize_file(file, 32 + packPos);  // the hole
  {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
  }
  // Confirms that the hole and the appended tail are where they must be before the library reads
  // the file.
  ASSERT_EQ(fs::file_size(file), 32 + packPos + tail.size());

  uint32_t error = 0;
  std::vector<std::string> names;
  list(file.string(), "", &error, &names);
  ASSERT_EQ(error, 0u);
  EXPECT_EQ(names, std::vector<std::string>{"far.txt"});
  ScratchDir out("sparse_out");
  ASSERT_EQ(extractAll(file.string(), out.str(), ""), 0u);
  EXPECT_EQ(ReadFile(out.path() / "far.txt"), data);
}

TEST_F(ZyrLibraryTest, AppliesAttributesAndTimes) {
  ScratchDir work("attributes");
  const std::string data = "protected";
  const test::Bytes packed(data.begin(), data.end());
  const uint32_t crc = static_cast<uint32_t>(crc32(0, packed.data(), static_cast<uInt>(packed.size())));
  const uint64_t modified = 0x01D2F00A12345670ull;  // a day in 2017
  // The read-only and hidden attribute bits, which the Windows check below expects with
  // FILE_ATTRIBUTE_READONLY and FILE_ATTRIBUTE_HIDDEN.
  const uint32_t readOnlyHidden = 0x01 | 0x02;
  const test::Bytes bytes = test::MakeArchive(
      packed, test::SingleFileHeader({0x00, {}, packed.size(), crc, u"dir/file.txt", readOnlyHidden, modified}, packed.size()));
  WriteFile(work.path() / "attributes.7z", std::string(bytes.begin(), bytes.end()));
  ScratchDir out("attributes_out");
  ASSERT_EQ(extractAll((work.path() / "attributes.7z").string(), out.str(), ""), 0u);
  const fs::path file = out.path() / "dir" / "file.txt";
  EXPECT_EQ(ReadFile(file), data);
#if defined(_WIN32)
  const DWORD attributes = GetFileAttributesW(file.wstring().c_str());
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN});
  WIN32_FILE_ATTRIBUTE_DATA info;
  ASSERT_TRUE(GetFileAttributesExW(file.wstring().c_str(), GetFileExInfoStandard, &info));
  EXPECT_EQ((uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime, modified);
  // Clearing the attributes lets ScratchDir delete the read-only file.
  SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
#else
  // Natively, read-only shows as the owner write bit being cleared.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none) << "read-only";
  const auto sinceEpoch = std::chrono::file_clock::to_sys(fs::last_write_time(file)).time_since_epoch();
  const int64_t unix100ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
  // 116444736000000000 is the count of 100 ns ticks between 1601 and 1970. Adding it moves the
  // Unix count onto the FILETIME scale used by modified.
  EXPECT_EQ(static_cast<uint64_t>(unix100ns + 116444736000000000LL), modified);
#endif
}

}  // namespace
}  // namespace qm::archive
