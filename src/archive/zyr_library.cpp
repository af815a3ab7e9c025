// The exports of the archive library. Nothing thrown inside may leave them: each
// export catches at its boundary and turns the failure into an error code that
// GetLastArchiveError() gives back to the calling thread.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "archive/crypto.h"
#include "archive/entry_names.h"
#include "archive/extractor.h"
#include "archive/file_system.h"
#include "archive/name_codec.h"
#include "archive/zyr_api.h"

namespace qm::archive {
namespace {

thread_local uint32_t t_lastError = ZYR_OK;

uint32_t CodeOf(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::NotFound: return ZYR_ERROR_NOT_FOUND;
    case ErrorKind::IllegalName: return ZYR_ERROR_ILLEGAL_PATH;
    case ErrorKind::BadArchive:
    case ErrorKind::WrongPassword: return ZYR_ERROR_CANNOT_OPEN;
    case ErrorKind::Cancelled: return ZYR_ERROR_CANCELLED;
    case ErrorKind::DataError: return ZYR_ERROR_DATA;
    case ErrorKind::UnsupportedMethod: return ZYR_ERROR_UNSUPPORTED_METHOD;
    case ErrorKind::WriteFailed: return ZYR_ERROR_WRITE;
    case ErrorKind::OutOfMemory: return ZYR_ERROR_OUT_OF_MEMORY;
    case ErrorKind::InvalidArgument: return ZYR_ERROR_INVALID_ARGUMENT;
    case ErrorKind::EntryNotFound: return ZYR_ERROR_ENTRY_NOT_FOUND;
  }
  return ZYR_ERROR_INTERNAL;
}

// Runs body; a failure becomes the thread's error code and fallback is returned.
template <class Result, class Body>
Result Guarded(Result fallback, Body body) {
  try {
    Result r = body();
    t_lastError = ZYR_OK;
    return r;
  } catch (const ArchiveError& e) {
    t_lastError = CodeOf(e.kind());
  } catch (const std::bad_alloc&) {
    t_lastError = ZYR_ERROR_OUT_OF_MEMORY;
  } catch (...) {
    t_lastError = ZYR_ERROR_INTERNAL;
  }
  return fallback;
}

// The password given as text first, then whatever the callback supplies.
class CallbackPasswords : public PasswordSource {
 public:
  CallbackPasswords(const char* text, ZyrPasswordCallback callback) : text_(text ? text : ""), callback_(callback) {}
  ~CallbackPasswords() override { SecureZero(text_.data(), text_.size()); }

  bool next(std::u16string& password) override {
    if (!textOffered_) {
      textOffered_ = true;
      if (!text_.empty()) {
        password = SystemNameCodec().toWide(text_);
        return true;
      }
    }
    if (!callback_) return false;
    char buffer[ZYR_PASSWORD_BUFFER_SIZE] = {};
    const bool given = callback_(buffer, sizeof buffer) != 0;
    buffer[sizeof buffer - 1] = '\0';
    if (given) password = SystemNameCodec().toWide(std::string(buffer));
    SecureZero(buffer, sizeof buffer);
    return given;
  }

 private:
  std::string text_;
  ZyrPasswordCallback callback_;
  bool textOffered_ = false;
};

std::unique_ptr<ArchiveReader> OpenReader(const char* path, PasswordSource& passwords) {
  if (!path) Fail(ErrorKind::InvalidArgument, "No archive path given");
  return std::make_unique<ArchiveReader>(OpenInputFile(path), &passwords, ReaderLimits::ForThisProcess());
}

struct Listing {
  std::vector<std::string> names;
  std::vector<ZYR_ENTRY> entries;
};

// Open listings by handle: a handle the library did not give out, or gave out
// and took back, is refused instead of being followed.
std::mutex g_listingsMutex;
std::map<const Listing*, std::unique_ptr<Listing>> g_listings;

std::unique_ptr<Listing> MakeListing(const ArchiveReader& reader) {
  auto listing = std::make_unique<Listing>();
  const auto& entries = reader.entries();
  listing->names.reserve(entries.size());
  for (const ArchiveEntry& e : entries) listing->names.push_back(ListingName(e.name, SystemNameCodec()));
  listing->entries.resize(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const ArchiveEntry& e = entries[i];
    ZYR_ENTRY& z = listing->entries[i];
    std::memset(&z, 0, sizeof z);
    z.name = listing->names[i].c_str();
    z.size = e.size;
    z.packedSize = e.packedSize;
    if (e.crc) {
      z.crc = *e.crc;
      z.flags |= ZYR_ENTRY_HAS_CRC;
    }
    if (e.isDirectory) z.flags |= ZYR_ENTRY_DIRECTORY;
    if (e.encrypted) z.flags |= ZYR_ENTRY_ENCRYPTED;
    if (e.modified) {
      z.modified.dwLowDateTime = static_cast<uint32_t>(*e.modified);
      z.modified.dwHighDateTime = static_cast<uint32_t>(*e.modified >> 32);
    }
    uint32_t attributes = e.attributes.value_or(0);
    if (e.isDirectory) attributes |= kAttributeDirectory;
    z.attributes = attributes;
  }
  return listing;
}

class CallbackObserver : public ExtractObserver {
 public:
  CallbackObserver(ZyrProgressCallback progress, ZyrConfirmCallback confirm, ZyrQueryCallback query)
      : progress_(progress), confirm_(confirm), query_(query) {}

  bool progress(const std::string& name, uint64_t done, uint64_t total) override {
    return !progress_ || progress_(name.c_str(), done, total) != 0;
  }
  ExistingFileAnswer existingFile(const std::string& name) override {
    if (!query_) return ExistingFileAnswer::Overwrite;
    switch (query_(name.c_str())) {
      case ZYR_QUERY_OVERWRITE: return ExistingFileAnswer::Overwrite;
      case ZYR_QUERY_CANCEL: return ExistingFileAnswer::Cancel;
      default: return ExistingFileAnswer::Keep;
    }
  }
  bool replaceProtected(const std::string& name, uint32_t attributes) override {
    return !confirm_ || confirm_(name.c_str(), attributes) != 0;
  }

 private:
  ZyrProgressCallback progress_;
  ZyrConfirmCallback confirm_;
  ZyrQueryCallback query_;
};

std::string NormalizedTarget(const char* name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

std::vector<size_t> ChooseEntries(const ArchiveReader& reader, uint32_t operation, const TSZW_TARGETFILES* targets) {
  const auto& entries = reader.entries();
  std::vector<size_t> chosen;
  if (operation == ZYR_EXTRACT_ALL) {
    for (size_t i = 0; i < entries.size(); ++i) chosen.push_back(i);
    return chosen;
  }
  if (operation != ZYR_EXTRACT_TARGETS) Fail(ErrorKind::InvalidArgument, "Unknown extraction operation");
  if (!targets || (targets->count > 0 && !targets->names)) Fail(ErrorKind::InvalidArgument, "No target list given");
  std::unordered_map<std::string, std::vector<size_t>> byName;
  for (size_t i = 0; i < entries.size(); ++i) byName[ListingName(entries[i].name, SystemNameCodec())].push_back(i);
  std::set<size_t> picked;
  for (uint32_t t = 0; t < targets->count; ++t) {
    const char* name = targets->names[t];
    if (!name) Fail(ErrorKind::InvalidArgument, "A target name is missing");
    auto it = byName.find(NormalizedTarget(name));
    if (it == byName.end()) Fail(ErrorKind::EntryNotFound, std::string("\"") + name + "\" is not in the archive");
    picked.insert(it->second.begin(), it->second.end());
  }
  return {picked.begin(), picked.end()};
}

}  // namespace
}  // namespace qm::archive

using namespace qm::archive;

extern "C" {

ZYR_HANDLE ZYR_CALL OpenListArchive(const char* archivePath, uint32_t flags, ZyrPasswordCallback passwordCallback,
                                    void* reserved1, void* reserved2, void* reserved3, const char* password,
                                    ZYR_ENTRY** entries, uint32_t* entryCount) {
  (void)flags, (void)reserved1, (void)reserved2, (void)reserved3;
  return Guarded<ZYR_HANDLE>(nullptr, [&]() -> ZYR_HANDLE {
    if (!entries || !entryCount) Fail(ErrorKind::InvalidArgument, "No place for the entries given");
    *entries = nullptr;
    *entryCount = 0;
    CallbackPasswords passwords(password, passwordCallback);
    std::unique_ptr<ArchiveReader> reader = OpenReader(archivePath, passwords);
    std::unique_ptr<Listing> listing = MakeListing(*reader);
    if (listing->entries.size() > UINT32_MAX) Fail(ErrorKind::BadArchive, "The archive has too many entries");
    Listing* handle = listing.get();
    {
      std::lock_guard<std::mutex> lock(g_listingsMutex);
      g_listings.emplace(handle, std::move(listing));
    }
    *entries = handle->entries.empty() ? nullptr : handle->entries.data();
    *entryCount = static_cast<uint32_t>(handle->entries.size());
    return handle;
  });
}

int ZYR_CALL CloseListArchive(ZYR_HANDLE handle) {
  return Guarded<int>(0, [&]() -> int {
    std::unique_ptr<Listing> listing;
    {
      std::lock_guard<std::mutex> lock(g_listingsMutex);
      auto it = g_listings.find(static_cast<const Listing*>(handle));
      if (it == g_listings.end()) Fail(ErrorKind::InvalidArgument, "Unknown listing handle");
      listing = std::move(it->second);
      g_listings.erase(it);
    }
    return 1;
  });
}

int ZYR_CALL ExtractArchive(const char* archivePath, uint32_t operation, const char* destination,
                            const TSZW_TARGETFILES* targets, uint32_t mode, const char* password,
                            ZyrPasswordCallback passwordCallback, ZyrProgressCallback progressCallback,
                            ZyrConfirmCallback confirmCallback, ZyrQueryCallback queryCallback) {
  return Guarded<int>(0, [&]() -> int {
    if (!destination || !*destination) Fail(ErrorKind::InvalidArgument, "No destination folder given");
    if (mode != ZYR_MODE_FULL_PATHS && mode != ZYR_MODE_NO_PATHS) Fail(ErrorKind::InvalidArgument, "Unknown mode value");
    CallbackPasswords passwords(password, passwordCallback);
    std::unique_ptr<ArchiveReader> reader = OpenReader(archivePath, passwords);
    std::vector<size_t> chosen = ChooseEntries(*reader, operation, targets);
    CallbackObserver observer(progressCallback, confirmCallback, queryCallback);
    ExtractOptions options;
    options.keepFolders = mode == ZYR_MODE_FULL_PATHS;
    options.threads = std::max(1u, std::thread::hardware_concurrency());
    std::unique_ptr<FileSystem> fs = CreateLocalFileSystem();
    ExtractEntries(*reader, chosen, destination, *fs, SystemNameCodec(), observer, options);
    return 1;
  });
}

uint32_t ZYR_CALL GetLastArchiveError(void) { return t_lastError; }

}  // extern "C"
