// Process-wide state of one setup run, owned by start-up and read by the
// interpreter and the command families: where the program and its folders are, the
// command line, the trace file and the exit code.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "script/variables.h"

namespace qm {

struct Session {
  std::string programPath;      // EXEFILE
  std::string programFolder;    // EXEDIR, with a trailing backslash
  std::string baseName;         // program file name without extension
  std::string tempFolder;       // TEMPDIR, with a trailing backslash
  std::string supportFolder;    // SUPPORTDIR, with a trailing backslash
  std::string dataFolder;       // program folder + "data\"
  std::string msiPath;          // support folder + base name + ".msi"
  std::string commandLineTail;  // CMDLINE
  bool silent = false;
  std::string policyPath;       // "/g=" value, lower-cased
  std::string wrapperPath;      // "/m=" value, lower-cased
  std::string sourcesPath;      // "/p=" value, lower-cased
  std::vector<Assignment> commandLineAssignments;
  bool noStartupWindows = false;  // "update" / "updatesetup"

  std::atomic<int> exitCode{0};
  // Receive time-out of web media downloads in seconds (KUVO_TIMEOUT); 0 leaves the
  // system's setting alone. Read by the download threads.
  std::atomic<int> downloadTimeout{10};
  bool singleInstanceStop = false;

  // Set by the closing step of Apply Changes, read when the run ends: the installer
  // cache and its data file were written in full, or an uninstall removed the cache.
  bool cacheWritten = false;
  bool cacheRemoved = false;

  // The message caption's inputs, refreshed by the interpreter before every command.
  std::string captionTitle;
  bool branding = false;
};

// "TITLE - Quillmere Wizard", "Quillmere Wizard" when TITLE is empty, or TITLE alone
// when the branding flag is set.
std::string MessageCaption(const Session& session);

}  // namespace qm
