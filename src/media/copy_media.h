// The copy of the offline media into the data folder (the thread TCopyMedia):
// the files below the setup's "offline\" and "mergemod\" folders go to the same
// place below the data folder ("offline\" files keep that folder, "mergemod\"
// files do not).
#pragma once

#include <string>

namespace qm {
class WorkerControl;
}

namespace qm::media {

class MediaFiles;

struct CopyJob {
  std::string sourceFolder;       // the setup's data folder, with a trailing backslash
  std::string destinationFolder;  // the data folder
  bool compress = false;
  bool keepSources = false;       // "#CACHESOURCES#" for layout 2: copy, never move
  std::string copyWebLock;        // COPYWEBLOCK
  std::string wrapperFile;        // SFXPATH + SFXFILE: the setup's own package
};

// The thread body; true when every file is in place.
bool CopyMedia(const CopyJob& job, MediaFiles& files, WorkerControl& control);

}  // namespace qm::media
