/*
 * Reads a whole file through C stdio in 64 KiB chunks and moves the bytes to out only on Ok; also
 * creates or empties a file. FileCloser makes every return path close the FILE.
 */
#include "script/whole_file.h"

#include <cstdio>
#include <memory>

namespace qm {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

WholeFileRead ReadWholeFileBytes(const std::string& path, std::string& out, std::uint64_t maxSize) {
  out.clear();
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return WholeFileRead::CannotOpen;
  std::string content;
  char chunk[65536];
  for (;;) {
    size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    if (n > 0) {
      if (content.size() + n > maxSize) return WholeFileRead::TooLarge;
      content.append(chunk, n);
    }
    // A short read means end of file or an error; ferror below tells which.
    if (n < sizeof chunk) break;
  }
  if (std::ferror(file.get())) return WholeFileRead::CannotRead;
  out = std::move(content);
  return WholeFileRead::Ok;
}

bool CreateOrTruncateFile(const std::string& path) {
  FilePtr file(std::fopen(path.c_str(), "wb"));
  return file != nullptr;
}

}  // namespace qm
