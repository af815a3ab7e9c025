// The extraction of a web media archive into the data folder (the thread
// TExtractMedia): the archive is extracted into the extraction folder, the
// files the web media file map names are placed in their sub-folders, and the
// rest of the archive's top folder moves to the same place below the data
// folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "media/archive_access.h"

namespace qm {
class WorkerControl;
}

namespace qm::media {

class MediaFiles;

struct ExtractionJob {
  std::string archivePath;
  std::string destinationRoot;  // the data folder
  std::string password;
  std::string caption;          // "Extracting Web Media: " + media folder
  bool localCopy = false;       // an archive found beside the setup: never deleted
  bool copyMode = false;        // map files are copied, not moved
  bool retry = false;           // set when the archive could not be opened (1003)
  std::vector<std::pair<std::string, std::string>> moved;  // lower-cased (source, target)
};

struct ExtractionSettings {
  const std::vector<std::string>* fileMap = nullptr;  // triples
  int codePage = 0;          // of the names in the map
  std::string copyWebLock;   // COPYWEBLOCK: a folder that keeps a copy of the archive
  bool compress = false;     // KUVO_COMPRESS_INSTALLER_CACHE
};

// The folder archives are extracted into: temporary folder + "kuvo\".
std::string ExtractionFolder(MediaFiles& files);

// The thread body. True when every file is in place. A downloaded archive is
// deleted once it has been extracted; after a failure it stays, so that it can
// be extracted again or resumed.
bool ExtractMedia(ExtractionJob& job, const ExtractionSettings& settings, MediaFiles& files, ArchiveAccess& archives,
                  WorkerControl& control);

// Copies source over destination when the destination names a drive or share
// and the two sizes differ (a missing file counts as size 0); the destination's
// folder is created first. Failures are ignored.
void CopyIfDifferent(MediaFiles& files, const std::string& source, const std::string& destination, bool compress);

}  // namespace qm::media
