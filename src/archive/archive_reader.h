// Reading a 7z archive: the headers (also packed or encrypted ones), the entry
// list, and the data of chosen entries, checked against their CRCs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/aes_stream.h"
#include "archive/archive_database.h"
#include "archive/folder_decoder.h"
#include "archive/streams.h"

namespace qm::archive {

// Passwords to try, in order, for an encrypted archive. Asked only when the
// archive turns out to need one, and again after a password failed.
class PasswordSource {
 public:
  virtual ~PasswordSource() = default;
  // Stores the next password and answers true, or answers false when there is
  // no other password to try.
  virtual bool next(std::u16string& password) = 0;
};

// Receives the data of one entry. Without commit() (the data failed its check or
// extraction stopped) the entry must leave no trace. With folders decoded in
// parallel, write() and commit() run on a decoding thread.
class EntryWriter {
 public:
  virtual ~EntryWriter() = default;
  virtual void write(const uint8_t* data, size_t size) = 0;
  virtual void commit() = 0;
};

// What extraction hands over. Every call comes on the thread that called
// extract(), one at a time, also when folders are decoded in parallel.
class ExtractSink {
 public:
  virtual ~ExtractSink() = default;
  // Called for each chosen entry with data, in archive order within its
  // folder; null skips it.
  virtual std::unique_ptr<EntryWriter> open(size_t entryIndex) = 0;
  // Bytes of opened entries were written (a sum since the last call); may stop
  // the extraction by throwing.
  virtual void advance(uint64_t bytes) { (void)bytes; }
  // An entry's data was checked and committed: it is complete where the
  // writer put it, and can be used while later folders are still decoded.
  virtual void completed(size_t entryIndex) { (void)entryIndex; }
};

class ArchiveReader {
 public:
  // Reads the headers. Fails with BadArchive (not an archive, damaged,
  // truncated), WrongPassword (encrypted headers and no working password) or
  // UnsupportedMethod.
  ArchiveReader(std::unique_ptr<RandomAccessFile> file, PasswordSource* passwords, const ReaderLimits& limits);
  ~ArchiveReader();

  const std::vector<ArchiveEntry>& entries() const { return db_.entries; }

  // Streams the data of the chosen entries (entries with hasStream whose flag is
  // set in chosen) to the sink. A damaged encrypted folder whose files have not
  // been written yet is taken as a wrong password: the next password is tried,
  // and WrongPassword ends the extraction when there is none.
  //
  // With threads > 1, independent folders are decoded side by side on up to
  // that many threads, as many at a time as the memory budget of the limits
  // allows. The first failure stops the others; what they had not committed is
  // dropped.
  void extract(const std::vector<bool>& chosen, ExtractSink& sink, unsigned threads = 1);

  // Where the decoded entries of one folder go: straight to the sink, or from
  // a decoding thread through the thread that called extract().
  class FolderOutput {
   public:
    virtual ~FolderOutput() = default;
    virtual std::unique_ptr<EntryWriter> open(size_t entryIndex) = 0;
    virtual void wrote(size_t bytes) = 0;
    virtual void completed(size_t entryIndex) = 0;
  };

 private:
  class Keys;
  void readHeaders();
  std::vector<uint8_t> decodeHeaderFolder(StreamsInfo& streams);
  void locatePackStreams(StreamsInfo& streams) const;
  void extractFolder(size_t folder, const std::vector<size_t>& folderEntries, const std::vector<bool>& chosen,
                     FolderOutput& output, bool& committed);
  void extractSequentially(size_t folder, const std::vector<size_t>& folderEntries, const std::vector<bool>& chosen,
                           ExtractSink& sink);
  void extractParallel(const std::vector<size_t>& folders, const std::vector<std::vector<size_t>>& byFolder,
                       const std::vector<bool>& chosen, ExtractSink& sink, unsigned threads);

  std::unique_ptr<RandomAccessFile> file_;
  ReaderLimits limits_;
  std::unique_ptr<Keys> keys_;
  Database db_;
};

}  // namespace qm::archive
