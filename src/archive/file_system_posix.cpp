// The native build's local file system (used by the tests and tools).
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "archive/archive_error.h"
#include "archive/file_system.h"
#include "archive/streams.h"

namespace qm::archive {
namespace {

std::string Join(const std::string& root, const RelativePath& path, size_t count) {
  std::string p = root;
  for (size_t i = 0; i < count; ++i) {
    if (!p.empty() && p.back() != '/') p += '/';
    p += path[i];
  }
  return p;
}

[[noreturn]] void FailErrno(ErrorKind kind, const std::string& what, const std::string& path) {
  Fail(kind, what + " \"" + path + "\": " + std::strerror(errno));
}

timespec ToTimespec(uint64_t filetime) {
  constexpr int64_t kUnixEpoch = 116444736000000000LL;  // 1970-01-01 in FILETIME units
  int64_t t = static_cast<int64_t>(filetime) - kUnixEpoch;
  timespec ts;
  ts.tv_sec = static_cast<time_t>(t / 10000000);
  int64_t rest = t % 10000000;
  if (rest < 0) {
    rest += 10000000;
    ts.tv_sec -= 1;
  }
  ts.tv_nsec = static_cast<long>(rest * 100);
  return ts;
}

class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(std::string finalPath, std::string tempPath, int fd)
      : final_(std::move(finalPath)), temp_(std::move(tempPath)), fd_(fd) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) close(fd_);
    if (!committed_) unlink(temp_.c_str());
  }

  void write(const uint8_t* data, size_t size) override {
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        FailErrno(ErrorKind::WriteFailed, "Cannot write", final_);
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
  }

  void commit(const FileInfo& info) override {
    if (info.modified) {
      timespec times[2] = {ToTimespec(*info.modified), ToTimespec(*info.modified)};
      futimens(fd_, times);
    }
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) FailErrno(ErrorKind::WriteFailed, "Cannot write", final_);
    struct stat st;
    if (lstat(final_.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode)) Fail(ErrorKind::IllegalName, "\"" + final_ + "\" is a link; it is not written through");
      if (S_ISDIR(st.st_mode)) Fail(ErrorKind::WriteFailed, "A folder is in the way of \"" + final_ + "\"");
    }
    if (rename(temp_.c_str(), final_.c_str()) != 0) FailErrno(ErrorKind::WriteFailed, "Cannot create", final_);
    committed_ = true;
    if (info.attributes) {
      const uint32_t a = *info.attributes;
      if (a & kAttributeUnixExtension) {
        chmod(final_.c_str(), static_cast<mode_t>((a >> 16) & 0777));
      } else if (a & kAttributeReadOnly) {
        chmod(final_.c_str(), 0444);
      }
    }
  }

 private:
  std::string final_, temp_;
  int fd_;
  bool committed_ = false;
};

class PosixFileSystem : public FileSystem {
 public:
  void createFolders(const std::string& root, const RelativePath& path, size_t count) override {
    // The root is the caller's: create what is missing, links allowed.
    for (size_t slash = root.find('/', 1); ; slash = root.find('/', slash + 1)) {
      std::string prefix = root.substr(0, slash);
      if (!prefix.empty() && mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
        FailErrno(ErrorKind::WriteFailed, "Cannot create the folder", prefix);
      }
      if (slash == std::string::npos) break;
    }
    for (size_t i = 1; i <= count; ++i) {
      std::string p = Join(root, path, i);
      struct stat st;
      if (lstat(p.c_str(), &st) != 0) {
        if (mkdir(p.c_str(), 0755) != 0 && errno != EEXIST) FailErrno(ErrorKind::WriteFailed, "Cannot create the folder", p);
        if (lstat(p.c_str(), &st) != 0) FailErrno(ErrorKind::WriteFailed, "Cannot create the folder", p);
      }
      if (S_ISLNK(st.st_mode)) Fail(ErrorKind::IllegalName, "\"" + p + "\" is a link; nothing is written through it");
      if (!S_ISDIR(st.st_mode)) Fail(ErrorKind::WriteFailed, "A file is in the way of the folder \"" + p + "\"");
    }
  }

  ExistingItem inspect(const std::string& root, const RelativePath& path) override {
    ExistingItem item;
    struct stat st;
    std::string p = Join(root, path, path.size());
    if (lstat(p.c_str(), &st) != 0) return item;
    item.exists = true;
    item.isLink = S_ISLNK(st.st_mode);
    item.isDirectory = S_ISDIR(st.st_mode);
    if (!(st.st_mode & 0222)) item.attributes |= kAttributeReadOnly;
    return item;
  }

  std::unique_ptr<OutputFile> createFile(const std::string& root, const RelativePath& path) override {
    std::string finalPath = Join(root, path, path.size());
    std::string folder = Join(root, path, path.size() - 1);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      std::string temp = folder + "/~zyr" + std::to_string(getpid()) + "_" + std::to_string(counter_++) + ".tmp";
      int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) return std::make_unique<PosixOutputFile>(finalPath, temp, fd);
      if (errno != EEXIST) FailErrno(ErrorKind::WriteFailed, "Cannot create", finalPath);
    }
    Fail(ErrorKind::WriteFailed, "Cannot find a free temporary name for \"" + finalPath + "\"");
  }

  void setFolderInfo(const std::string& root, const RelativePath& path, const FileInfo& info) override {
    if (!info.modified) return;
    std::string p = Join(root, path, path.size());
    timespec times[2] = {ToTimespec(*info.modified), ToTimespec(*info.modified)};
    utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }

 private:
  unsigned long counter_ = 0;
};

class PosixInputFile : public RandomAccessFile {
 public:
  PosixInputFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~PosixInputFile() override { close(fd_); }
  uint64_t size() const override { return size_; }
  size_t readAt(uint64_t offset, uint8_t* dst, size_t size) override {
    size_t done = 0;
    while (done < size) {
      ssize_t n = pread(fd_, dst + done, size - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(ErrorKind::DataError, std::string("Cannot read the archive: ") + std::strerror(errno));
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

 private:
  int fd_;
  uint64_t size_;
};

}  // namespace

std::unique_ptr<FileSystem> CreateLocalFileSystem() { return std::make_unique<PosixFileSystem>(); }

std::unique_ptr<RandomAccessFile> OpenInputFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) Fail(ErrorKind::NotFound, "The archive \"" + path + "\" does not exist");
    FailErrno(ErrorKind::BadArchive, "Cannot open the archive", path);
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    Fail(ErrorKind::BadArchive, "\"" + path + "\" is not a file");
  }
  return std::make_unique<PosixInputFile>(fd, static_cast<uint64_t>(st.st_size));
}

}  // namespace qm::archive
