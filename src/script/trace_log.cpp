/*
 * Writes trace lines to the named file as UTF-16LE. Each line is widened by the installed
 * converter, or by copying each byte to the code point of the same value, and the file is reopened
 * for every line. One mutex guards the path, the converter and the first-write flag, so SetFile
 * and SetWiden can run while other threads are writing.
 */
#include "script/trace_log.h"

#include <cstdio>

namespace qm {

TraceLog& Trace() {
  static TraceLog log;
  return log;
}

void TraceLog::SetWiden(Widen widen) {
  std::lock_guard<std::mutex> guard(lock_);
  widen_ = std::move(widen);
}

void TraceLog::SetFile(std::string path) {
  std::lock_guard<std::mutex> guard(lock_);
  path_ = std::move(path);
}

std::string TraceLog::File() const {
  std::lock_guard<std::mutex> guard(lock_);
  return path_;
}

void TraceLog::Write(std::string_view line) {
  std::lock_guard<std::mutex> guard(lock_);
  if (path_.empty()) return;
  std::string text(line);
  text += "\r\n";
  std::u16string wide;
  if (widen_) {
    wide = widen_(text);
  } else {
    for (char c : text) wide.push_back(static_cast<unsigned char>(c));
  }
  std::string bytes;
  bytes.reserve(wide.size() * 2);
  for (char16_t unit : wide) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  // fopen takes the ANSI file name as the rest of the engine does.
  FILE* file = std::fopen(path_.c_str(), written_ ? "ab" : "wb");
  if (!file) return;
  // This is set only after an open succeeds, so if the first open fails, the next write still
  // empties the file.
  written_ = true;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

}  // namespace qm
