#include "archive/archive_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "archive/archive_error.h"
#include "archive/archive_start.h"
#include "archive/header_parser.h"
#include "archive/text_encoding.h"

namespace qm::archive {
namespace {

// Headers may be packed again and again; real writers pack them once.
constexpr int kMaxHeaderLevels = 4;
// A password callback that keeps answering is asked this often at most.
constexpr int kMaxPasswordAttempts = 16;
// Entry data goes to the writer in pieces of at most this size.
constexpr size_t kChunk = 1 << 18;

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
  while (size > 0) {
    uInt chunk = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    crc = static_cast<uint32_t>(crc32(crc, data, chunk));
    data += chunk;
    size -= chunk;
  }
  return crc;
}

}  // namespace

// The password in use and the keys made from it. Deriving a key costs up to a
// few seconds, and every folder of an archive usually shares salt and rounds, so
// keys are kept per (rounds, salt, password).
class ArchiveReader::Keys : public KeySource {
 public:
  explicit Keys(PasswordSource* source) : source_(source) {}
  ~Keys() override {
    for (std::u16string& p : rejected_) Wipe(p);
    if (current_) Wipe(*current_);
    for (Cached& c : cache_) Wipe(c.password);
  }

  // Folders decoded in parallel ask from several threads; the password is
  // settled by then.
  AesKey key(const AesParameters& params) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!current_) advance();
    for (const Cached& c : cache_) {
      if (c.cyclesPower == params.cyclesPower && c.salt == params.salt && c.password == *current_) return c.key;
    }
    Cached c{params.cyclesPower, params.salt, *current_, DeriveAesKey(params, *current_)};
    cache_.push_back(c);
    return c.key;
  }

  // The current password failed: move on to the next one.
  void reject() {
    if (current_) {
      rejected_.push_back(*current_);
      Wipe(*current_);
      current_.reset();
    }
    advance();
  }

 private:
  struct Cached {
    unsigned cyclesPower;
    std::vector<uint8_t> salt;
    std::u16string password;
    AesKey key;
  };
  static void Wipe(std::u16string& s) { SecureZero(s.data(), s.size() * sizeof(char16_t)); }

  void advance() {
    std::u16string candidate;
    while (source_ && attempts_ < kMaxPasswordAttempts && source_->next(candidate)) {
      ++attempts_;
      if (std::find(rejected_.begin(), rejected_.end(), candidate) == rejected_.end()) {
        current_ = candidate;
        Wipe(candidate);
        return;
      }
    }
    Wipe(candidate);
    Fail(ErrorKind::WrongPassword, rejected_.empty() ? "The archive is encrypted and no password was given"
                                                     : "The password is wrong");
  }

  std::mutex mutex_;
  PasswordSource* source_;
  int attempts_ = 0;
  std::optional<std::u16string> current_;
  std::vector<std::u16string> rejected_;
  std::vector<Cached> cache_;
};

ArchiveReader::ArchiveReader(std::unique_ptr<RandomAccessFile> file, PasswordSource* passwords, const ReaderLimits& limits)
    : file_(std::move(file)), limits_(limits), keys_(std::make_unique<Keys>(passwords)) {
  readHeaders();
}

ArchiveReader::~ArchiveReader() = default;

void ArchiveReader::locatePackStreams(StreamsInfo& streams) const {
  const uint64_t fileSize = file_->size();
  uint64_t offset = kSignatureHeaderSize + streams.packPos;
  if (offset < streams.packPos) Fail(ErrorKind::BadArchive, "The archive header is damaged: packed data offset overflows");
  streams.packOffsets.clear();
  for (uint64_t size : streams.packSizes) {
    if (offset > fileSize || size > fileSize - offset) {
      Fail(ErrorKind::BadArchive, "The archive is truncated: packed data ends beyond the end of the file");
    }
    streams.packOffsets.push_back(offset);
    offset += size;
  }
}

std::vector<uint8_t> ArchiveReader::decodeHeaderFolder(StreamsInfo& streams) {
  if (streams.folders.empty()) Fail(ErrorKind::BadArchive, "The archive header is damaged: no header folder");
  locatePackStreams(streams);
  const Folder& folder = streams.folders[0];
  const uint64_t size = folder.unpackSize();
  if (size > limits_.maxHeaderSize) Fail(ErrorKind::BadArchive, "The archive header is too large");
  const bool encrypted = FolderIsEncrypted(folder);
  for (;;) {
    try {
      FolderDecoder decoder(*file_, streams, 0, limits_, keys_.get());
      std::vector<uint8_t> data(static_cast<size_t>(size));
      ReadExact(decoder.output(), data.data(), data.size(), "the archive header");
      if (folder.crc && Crc32(0, data.data(), data.size()) != *folder.crc) {
        Fail(ErrorKind::DataError, "The archive header fails its CRC check");
      }
      // A wrong password can still produce a header that parses; try it here.
      if (encrypted) {
        if (HeaderKindOf(data.data(), data.size()) == HeaderKind::Plain) {
          ParseHeader(data.data(), data.size());
        } else {
          ParseEncodedHeader(data.data(), data.size());
        }
      }
      return data;
    } catch (const ArchiveError& e) {
      const bool passwordRelated = e.kind() == ErrorKind::DataError || e.kind() == ErrorKind::BadArchive ||
                                   e.kind() == ErrorKind::UnsupportedMethod;
      if (encrypted && passwordRelated) {
        keys_->reject();
        continue;
      }
      if (e.kind() == ErrorKind::DataError) Fail(ErrorKind::BadArchive, std::string("The archive header is damaged: ") + e.what());
      throw;
    }
  }
}

void ArchiveReader::readHeaders() {
  // A self-extracting program: everything is read relative to where the
  // archive starts.
  const uint64_t archiveStart = FindArchiveStart(*file_, limits_.maxHeaderSize);
  if (archiveStart != 0) file_ = std::make_unique<FileTail>(std::move(file_), archiveStart);
  uint8_t start[kSignatureHeaderSize];
  if (file_->readAt(0, start, sizeof start) != sizeof start) Fail(ErrorKind::BadArchive, "The file is not a 7z archive");
  const SignatureHeader sig = ParseSignatureHeader(start, sizeof start);
  if (sig.nextHeaderSize == 0) return;  // an archive without entries
  const uint64_t fileSize = file_->size();
  const uint64_t headerStart = kSignatureHeaderSize + sig.nextHeaderOffset;
  if (headerStart < sig.nextHeaderOffset || headerStart > fileSize || sig.nextHeaderSize > fileSize - headerStart) {
    Fail(ErrorKind::BadArchive, "The archive is truncated: its header lies beyond the end of the file");
  }
  if (sig.nextHeaderSize > limits_.maxHeaderSize) Fail(ErrorKind::BadArchive, "The archive header is too large");
  std::vector<uint8_t> header(static_cast<size_t>(sig.nextHeaderSize));
  if (file_->readAt(headerStart, header.data(), header.size()) != header.size()) {
    Fail(ErrorKind::BadArchive, "The archive is truncated");
  }
  if (Crc32(0, header.data(), header.size()) != sig.nextHeaderCrc) Fail(ErrorKind::BadArchive, "The archive header fails its CRC check");

  for (int level = 0;; ++level) {
    if (HeaderKindOf(header.data(), header.size()) == HeaderKind::Plain) break;
    if (level == kMaxHeaderLevels) Fail(ErrorKind::BadArchive, "The archive header is packed too many times");
    StreamsInfo streams = ParseEncodedHeader(header.data(), header.size());
    header = decodeHeaderFolder(streams);
  }
  db_ = ParseHeader(header.data(), header.size());
  locatePackStreams(db_.streams);
}

namespace {

class DirectOutput : public ArchiveReader::FolderOutput {
 public:
  explicit DirectOutput(ExtractSink& sink) : sink_(sink) {}
  std::unique_ptr<EntryWriter> open(size_t entryIndex) override { return sink_.open(entryIndex); }
  void wrote(size_t bytes) override {
    if (bytes != 0) sink_.advance(bytes);
  }
  void completed(size_t entryIndex) override { sink_.completed(entryIndex); }

 private:
  ExtractSink& sink_;
};

}  // namespace

void ArchiveReader::extract(const std::vector<bool>& chosen, ExtractSink& sink, unsigned threads) {
  std::vector<std::vector<size_t>> byFolder(db_.streams.folders.size());
  std::vector<bool> wanted(db_.streams.folders.size(), false);
  for (size_t i = 0; i < db_.entries.size(); ++i) {
    const ArchiveEntry& e = db_.entries[i];
    if (!e.hasStream) continue;
    byFolder[e.folder].push_back(i);
    if (i < chosen.size() && chosen[i]) wanted[e.folder] = true;
  }
  std::vector<size_t> folders;
  for (size_t f = 0; f < byFolder.size(); ++f) {
    if (wanted[f]) folders.push_back(f);
  }
  if (threads > 1 && folders.size() > 1) {
    // The password is settled on an encrypted folder alone first: a wrong one
    // shows as damage there, and the next one is tried.
    auto encrypted = std::find_if(folders.begin(), folders.end(),
                                  [&](size_t f) { return FolderIsEncrypted(db_.streams.folders[f]); });
    if (encrypted != folders.end()) {
      extractSequentially(*encrypted, byFolder[*encrypted], chosen, sink);
      folders.erase(encrypted);
    }
    extractParallel(folders, byFolder, chosen, sink, threads);
    return;
  }
  for (size_t f : folders) extractSequentially(f, byFolder[f], chosen, sink);
}

void ArchiveReader::extractSequentially(size_t folder, const std::vector<size_t>& folderEntries,
                                        const std::vector<bool>& chosen, ExtractSink& sink) {
  const bool encrypted = FolderIsEncrypted(db_.streams.folders[folder]);
  DirectOutput output(sink);
  for (;;) {
    bool committed = false;
    try {
      extractFolder(folder, folderEntries, chosen, output, committed);
      return;
    } catch (const ArchiveError& e) {
      // Damaged data before anything of the folder was written: with an
      // encrypted folder that is the mark of a wrong key.
      if (!encrypted || committed || e.kind() != ErrorKind::DataError) throw;
      keys_->reject();
    }
  }
}

void ArchiveReader::extractFolder(size_t folder, const std::vector<size_t>& folderEntries, const std::vector<bool>& chosen,
                                  FolderOutput& output, bool& committed) {
  size_t last = 0;
  for (size_t k = 0; k < folderEntries.size(); ++k) {
    if (folderEntries[k] < chosen.size() && chosen[folderEntries[k]]) last = k;
  }
  FolderDecoder decoder(*file_, db_.streams, folder, limits_, keys_.get());
  InStream& out = decoder.output();
  for (size_t k = 0; k <= last; ++k) {
    const size_t index = folderEntries[k];
    const ArchiveEntry& entry = db_.entries[index];
    std::unique_ptr<EntryWriter> writer;
    if (index < chosen.size() && chosen[index]) writer = output.open(index);
    uint32_t crc = 0;
    uint64_t left = entry.size;
    while (left > 0) {
      // Straight from the decoder's window: no copy on the way to the file.
      const uint8_t* data = nullptr;
      size_t n = out.peek(data, static_cast<size_t>(std::min<uint64_t>(kChunk, left)));
      if (n == 0) Fail(ErrorKind::DataError, "The data of \"" + Utf16ToUtf8(entry.name) + "\" ends early");
      if (writer) {
        crc = Crc32(crc, data, n);
        writer->write(data, n);
      }
      // Also for data passed over: a stop is noticed there too.
      output.wrote(writer ? n : 0);
      left -= n;
    }
    if (writer) {
      if (entry.crc && crc != *entry.crc) {
        Fail(ErrorKind::DataError, "The data of \"" + Utf16ToUtf8(entry.name) + "\" fails its CRC check");
      }
      writer->commit();
      committed = true;
      output.completed(index);
    }
  }
}

}  // namespace qm::archive
