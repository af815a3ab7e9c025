/*
 * Writes a 7z archive by streaming: 32 zero bytes hold the place of the signature header, each
 * data folder's packed bytes go straight to the file through a shared sink as a FolderEncoder
 * produces them, and the files header follows the data. Each FolderEncoder compresses with raw
 * LZMA2 and, when a password gives a key from DeriveKey, encrypts the result with AES-256-CBC,
 * counting the sizes and CRC that DescribeFolders later writes into the header. With a password
 * the header itself is packed by one more encoder and replaced by an encoded-header record. Last,
 * the signature header with the header's offset, size and CRC is written over the placeholder, and
 * the file's SHA-256 from FileSha256 is returned with its size.
 */
#include "builder/web_media_archive.h"

#include <lzma.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>

#include "builder/diagnostics.h"

namespace fs = std::filesystem;

namespace qm::builder {

namespace {

// Property ids and method ids of the 7z format.
enum : uint8_t {
  // Values fixed by the 7z format; every reader relies on them, so none can change.
  kEnd = 0x00, kHeader = 0x01, kMainStreamsInfo = 0x04, kFilesInfo = 0x05, kPackInfo = 0x06,
  kUnpackInfo = 0x07, kSubStreamsInfo = 0x08, kSize = 0x09, kCrc = 0x0A, kFolder = 0x0B,
  kCodersUnpackSize = 0x0C, kNumUnpackStream = 0x0D, kEmptyStream = 0x0E, kEmptyFile = 0x0F,
  kName = 0x11, kEncodedHeader = 0x17,
};
// Method ids that DescribeCoders writes into each coder record.
constexpr uint8_t kLzma2Id[] = {0x21};
constexpr uint8_t kAesId[] = {0x06, 0xF1, 0x07, 0x01};
// 2^19 rounds of SHA-256 make the key from the password, as archivers do.
constexpr unsigned kKeyCyclesPower = 19;
// Size of the file read buffer, the LZMA output buffer and the hashing buffer.
constexpr size_t kChunk = 1 << 20;

using Bytes = std::vector<uint8_t>;

// Builds a byte string in the format's little-endian order; every call returns the writer so
// records can be chained.
class Writer {
 public:
  Writer& Byte(uint8_t b) {
    data_.push_back(b);
    return *this;
  }
  Writer& Raw(const uint8_t* p, size_t n) {
    data_.insert(data_.end(), p, p + n);
    return *this;
  }
  Writer& Raw(const Bytes& b) { return Raw(b.data(), b.size()); }
  // The variable-length number of the format: the first byte's leading ones
  // count the bytes that follow.
  Writer& Number(uint64_t v) {
    // Counts the extra bytes: v fits while it is below 2^(7*(extra+1)). Example: 300 needs one,
    // giving 0x81 0x2C, the high bit set with the top bits of v in the first byte, then the low
    // byte.
    int extra = 0;
    while (extra < 8 && v >= (uint64_t(1) << (7 * (extra + 1)))) ++extra;
    // Values of 2^56 and more take a 0xFF byte followed by all eight bytes.
    if (extra == 8) {
      Byte(0xFF);
      for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
      return *this;
    }
    // mask sets the top extra bits of the first byte; extra 0 gives mask 0, so values below 128
    // are written as one plain byte, and extra 2 gives 0xC0.
    uint8_t mask = static_cast<uint8_t>(0xFF00 >> extra);
    Byte(static_cast<uint8_t>((mask & 0xFF) | (v >> (8 * extra))));
    for (int i = 0; i < extra; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Writer& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Writer& U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  const Bytes& data() const { return data_; }

 private:
  Bytes data_;
};

// zlib's crc32 takes a uInt length, so long buffers go in pieces of at most 2^30 bytes; passing a
// previous result as crc continues a running CRC, and 0 starts one.
uint32_t Crc(const uint8_t* p, size_t n, uint32_t crc = 0) {
  while (n > 0) {
    uInt chunk = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
    crc = static_cast<uint32_t>(crc32(crc, p, chunk));
    p += chunk;
    n -= chunk;
  }
  return crc;
}

// Decodes UTF-8 by its lead byte and writes code points above 0xFFFF as surrogate pairs; example
// "é" (C3 A9) gives 0x00E9.
std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp;
    int more;
    if (c < 0x80) cp = c, more = 0;
    else if ((c >> 5) == 6) cp = c & 0x1F, more = 1;
    else if ((c >> 4) == 14) cp = c & 0x0F, more = 2;
    else cp = c & 0x07, more = 3;
    ++i;
    // Stops at the end of the text when a sequence is cut short.
    for (int k = 0; k < more && i < utf8.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

struct CipherDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct DigestDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// The 7zAES key of a password: SHA-256 over the password (UTF-16LE) and a
// 64-bit counter, 2^19 times in one hash.
std::array<uint8_t, 32> DeriveKey(const std::string& password) {
  std::u16string wide = Utf16(password);
  Bytes unit;
  for (char16_t c : wide) {
    unit.push_back(static_cast<uint8_t>(c & 0xFF));
    unit.push_back(static_cast<uint8_t>(c >> 8));
  }
  // Eight zero bytes after the password hold the round counter, rewritten little-endian each
  // round.
  size_t counterAt = unit.size();
  unit.resize(unit.size() + 8, 0);
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> hash(EVP_MD_CTX_new());
  if (!hash || !EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr)) throw BuildError("cannot make the archive key");
  // One context is updated 2^19 times and finished once, so the key is a single digest over all
  // rounds. Example: a one-character password makes 10-byte units, 5,242,880 bytes hashed in all.
  for (uint64_t round = 0; round < (uint64_t(1) << kKeyCyclesPower); ++round) {
    for (int i = 0; i < 8; ++i) unit[counterAt + i] = static_cast<uint8_t>(round >> (8 * i));
    EVP_DigestUpdate(hash.get(), unit.data(), unit.size());
  }
  std::array<uint8_t, 32> key{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(hash.get(), key.data(), &length);
  // The password bytes are wiped before returning; the caller wipes the key.
  OPENSSL_cleanse(unit.data(), unit.size());
  return key;
}

// One folder of the archive as it is written: LZMA2, then optionally AES.
// Bytes go in through Put; the packed bytes come out to sink.
class FolderEncoder {
 public:
  // key is null for an unencrypted folder; sink receives every packed byte in the order produced.
  FolderEncoder(const std::array<uint8_t, 32>* key, std::function<void(const uint8_t*, size_t)> sink)
      : sink_(std::move(sink)) {
    // Preset 6 LZMA2 as a raw stream, without the .xz container, since the 7z header describes the
    // coder itself.
    lzma_lzma_preset(&options_, 6);
    lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options_}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_raw_encoder(&stream_, filters) != LZMA_OK) throw BuildError("cannot start the LZMA2 encoder");
    uint32_t propsSize = 0;
    // The encoded LZMA2 properties go into the coder record, so a reader can set up the same
    // decoder.
    lzma_properties_size(&propsSize, &filters[0]);
    lzma2Props_.resize(propsSize);
    lzma_properties_encode(&filters[0], lzma2Props_.data());
    if (key) {
      // A fresh random IV for each folder, stored in its coder properties.
      RAND_bytes(iv_.data(), static_cast<int>(iv_.size()));
      cipher_.reset(EVP_CIPHER_CTX_new());
      if (!cipher_ || !EVP_EncryptInit_ex(cipher_.get(), EVP_aes_256_cbc(), nullptr, key->data(), iv_.data()))
        throw BuildError("cannot start the archive's encryption");
      // With padding off, EVP never appends a block; Finish pads to whole blocks itself, so no
      // final call is needed.
      EVP_CIPHER_CTX_set_padding(cipher_.get(), 0);
    }
  }
  ~FolderEncoder() { lzma_end(&stream_); }

  void Put(const uint8_t* data, size_t size) {
    unpacked_ += size;
    // This folder CRC is written only for the header folder; data files carry their own CRCs.
    crc_ = Crc(data, size, crc_);
    Run(data, size, LZMA_RUN);
  }

  // Call once, after the last Put and before reading the sizes, which only reach their final
  // values here.
  void Finish() {
    Run(nullptr, 0, LZMA_FINISH);
    if (cipher_) {
      // AES works on whole blocks: the compressed data is padded with zeros,
      // which the reader drops by the compressed size.
      static const uint8_t zeros[16] = {};
      // Example: 100 compressed bytes need 12 zeros, so 112 bytes are encrypted; a multiple of 16
      // needs none.
      size_t pad = (16 - compressed_ % 16) % 16;
      Encrypt(zeros, pad);
    }
  }

  // unpacked is the input size, compressed the LZMA2 output, packed what reached the sink, which
  // is compressed plus padding when encrypted.
  uint64_t unpacked() const { return unpacked_; }
  uint64_t compressed() const { return compressed_; }
  uint64_t packed() const { return packed_; }
  uint32_t crc() const { return crc_; }
  bool encrypted() const { return cipher_ != nullptr; }

  // The folder's coders, as one folder record of an unpack info.
  void DescribeCoders(Writer& w) const {
    // The 0x20 bit of the flag byte says properties follow; the low bits give the id's length.
    if (!encrypted()) {
      w.Number(1).Byte(static_cast<uint8_t>(sizeof kLzma2Id | 0x20)).Raw(kLzma2Id, sizeof kLzma2Id)
          .Number(lzma2Props_.size()).Raw(lzma2Props_);
      return;
    }
    // Coder 0 decompresses what coder 1 decrypts; the packed stream feeds coder 1.
    w.Number(2);
    w.Byte(static_cast<uint8_t>(sizeof kLzma2Id | 0x20)).Raw(kLzma2Id, sizeof kLzma2Id)
        .Number(lzma2Props_.size()).Raw(lzma2Props_);
    // These properties carry kKeyCyclesPower and the IV, so a reader can rebuild the key from the
    // password and the cipher from the IV.
    Bytes aesProps = {static_cast<uint8_t>(0x40 | kKeyCyclesPower), 0x0F};
    aesProps.insert(aesProps.end(), iv_.begin(), iv_.end());
    w.Byte(static_cast<uint8_t>(sizeof kAesId | 0x20)).Raw(kAesId, sizeof kAesId).Number(aesProps.size()).Raw(aesProps);
    w.Number(0).Number(1);  // bind pair: coder 0's input <- coder 1's output
  }
  // The sizes of the coders' outputs.
  void DescribeSizes(Writer& w) const {
    // Sizes go in coder order: coder 0's output is the unpacked data, coder 1's the compressed
    // bytes before padding.
    w.Number(unpacked_);
    if (encrypted()) w.Number(compressed_);
  }

 private:
  // With LZMA_RUN the loop ends once all input is taken and the output buffer was not filled,
  // since a full buffer means more output may wait; with LZMA_FINISH it runs until
  // LZMA_STREAM_END.
  void Run(const uint8_t* data, size_t size, lzma_action action) {
    stream_.next_in = data;
    stream_.avail_in = size;
    for (;;) {
      stream_.next_out = out_.data();
      stream_.avail_out = out_.size();
      lzma_ret ret = lzma_code(&stream_, action);
      size_t produced = out_.size() - stream_.avail_out;
      compressed_ += produced;
      // Each piece of output goes on through Encrypt, which passes it to the sink plain or
      // encrypted.
      Encrypt(out_.data(), produced);
      if (ret == LZMA_STREAM_END) return;
      if (ret != LZMA_OK) throw BuildError("LZMA2 compression failed");
      if (action == LZMA_RUN && stream_.avail_in == 0 && stream_.avail_out != 0) return;
    }
  }

  void Encrypt(const uint8_t* data, size_t size) {
    if (size == 0) return;
    if (!cipher_) {
      packed_ += size;
      sink_(data, size);
      return;
    }
    // Room for one extra block, because EVP may emit a held-back partial block together with the
    // new input.
    encrypted_.resize(size + 16);
    int length = 0;
    if (!EVP_EncryptUpdate(cipher_.get(), encrypted_.data(), &length, data, static_cast<int>(size)))
      throw BuildError("encryption of the archive failed");
    // EVP holds back any partial block, so packed may trail compressed until Finish pads to a
    // whole block.
    packed_ += static_cast<uint64_t>(length);
    sink_(encrypted_.data(), static_cast<size_t>(length));
  }

  std::function<void(const uint8_t*, size_t)> sink_;
  lzma_stream stream_ = LZMA_STREAM_INIT;
  lzma_options_lzma options_{};
  Bytes lzma2Props_;
  std::array<uint8_t, 16> iv_{};
  std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> cipher_;
  // Output buffer of kChunk bytes that each lzma_code call fills.
  Bytes out_ = Bytes(kChunk);
  Bytes encrypted_;
  uint64_t unpacked_ = 0, compressed_ = 0, packed_ = 0;
  uint32_t crc_ = 0;
};

// The pack and unpack info of folders written one after the other from
// packPos on; with their CRCs for a header folder (data folders leave the CRC
// to their files).
void DescribeFolders(Writer& w, uint64_t packPos, const std::vector<std::unique_ptr<FolderEncoder>>& folders, bool withCrc) {
  // Position of the first folder's packed bytes after the 32-byte signature header, the folder
  // count and each folder's packed size, in the order the folders were written.
  w.Byte(kPackInfo).Number(packPos).Number(folders.size()).Byte(kSize);
  for (const auto& f : folders) w.Number(f->packed());
  w.Byte(kEnd);
  // The 0 after the count says the folder records follow inline.
  w.Byte(kUnpackInfo).Byte(kFolder).Number(folders.size()).Byte(0);
  for (const auto& f : folders) f->DescribeCoders(w);
  w.Byte(kCodersUnpackSize);
  for (const auto& f : folders) f->DescribeSizes(w);
  if (withCrc) {
    // The 1 says every folder has a CRC, and one CRC per folder follows.
    w.Byte(kCrc).Byte(1);
    for (const auto& f : folders) w.U32(f->crc());
  }
  w.Byte(kEnd);
}

// The header that lists the files (their sizes, CRCs and names).
Bytes FilesHeader(const std::vector<ArchiveEntry>& entries, const std::vector<uint64_t>& sizes,
                  const std::optional<Bytes>& mainStreams) {
  // sizes runs parallel to entries; mainStreams is absent when no file has data.
  Writer w;
  w.Byte(kHeader);
  if (mainStreams) w.Raw(*mainStreams);
  w.Byte(kFilesInfo).Number(entries.size());
  std::vector<bool> empty;
  bool anyEmpty = false;
  for (uint64_t size : sizes) {
    empty.push_back(size == 0);
    anyEmpty = anyEmpty || size == 0;
  }
  // Bits are packed high bit first: with ten files where the first and tenth are empty, the bytes
  // are 0x80 and 0x40.
  auto bits = [](const std::vector<bool>& v) {
    Bytes b((v.size() + 7) / 8, 0);
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i]) b[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return b;
  };
  if (anyEmpty) {
    Bytes emptyStreams = bits(empty);
    w.Byte(kEmptyStream).Number(emptyStreams.size()).Raw(emptyStreams);
    size_t count = 0;
    for (bool e : empty) count += e;
    // Every empty stream is marked as an empty file rather than a folder.
    Bytes emptyFiles = bits(std::vector<bool>(count, true));
    w.Byte(kEmptyFile).Number(emptyFiles.size()).Raw(emptyFiles);
  }
  Writer names;
  // The 0 says the names follow inline; each name is UTF-16LE ending in a two-byte zero.
  names.Byte(0);
  for (const ArchiveEntry& entry : entries) {
    // "/" between folders, as archivers write it; readers take either.
    for (char16_t c : Utf16(entry.name)) {
      if (c == u'\\') c = u'/';
      names.Byte(static_cast<uint8_t>(c & 0xFF)).Byte(static_cast<uint8_t>(c >> 8));
    }
    names.Byte(0).Byte(0);
  }
  w.Byte(kName).Number(names.data().size()).Raw(names.data());
  // The first end closes the files info, the second the header.
  w.Byte(kEnd);
  w.Byte(kEnd);
  return w.data();
}

}  // namespace

WrittenArchive WriteWebMediaArchive(const std::vector<ArchiveEntry>& entries, const fs::path& archive,
                                    const std::string& password, uint64_t blockSize, const ProgressFn& progress) {
  std::ofstream out(archive, std::ios::binary | std::ios::trunc);
  if (!out) throw BuildError("cannot write \"" + archive.string() + "\"");
  // Reserved for the signature header, written last once the header's place and CRC are known.
  Bytes placeholder(32, 0);
  out.write(reinterpret_cast<const char*>(placeholder.data()), 32);
  // Every folder writes at the stream's current position, so folders land in the file in the order
  // they are created.
  auto sink = [&](const uint8_t* p, size_t n) { out.write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n)); };

  std::optional<std::array<uint8_t, 32>> key;
  // An empty password means no key, an unencrypted archive and a plain header.
  if (!password.empty()) key = DeriveKey(password);

  // total only feeds the progress callback.
  uint64_t total = 0;
  for (const ArchiveEntry& entry : entries) {
    std::error_code ec;
    total += fs::file_size(entry.source, ec);
  }
  // Files go into folders of about blockSize bytes each (whole files; one
  // folder when blockSize is 0), which a reader can decode side by side.
  std::vector<std::unique_ptr<FolderEncoder>> folders;
  std::vector<size_t> filesPerFolder;
  std::vector<uint64_t> sizes;
  std::vector<uint32_t> crcs;
  std::vector<uint8_t> buffer(kChunk);
  uint64_t done = 0;
  for (const ArchiveEntry& entry : entries) {
    std::ifstream in(entry.source, std::ios::binary);
    if (!in) throw BuildError("cannot read \"" + entry.source.string() + "\"");
    std::error_code ec;
    const uint64_t expected = fs::file_size(entry.source, ec);
    // Only files with data open a folder; empty files belong to none and get no stream.
    if (expected > 0) {
      FolderEncoder* current = folders.empty() ? nullptr : folders.back().get();
      // A new folder starts when there is none yet, or when blockSize is set, the current folder
      // holds data and this file would push it past blockSize. Example with 16 MiB: 10 MiB held
      // plus an 8 MiB file starts a new folder, and a 20 MiB file alone fills a fresh one.
      if (!current || (blockSize != 0 && current->unpacked() > 0 && current->unpacked() + expected > blockSize)) {
        if (current) current->Finish();
        // Each folder gets its own random IV under the shared key.
        folders.push_back(std::make_unique<FolderEncoder>(key ? &*key : nullptr, sink));
        filesPerFolder.push_back(0);
      }
    }
    uint64_t size = 0;
    uint32_t crc = 0;
    while (in) {
      in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
      size_t got = static_cast<size_t>(in.gcount());
      if (got == 0) break;
      // Data in a file that was empty when sized, arriving before any folder exists, means the
      // file grew.
      if (folders.empty()) throw BuildError("\"" + entry.source.string() + "\" changed while it was read");
      crc = Crc(buffer.data(), got, crc);
      folders.back()->Put(buffer.data(), got);
      size += got;
      done += got;
      if (progress) progress(archive.filename().string(), done, total);
    }
    if (in.bad()) throw BuildError("cannot read \"" + entry.source.string() + "\"");
    if (size != expected) throw BuildError("\"" + entry.source.string() + "\" changed while it was read");
    // Empty files count in no folder, matching the substreams record written below.
    if (size > 0) ++filesPerFolder.back();
    sizes.push_back(size);
    crcs.push_back(crc);
  }
  if (!folders.empty()) folders.back()->Finish();

  // The streams info of the files' data, and their sizes and CRCs.
  std::optional<Bytes> mainStreams;
  // Folders are written back to back from just after the signature header, so the header starts at
  // the sum of their packed sizes.
  uint64_t packedTotal = 0;
  for (const auto& f : folders) packedTotal += f->packed();
  if (!folders.empty()) {
    Writer s;
    s.Byte(kMainStreamsInfo);
    DescribeFolders(s, 0, folders, false);
    // One count per folder, the number of files it holds.
    s.Byte(kSubStreamsInfo).Byte(kNumUnpackStream);
    for (size_t n : filesPerFolder) s.Number(n);
    std::vector<uint64_t> streamSizes;
    std::vector<uint32_t> streamCrcs;
    for (size_t i = 0; i < sizes.size(); ++i)
      if (sizes[i] > 0) streamSizes.push_back(sizes[i]), streamCrcs.push_back(crcs[i]);
    // Each folder's sizes but its last file's, which the folder's size implies.
    Writer sizeList;
    // Example: a folder holding files of 5, 7 and 9 bytes lists 5 and 7; the 9 follows from the
    // folder's unpacked size.
    size_t at = 0;
    for (size_t n : filesPerFolder) {
      for (size_t k = 0; k + 1 < n; ++k) sizeList.Number(streamSizes[at + k]);
      at += n;
    }
    // The size record is left out when every folder holds one file.
    if (!sizeList.data().empty()) s.Byte(kSize).Raw(sizeList.data());
    // A CRC for every stream with data, all marked defined.
    s.Byte(kCrc).Byte(1);
    for (uint32_t c : streamCrcs) s.U32(c);
    s.Byte(kEnd);
    s.Byte(kEnd);
    mainStreams = s.data();
  }
  Bytes header = FilesHeader(entries, sizes, mainStreams);
  uint64_t headerOffset = packedTotal;

  if (key) {
    // The header, names included, goes encrypted like the data, described by
    // an encoded-header record.
    std::vector<std::unique_ptr<FolderEncoder>> encoded;
    // The header is packed by an encoder of its own, with its own IV, written right after the
    // data.
    encoded.push_back(std::make_unique<FolderEncoder>(&*key, sink));
    encoded[0]->Put(header.data(), header.size());
    encoded[0]->Finish();
    Writer h;
    h.Byte(kEncodedHeader);
    // Its pack position is the end of the data, and its folder CRC covers the plain header.
    DescribeFolders(h, headerOffset, encoded, true);
    h.Byte(kEnd);
    // The next header is now the encoded-header record, which follows the encrypted header.
    headerOffset += encoded[0]->packed();
    header = h.data();
  }
  sink(header.data(), header.size());

  Writer next;
  // Next-header info: offset after the signature header, size, and CRC of the header bytes.
  next.U64(headerOffset).U64(header.size()).U32(Crc(header.data(), header.size()));
  Writer signature;
  // The 7z magic followed by format version 0.4.
  const uint8_t magic[] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
  // The start header's CRC covers the 20 bytes of next-header info that follow it.
  signature.Raw(magic, sizeof magic).U32(Crc(next.data().data(), next.data().size())).Raw(next.data());
  // Overwrites the zero placeholder.
  out.seekp(0);
  out.write(reinterpret_cast<const char*>(signature.data().data()), 32);
  out.close();
  // close flushes the stream, so a failed write anywhere shows up here.
  if (!out) throw BuildError("cannot write \"" + archive.string() + "\"");
  if (key) OPENSSL_cleanse(key->data(), key->size());

  std::error_code ec;
  // The digest is taken by reading the finished file back.
  return {FileSha256(archive), static_cast<uint64_t>(fs::file_size(archive, ec))};
}

// Returns the SHA-256 as 64 lowercase hex digits.
std::string FileSha256(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw BuildError("cannot read \"" + file.string() + "\"");
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> hash(EVP_MD_CTX_new());
  EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr);
  std::vector<char> buffer(kChunk);
  // The last short read sets eof, but gcount still holds its bytes, so they are hashed before the
  // loop ends.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.gcount() > 0) EVP_DigestUpdate(hash.get(), buffer.data(), static_cast<size_t>(in.gcount()));
  }
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_DigestFinal_ex(hash.get(), digest, &length);
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (unsigned char b : digest) text += {hex[b >> 4], hex[b & 15]};
  return text;
}

}  // namespace qm::builder
