// The trace log: an XML-like sequence of fixed, indented tags, one line per call,
// written as UTF-16LE without byte-order mark. The first line a process writes
// empties the file; the file is opened and closed for every line, and one lock
// serialises writers (the interpreter and worker threads).
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace qm {

class TraceLog {
 public:
  // Converts 8-bit ANSI text to UTF-16. The engine installs the code page's
  // conversion; the default maps each byte to the code point of the same value.
  using Widen = std::function<std::u16string(std::string_view)>;

  void SetWiden(Widen widen);
  // The trace file's name; empty stops tracing. Scripts can redirect it at any time.
  void SetFile(std::string path);
  std::string File() const;
  // Writes one line (CR LF added) when a file is named. Failures are ignored.
  void Write(std::string_view line);

 private:
  mutable std::mutex lock_;
  std::string path_;
  bool written_ = false;
  Widen widen_;
};

TraceLog& Trace();

}  // namespace qm
