#include "commands/text_file_reader.h"

#include <algorithm>

#include "script/script_error.h"
#include "script/text.h"

namespace qm {

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr std::string_view kNewlineText = "$NEWLINE$";

[[noreturn]] void TooLong() {
  throw ScriptError("The text file holds more text than a variable can take (" + std::to_string(kMaxReadText >> 20) +
                    " MB)");
}

}  // namespace

// Turns the file's bytes into 8-bit text: as they are, or from UTF-16 when the file
// starts with its byte-order mark.
class LineReader::Decoder {
 public:
  Decoder(std::unique_ptr<ReadStream> stream, FilePlatform& files) : stream_(std::move(stream)), files_(files) {}

  // Appends the next piece of text to out; false at the end.
  bool Next(std::string& out) {
    std::string raw(kChunk, '\0');
    size_t n = stream_->Read(raw.data(), raw.size());
    if (n == 0) return FlushTail(out);
    raw.resize(n);
    if (first_) {
      first_ = false;
      // The longest byte-order mark may come in pieces.
      while (raw.size() < 3) {
        char more[3];
        size_t got = stream_->Read(more, 3 - raw.size());
        if (got == 0) break;
        raw.append(more, got);
      }
      raw.erase(0, ByteOrderMark(raw));
    }
    std::string_view bytes = raw;
    if (encoding_ == Encoding::Bytes) {
      out.append(bytes);
      return true;
    }
    pending_.append(bytes);
    std::u16string units = std::move(held_);
    held_.clear();
    size_t whole = pending_.size() & ~size_t{1};
    for (size_t i = 0; i < whole; i += 2) units.push_back(Unit(pending_[i], pending_[i + 1]));
    pending_.erase(0, whole);
    // A surrogate pair split between two reads is converted when complete.
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
      held_.push_back(units.back());
      units.pop_back();
    }
    out += files_.FromUtf16(units);
    return true;
  }

 private:
  enum class Encoding { Bytes, Utf16Le, Utf16Be };

  // Notes the encoding a byte-order mark names; returns the mark's length.
  size_t ByteOrderMark(std::string_view bytes) {
    auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (starts("\xFF\xFE")) {
      encoding_ = Encoding::Utf16Le;
      return 2;
    }
    if (starts("\xFE\xFF")) {
      encoding_ = Encoding::Utf16Be;
      return 2;
    }
    return starts("\xEF\xBB\xBF") ? 3 : 0;
  }

  char16_t Unit(char a, char b) const {
    auto lo = static_cast<unsigned char>(encoding_ == Encoding::Utf16Le ? a : b);
    auto hi = static_cast<unsigned char>(encoding_ == Encoding::Utf16Le ? b : a);
    return static_cast<char16_t>(hi << 8 | lo);
  }

  bool FlushTail(std::string& out) {
    if (held_.empty()) return false;
    out += files_.FromUtf16(held_);
    held_.clear();
    return true;
  }

  std::unique_ptr<ReadStream> stream_;
  FilePlatform& files_;
  bool first_ = true;
  Encoding encoding_ = Encoding::Bytes;
  std::string pending_;  // an odd byte left from the last read
  std::u16string held_;  // a high surrogate waiting for its pair
};

LineReader::LineReader(std::unique_ptr<ReadStream> stream, FilePlatform& files)
    : decoder_(std::make_unique<Decoder>(std::move(stream), files)) {}

LineReader::~LineReader() = default;

bool LineReader::Fill() {
  if (exhausted_) return false;
  buffer_.erase(0, pos_);
  pos_ = 0;
  if (!decoder_->Next(buffer_)) exhausted_ = true;
  return !exhausted_;
}

bool LineReader::AtEnd() {
  while (pos_ >= buffer_.size())
    if (!Fill()) return true;
  return false;
}

bool LineReader::Next(std::string& line) {
  if (AtEnd()) return false;
  line.clear();
  for (;;) {
    size_t end = buffer_.find_first_of("\r\n", pos_);
    size_t stop = end == std::string::npos ? buffer_.size() : end;
    if (line.size() + (stop - pos_) > kMaxReadText) TooLong();
    line.append(buffer_, pos_, stop - pos_);
    pos_ = stop;
    if (end == std::string::npos) {
      if (!Fill()) return true;
      continue;
    }
    bool cr = buffer_[pos_] == '\r';
    ++pos_;
    // The LF of a CR LF may be in the next piece.
    if (cr)
      while (pos_ >= buffer_.size() && Fill()) {
      }
    if (cr && pos_ < buffer_.size() && buffer_[pos_] == '\n') ++pos_;
    return true;
  }
}

OpenTextFile::Step OpenTextFile::Read(FilePlatform& files, const std::string& path, bool readAll) {
  if (reader_ && !EqualsNoCase(path_, path)) Close();
  if (!reader_) {
    std::unique_ptr<ReadStream> stream = files.OpenRead(path);
    if (!stream) return {false, {}, true};
    reader_ = std::make_unique<LineReader>(std::move(stream), files);
    path_ = path;
  }
  Step step;
  try {
    std::string line;
    if (readAll) {
      while (reader_->Next(line)) {
        if (step.hasText) step.text += kNewlineText;
        if (step.text.size() + line.size() > kMaxReadText) TooLong();
        step.text += line;
        step.hasText = true;
      }
    } else if (reader_->Next(line)) {
      step.text = std::move(line);
      step.hasText = true;
    }
    step.endOfFile = reader_->AtEnd();
  } catch (...) {
    Close();
    throw;
  }
  if (step.endOfFile) Close();
  return step;
}

void OpenTextFile::CloseIfOpen(const std::string& path) {
  if (reader_ && EqualsNoCase(path_, path)) Close();
}

void OpenTextFile::Close() {
  reader_.reset();
  path_.clear();
}

}  // namespace qm
