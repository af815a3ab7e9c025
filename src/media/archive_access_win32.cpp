// Archive extraction through zyr.lib, with the engine's answers to its callbacks.
#include "archive/zyr_client.h"
#include "media/media_services_win32.h"

namespace qm::media {

namespace {

class LibraryArchives : public ArchiveAccess {
 public:
  ArchiveOutcome Extract(const std::string& archive, const std::string& password, const std::string& destination,
                         const ArchiveProgress& progress, bool answerFlag, bool libraryFlag) override {
    archive::ArchiveExtractResult result =
        archive::ArchiveExtract(archive, password, destination, progress, answerFlag, libraryFlag);
    // The library's last code becomes the outcome's code, and its file list is moved rather than
    // copied.
    return {result.ok, result.errorText, result.lastCode, std::move(result.files)};
  }
};

}  // namespace

ArchiveAccess& LibraryArchiveAccess() {
  // One adapter per process, built on the first call; the language initializes the static once
  // even when threads reach it together.
  static LibraryArchives archives;
  return archives;
}

}  // namespace qm::media
