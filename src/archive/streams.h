// Byte streams of the decoding pipeline. Every coder reads its inputs through
// InStream and is itself an InStream, so a folder's coder graph becomes a chain of
// pulls from the extractor down to the packed bytes in the archive file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qm::archive {

class InStream {
 public:
  virtual ~InStream() = default;
  // Reads up to size bytes into dst; returns 0 only at the end of the stream.
  virtual size_t read(uint8_t* dst, size_t size) = 0;
  // Hands out up to maxSize bytes without copying them: data points into the
  // stream's own buffer and stays valid until the next call. Returns 0 only at
  // the end. Decoders that keep their output in a window override it, so that
  // the extractor checks and writes straight from the window.
  virtual size_t peek(const uint8_t*& data, size_t maxSize);
  // Whether bytes this stream has already handed out can be read again with
  // readAgain(): true for data that lies in the archive file as it is.
  virtual bool canReadAgain() const { return false; }
  // Reads size bytes starting offset bytes into the stream, all of them already
  // read once. Only for a stream whose canReadAgain() is true.
  virtual void readAgain(uint64_t offset, uint8_t* dst, size_t size);

 private:
  std::unique_ptr<uint8_t[]> peekBuffer_;
};

// The archive file: read at any offset, so that the several packed streams of a
// folder can be read side by side.
class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;
  virtual uint64_t size() const = 0;
  // Reads up to size bytes at offset; fewer only at the end of the file.
  virtual size_t readAt(uint64_t offset, uint8_t* dst, size_t size) = 0;
};

// Opens a file of the local file system for reading (platform implementation).
// Fails with ErrorKind::NotFound when it does not exist.
std::unique_ptr<RandomAccessFile> OpenInputFile(const std::string& path);

// An archive held in memory (tests, fuzzing).
class MemoryFile : public RandomAccessFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t size() const override { return size_; }
  size_t readAt(uint64_t offset, uint8_t* dst, size_t size) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

// One packed stream: a byte range of the archive file.
class PackStream : public InStream {
 public:
  PackStream(RandomAccessFile& file, uint64_t offset, uint64_t size)
      : file_(file), start_(offset), offset_(offset), left_(size) {}
  size_t read(uint8_t* dst, size_t size) override;
  bool canReadAgain() const override { return true; }
  void readAgain(uint64_t offset, uint8_t* dst, size_t size) override;

 private:
  RandomAccessFile& file_;
  uint64_t start_;
  uint64_t offset_;
  uint64_t left_;
};

// Input buffering for the decoders: keeps the bytes a decoder has not consumed yet
// and tops them up from the source, so that a decoder which needs a few bytes of
// look-ahead can be handed more input and resume.
class InputBuffer {
 public:
  explicit InputBuffer(InStream& source, size_t capacity = 1 << 16);

  const uint8_t* data() const { return buf_.get() + begin_; }
  size_t size() const { return end_ - begin_; }
  bool sourceEnded() const { return ended_; }
  void consume(size_t n) { begin_ += n; }
  // Where data() lies in the source: bytes of the source before it.
  uint64_t sourceOffset() const { return taken_ - size(); }
  InStream& source() { return source_; }

  // Moves the unconsumed bytes to the front and reads until the buffer is full or
  // the source ends. Returns the number of bytes now buffered.
  size_t refill();
  // Refills only when fewer than n bytes are buffered; returns the buffered size.
  size_t ensure(size_t n) { return size() >= n ? size() : refill(); }
  // Like ensure(), but reads no more than the missing bytes: for small headers
  // between blocks that the caller then reads with readDirect().
  size_t ensureSmall(size_t n);
  // Takes one byte; false at the end of the source.
  bool takeByte(uint8_t& b);
  // With nothing buffered: reads up to size bytes of the source straight into
  // dst. Returns 0 at the end of the source.
  size_t readDirect(uint8_t* dst, size_t size);

 private:
  InStream& source_;
  std::unique_ptr<uint8_t[]> buf_;
  size_t capacity_;
  size_t begin_ = 0;
  size_t end_ = 0;
  uint64_t taken_ = 0;  // bytes read from the source so far
  bool ended_ = false;
};

// Reads exactly size bytes or fails with a DataError naming what was being read.
void ReadExact(InStream& in, uint8_t* dst, size_t size, const char* what);

}  // namespace qm::archive
