// "Read from Text File": the one text file the interpreter keeps open between
// reads, so that successive reads of the same path return successive lines.
//
// Lines end at CR LF, LF or a lone CR. A file that starts with a UTF-16 byte-order
// mark is read as UTF-16 and handed out in the ANSI code page; a UTF-8 byte-order
// mark is not part of the first line.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "commands/file_platform.h"

namespace qm {

// No line, and no read-all result, may grow beyond this: a huge or binary file is
// a run-time error instead of a variable that exhausts the process's memory.
inline constexpr size_t kMaxReadText = 32u << 20;

// Splits a stream into lines as they are asked for.
class LineReader {
 public:
  LineReader(std::unique_ptr<ReadStream> stream, FilePlatform& files);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // True when no character is left.
  bool AtEnd();
  // The next line without its line end; false at the end. Throws ScriptError for a
  // line longer than kMaxReadText.
  bool Next(std::string& line);

 private:
  class Decoder;
  bool Fill();
  std::unique_ptr<Decoder> decoder_;
  std::string buffer_;
  size_t pos_ = 0;
  bool exhausted_ = false;
};

// The open read file and its state machine.
class OpenTextFile {
 public:
  struct Step {
    bool hasText = false;  // false: the line target is left as it is
    std::string text;
    bool endOfFile = false;
  };

  // One read of path (compared with the open path ignoring case): the next line, or
  // with readAll every remaining line joined by "$NEWLINE$". A file that cannot be
  // opened gives no text and end-of-file. At the end the file is closed, so the next
  // read starts again at the first line.
  Step Read(FilePlatform& files, const std::string& path, bool readAll);
  // Closes the file when path is the one open ("Write to Text File").
  void CloseIfOpen(const std::string& path);
  void Close();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::unique_ptr<LineReader> reader_;
};

}  // namespace qm
