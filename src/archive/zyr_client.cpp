#include "archive/zyr_client.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "archive/archive_texts.h"
#include "archive/zyr_api.h"

namespace qm::archive {
namespace {

// The library's callbacks carry no context argument: the operation running on
// this thread is found here. Each library call is one operation.
struct Operation {
  const std::string* password = nullptr;
  int passwordCalls = 0;
  const ArchiveProgressFn* progress = nullptr;
  bool answerFlag = false;
  // An exception thrown by the caller's progress function inside the call: it
  // stops the extraction and its message becomes the error text.
  bool threw = false;
  std::string exceptionMessage;
};

thread_local Operation* t_operation = nullptr;

class OperationScope {
 public:
  explicit OperationScope(Operation& op) : previous_(t_operation) { t_operation = &op; }
  ~OperationScope() { t_operation = previous_; }

 private:
  Operation* previous_;
};

// The password once per operation: a second request means it was wrong.
int ZYR_CALL PasswordCallback(char* buffer, uint32_t bufferSize) {
  try {
    Operation* op = t_operation;
    if (!op || !buffer || bufferSize == 0 || op->passwordCalls++ > 0) return 0;
    const std::string& password = op->password ? *op->password : std::string();
    const size_t n = std::min<size_t>(password.size(), bufferSize - 1);
    std::memcpy(buffer, password.data(), n);
    buffer[n] = '\0';
    return 1;
  } catch (...) {
    return 0;
  }
}

int ZYR_CALL ProgressCallback(const char* fileName, uint64_t done, uint64_t total) {
  try {
    Operation* op = t_operation;
    if (!op || !op->progress || !*op->progress) return 1;
    return (*op->progress)(fileName ? fileName : "", done, total) ? 1 : 0;
  } catch (const std::exception& e) {
    Operation* op = t_operation;
    if (op && !op->threw) {
      op->threw = true;
      op->exceptionMessage = e.what();
    }
    return 0;
  } catch (...) {
    Operation* op = t_operation;
    if (op && !op->threw) {
      op->threw = true;
      op->exceptionMessage = "Unknown exception in the progress report";
    }
    return 0;
  }
}

int ZYR_CALL ConfirmCallback(const char*, uint32_t) { return 1; }

int ZYR_CALL QueryCallback(const char*) {
  Operation* op = t_operation;
  return op && op->answerFlag ? static_cast<int>(ZYR_QUERY_OVERWRITE) : static_cast<int>(ZYR_QUERY_KEEP);
}

// Lists into names (and the names of the files, not folders, into files when
// given); on failure returns the library's error code.
uint32_t ListNames(const std::string& archivePath, const std::string& password, std::vector<std::string>& names,
                   std::vector<std::string>* files = nullptr) {
  Operation op;
  op.password = &password;
  OperationScope scope(op);
  ZYR_ENTRY* entries = nullptr;
  uint32_t count = 0;
  ZYR_HANDLE handle = OpenListArchive(archivePath.c_str(), 0, PasswordCallback, nullptr, nullptr, nullptr,
                                      password.c_str(), &entries, &count);
  if (!handle) {
    uint32_t code = GetLastArchiveError();
    return code != 0 ? code : static_cast<uint32_t>(ZYR_ERROR_INTERNAL);
  }
  try {
    names.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      names.emplace_back(entries[i].name ? entries[i].name : "");
      if (files && !(entries[i].flags & ZYR_ENTRY_DIRECTORY)) files->push_back(names.back());
    }
  } catch (...) {
    CloseListArchive(handle);
    throw;
  }
  CloseListArchive(handle);
  return 0;
}

}  // namespace

ArchiveListResult ArchiveList(const std::string& archivePath, const std::string& password) {
  ArchiveListResult result;
  try {
    uint32_t code = ListNames(archivePath, password, result.names);
    if (code != 0) {
      result.names.clear();
      result.errorText = ListingErrorText(code);
      return result;
    }
    result.ok = true;
  } catch (const std::exception& e) {
    result.names.clear();
    result.errorText = e.what();
  }
  return result;
}

ArchiveExtractResult ArchiveExtract(const std::string& archivePath, const std::string& password,
                                    const std::string& destination, const ArchiveProgressFn& progress,
                                    bool answerFlag, bool libraryFlag) {
  ArchiveExtractResult result;
  try {
    std::vector<std::string> names, files;
    uint32_t code = ListNames(archivePath, password, names, &files);
    if (code != 0) {
      result.lastCode = code;
      result.errorText = ListingErrorText(code);
      return result;
    }
    std::vector<const char*> pointers;
    pointers.reserve(names.size());
    for (const std::string& n : names) pointers.push_back(n.c_str());
    TSZW_TARGETFILES targets;
    targets.names = pointers.data();
    targets.count = static_cast<uint32_t>(pointers.size());

    Operation op;
    op.password = &password;
    op.progress = &progress;
    op.answerFlag = answerFlag;
    OperationScope scope(op);
    const uint32_t mode = libraryFlag ? ZYR_MODE_FULL_PATHS : ZYR_MODE_NO_PATHS;
    if (!ExtractArchive(archivePath.c_str(), 1, destination.c_str(), &targets, mode, password.c_str(), PasswordCallback,
                        ProgressCallback, ConfirmCallback, QueryCallback)) {
      code = GetLastArchiveError();
      result.lastCode = code != 0 ? code : static_cast<uint32_t>(ZYR_ERROR_INTERNAL);
      result.errorText = op.threw ? op.exceptionMessage : ExtractionErrorText(result.lastCode);
      return result;
    }
    result.ok = true;
    result.files = std::move(files);
  } catch (const std::exception& e) {
    result.errorText = e.what();
  }
  return result;
}

ResourceExtractResult ExtractResources(const std::string& archivePath, const std::string& destinationFolder) {
  ArchiveExtractResult r = ArchiveExtract(archivePath, std::string(), destinationFolder, ArchiveProgressFn(), true, true);
  return {r.ok, r.errorText};
}

}  // namespace qm::archive
