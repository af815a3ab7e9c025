// Folders decoded side by side: the same files as one at a time, the sink
// called from the calling thread only, the memory budget kept, and a failure or
// a cancel stopping everything without leaving a partial file.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "archive/extractor.h"
#include "archive/file_system.h"
#include "archive/name_codec.h"
#include "test_support.h"

namespace qm::archive {
namespace {

namespace fs = std::filesystem;
using test::CorpusDir;
using test::ScratchDir;

// The number of threads handed to the reader and the extractor; the tests below need more than one
// folder decoding at once.
const unsigned kThreads = 4;

// The corpus archive whose 12 entries with data are checked against the files under
// expected/many_blocks.
std::string ArchivePath() { return (CorpusDir() / "archives" / "many_blocks.7z").string(); }

// Keeps every entry's data in memory and notes on which threads it was called.
class RecordingSink : public ExtractSink {
 public:
  // Taken when the sink is built, so the sink must be constructed on the test's own thread;
  // noteCaller compares every sink call against it.
  const std::thread::id caller = std::this_thread::get_id();
  // Guards data, writingThreads, openWriters and mostOpenWriters, which Writer touches from
  // decoding threads; completedEntries and sinkCallsElsewhere go unlocked because the test expects
  // their callers on the calling thread.
  std::mutex mutex;
  std::map<size_t, std::string> data;
  std::set<size_t> completedEntries;
  std::set<std::thread::id> writingThreads;
  int sinkCallsElsewhere = 0;
  // openWriters rises in open() and falls in ~Writer, so mostOpenWriters is the peak number of
  // entries being written at the same time.
  int openWriters = 0, mostOpenWriters = 0;

  std::unique_ptr<EntryWriter> open(size_t entryIndex) override {
    noteCaller();
    std::lock_guard<std::mutex> lock(mutex);
    mostOpenWriters = std::max(mostOpenWriters, ++openWriters);
    return std::make_unique<Writer>(*this, entryIndex);
  }
  void advance(uint64_t) override { noteCaller(); }
  void completed(size_t entryIndex) override {
    noteCaller();
    completedEntries.insert(entryIndex);
  }

 private:
  void noteCaller() {
    if (std::this_thread::get_id() != caller) ++sinkCallsElsewhere;
  }
  // Appends each block to its entry's string and records the writing thread; commit keeps nothing
  // extra because the data is already in the sink.
  struct Writer : EntryWriter {
    Writer(RecordingSink& sink, size_t entry) : sink(sink), entry(entry) {}
    ~Writer() override {
      std::lock_guard<std::mutex> lock(sink.mutex);
      --sink.openWriters;
    }
    void write(const uint8_t* p, size_t n) override {
      std::lock_guard<std::mutex> lock(sink.mutex);
      sink.writingThreads.insert(std::this_thread::get_id());
      sink.data[entry].append(reinterpret_cast<const char*>(p), n);
    }
    void commit() override {}
    RecordingSink& sink;
    size_t entry;
  };
};

// Only the parallel memory budget differs from the process defaults, so each test picks how many
// folders may be decoded together.
std::unique_ptr<ArchiveReader> Open(const std::string& path, uint64_t budget) {
  ReaderLimits limits = ReaderLimits::ForThisProcess();
  limits.parallelMemory = budget;
  return std::make_unique<ArchiveReader>(OpenInputFile(path), nullptr, limits);
}

class ParallelExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CorpusDir().empty()) GTEST_SKIP() << "QM_ARCHIVE_CORPUS is not set (run through ctest)";
  }
};

TEST_F(ParallelExtractionTest, DecodesFoldersOnOtherThreadsAndCallsTheSinkFromTheCallerOnly) {
  auto reader = Open(ArchivePath(), uint64_t{1} << 30);
  RecordingSink sink;
  reader->extract(std::vector<bool>(reader->entries().size(), true), sink, kThreads);
  EXPECT_EQ(sink.sinkCallsElsewhere, 0);
  // The caller never writing shows the bytes came straight from the decoding threads, while open,
  // advance and completed stayed on the caller.
  EXPECT_FALSE(sink.writingThreads.count(sink.caller)) << "the data is written by the decoding threads";
  size_t files = 0;
  for (size_t i = 0; i < reader->entries().size(); ++i) {
    const ArchiveEntry& e = reader->entries()[i];
    // Entries without a stream have no data to compare and are not counted among the 12 files.
    if (!e.hasStream) continue;
    ++files;
    const fs::path name = fs::path(std::string(e.name.begin(), e.name.end()));
    EXPECT_EQ(sink.data[i], test::ReadFile(CorpusDir() / "expected" / "many_blocks" / name)) << name;
    EXPECT_TRUE(sink.completedEntries.count(i)) << name << " was never handed over";
  }
  EXPECT_EQ(files, 12u);
}

TEST_F(ParallelExtractionTest, AFolderOverTheMemoryBudgetIsDecodedAlone) {
  // A budget of one byte is smaller than any folder, so every folder must be decoded alone and at
  // most one writer may be open at a time.
  auto reader = Open(ArchivePath(), 1);
  RecordingSink sink;
  reader->extract(std::vector<bool>(reader->entries().size(), true), sink, kThreads);
  EXPECT_EQ(sink.mostOpenWriters, 1);
  EXPECT_EQ(sink.completedEntries.size(), 12u);
}

// Collects every file under root whose name starts with "~zyr"; rfind with position 0 is a prefix
// test.
std::vector<std::string> TemporaryFiles(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.path().filename().string().rfind("~zyr", 0) == 0) found.push_back(e.path().string());
  }
  return found;
}

class StopAfter : public ExtractObserver {
 public:
  explicit StopAfter(int calls) : calls_(calls) {}
  // Decrements before comparing: with calls_ 2 the first call returns true (1 > 0), and the second
  // returns false (0 > 0), which asks for the cancel.
  bool progress(const std::string&, uint64_t, uint64_t) override { return --calls_ > 0; }
  void fileCompleted(const std::string& name) override { completed.push_back(name); }
  std::vector<std::string> completed;

 private:
  int calls_;
};

// Files written completely stay; nothing half-written does.
void ExpectOnlyWholeFiles(const fs::path& out) {
  // gtest evaluates the message only on failure, so front() is only called when the list is not
  // empty.
  EXPECT_TRUE(TemporaryFiles(out).empty()) << TemporaryFiles(out).front();
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (!e.is_regular_file()) continue;
    // Each file left in the output must equal its expected file byte for byte, so a truncated file
    // counts as a failure even without the prefix.
    const fs::path rel = fs::relative(e.path(), out);
    EXPECT_EQ(test::ReadFile(e.path()), test::ReadFile(CorpusDir() / "expected" / "many_blocks" / rel)) << rel;
  }
}

TEST_F(ParallelExtractionTest, ACancelStopsEveryThreadWithinASecond) {
  ScratchDir out("parallel_cancel");
  auto reader = Open(ArchivePath(), uint64_t{1} << 30);
  std::vector<size_t> all(reader->entries().size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  auto files = CreateLocalFileSystem();
  StopAfter observer(2);
  ExtractOptions options;
  options.threads = kThreads;
  const auto start = std::chrono::steady_clock::now();
  try {
    ExtractEntries(*reader, all, out.str(), *files, Utf8NameCodec(), observer, options);
    ADD_FAILURE() << "not cancelled";
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Cancelled) << e.what();
  }
  // Threads still decoding after the cancel would push the throw past this limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // Fewer than all 12 files completed shows the cancel stopped the work before the end.
  EXPECT_LT(observer.completed.size(), 12u);
  ExpectOnlyWholeFiles(out.path());
}

TEST_F(ParallelExtractionTest, TheFirstFailureStopsTheOthersAndLeavesNoPartialFile) {
  // Damage in the packed data of a folder in the middle.
  std::string archive = test::ReadFile(ArchivePath());
  // XOR with a nonzero value always changes the byte, so the archive is guaranteed to differ.
  archive[archive.size() / 2] ^= 0x55;
  ScratchDir work("parallel_damage");
  test::WriteFile(work.path() / "damaged.7z", archive);
  ScratchDir out("parallel_damage_out");
  auto reader = Open((work.path() / "damaged.7z").string(), uint64_t{1} << 30);
  std::vector<size_t> all(reader->entries().size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  auto files = CreateLocalFileSystem();
  // 1 << 30 calls are never reached, so only the damage can end this run early.
  StopAfter observer(1 << 30);
  ExtractOptions options;
  options.threads = kThreads;
  try {
    ExtractEntries(*reader, all, out.str(), *files, Utf8NameCodec(), observer, options);
    ADD_FAILURE() << "damage not noticed";
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::DataError) << e.what();
  }
  // Fewer than 12 completed files shows the failure stopped the other threads instead of letting
  // them run to the end.
  EXPECT_LT(observer.completed.size(), 12u);
  ExpectOnlyWholeFiles(out.path());
}

}  // namespace
}  // namespace qm::archive
