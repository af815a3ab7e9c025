// What a build tells its user: the progress of its long steps while it runs
// (compressing thousands of support files, copying a large data folder) and a
// one-line summary when it is done.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace qm::builder {

// Called as a step goes on: its name, and how many of its items are done.
using ProgressFn = std::function<void(std::string_view step, uint64_t done, uint64_t total)>;

// Counted while the files are written.
struct ContentCount {
  uint64_t files = 0;
  uint64_t bytes = 0;
};

struct BuildSummary {
  std::string outputFolder;
  std::string program;     // file name of the setup program
  std::string archive;     // file name of the resource archive
  ContentCount archived;   // files in the resource archive, before compression
  uint64_t archiveSize = 0;
  bool hasData = false;
  ContentCount data;       // the data folder, shipped as it is
  ContentCount web;        // the web media archives (files: archives, bytes: their size)
  double seconds = 0;
};

// "12.3 MB": bytes with a binary unit and one decimal (bytes below 1 KB as they are).
std::string FormatSize(uint64_t bytes);

// "built out: setup.exe, setup.res (37 files, 1.2 MB, compressed 310.4 KB), data (3 files, 4.0 MB) in 0.8 s"
std::string FormatSummary(const BuildSummary& summary);

// Progress on a terminal: one line rewritten in place, at most ten times a second,
// erased when the build ends.
class TerminalProgress {
 public:
  explicit TerminalProgress(std::FILE* out) : out_(out) {}
  ~TerminalProgress() { Clear(); }
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void Show(std::string_view step, uint64_t done, uint64_t total);
  void Clear();

 private:
  std::FILE* out_;
  std::chrono::steady_clock::time_point last_{};
  size_t shown_ = 0;  // characters on the line now
};

}  // namespace qm::builder
