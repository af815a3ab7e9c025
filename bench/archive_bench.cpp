// Decoding throughput of the 7z reader, as ratios against peers measured in the
// same run (interleaved runs, medians):
//   codec    LZMA and LZMA2 raw streams (made by liblzma) decoded by liblzma and
//            by us; incompressible data stored as LZMA2 uncompressed chunks,
//            against memcpy;
//   archive  a whole archive extracted by `7zz x -mmt=1` and by us, one thread;
//            the same payload as BZip2 and as PPMd;
//   parallel an archive of several folders extracted by us on one thread and on
//            two, and by `7zz x` with its default threads (wall time);
//   blocks   a 100 MB payload in archives of several block sizes, extracted by us
//            on two threads (wall time): which block size extracts fastest;
//   stored   incompressible data in a 7z archive as LZMA2 (stored chunks)
//            against the same data stored with the Copy method, both by us.
// CPU time (ours and 7zz's) where one thread is compared with one thread.
// Usage: archive_bench [work folder [codec|archive|parallel|blocks|stored]]
// (7zz must be on the PATH)
#include <lzma.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/extractor.h"
#include "archive/file_system.h"
#include "archive/lzma_stream.h"
#include "archive/name_codec.h"
#include "archive/streams.h"
#include "archive/zyr_api.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using qm::archive::InStream;

namespace {

constexpr int kRuns = 7;

// CPU time of this process and of the children it waited for (7zz): on a
// shared machine that is what the work costs, whoever else runs.
double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  return t.tv_sec + t.tv_nsec / 1e9 + u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
         u.ru_stime.tv_usec / 1e6;
}

double WallSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

using Clock = double (*)();

// Runs the contenders in turn, the order rotating each round so that all see
// the same machine load, and returns their median times.
std::vector<double> InterleavedMedians(const std::vector<std::function<void()>>& runs, int rounds, Clock clock = CpuSeconds) {
  std::vector<std::vector<double>> times(runs.size());
  for (int i = 0; i < rounds; ++i) {
    for (size_t k = 0; k < runs.size(); ++k) {
      const size_t which = (i + k) % runs.size();
      const double start = clock();
      runs[which]();
      times[which].push_back(clock() - start);
    }
  }
  std::vector<double> medians;
  for (std::vector<double>& t : times) {
    std::sort(t.begin(), t.end());
    medians.push_back(t[t.size() / 2]);
  }
  return medians;
}

std::pair<double, double> InterleavedMedians(const std::function<void()>& a, const std::function<void()>& b, int runs) {
  const std::vector<double> m = InterleavedMedians({a, b}, runs);
  return {m[0], m[1]};
}

void PrintLoad() {
  double load[3] = {};
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
    std::fclose(f);
  }
  std::printf("  (load average %.2f %.2f %.2f)\n", load[0], load[1], load[2]);
}

// Data that compresses like real setup payloads: program files, text, some noise.
Bytes MakeSample(size_t size) {
  Bytes data;
  data.reserve(size);
  std::mt19937 rng(1);
  for (const char* dir : {"/usr/bin", "/usr/lib/x86_64-linux-gnu"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      if (data.size() >= size * 6 / 10) break;
      if (!e.is_regular_file(ec) || e.file_size(ec) > (4u << 20)) continue;
      std::ifstream in(e.path(), std::ios::binary);
      Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      data.insert(data.end(), file.begin(), file.end());
    }
  }
  static const char* words[] = {"install ", "the ", "product ", "folder ", "registry ", "value ", "of ", "setup ",
                                "component ", "feature\n", "file ", "version 4.2.1 ", "<key name=\"", "\"/>\n"};
  while (data.size() < size * 9 / 10) {
    const char* w = words[rng() % 14];
    data.insert(data.end(), w, w + std::strlen(w));
  }
  while (data.size() < size) data.push_back(static_cast<uint8_t>(rng()));
  data.resize(size);
  return data;
}

Bytes Encode(const Bytes& data, bool lzma2, uint32_t dict, lzma_options_lzma* used = nullptr) {
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, 6);
  opt.dict_size = dict;
  if (used) *used = opt;
  lzma_filter filters[] = {{lzma2 ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&s, filters) != LZMA_OK) std::abort();
  Bytes out(data.size() + data.size() / 8 + (1 << 16));
  s.next_in = data.data();
  s.avail_in = data.size();
  s.next_out = out.data();
  s.avail_out = out.size();
  if (lzma_code(&s, LZMA_FINISH) != LZMA_STREAM_END) std::abort();
  out.resize(out.size() - s.avail_out);
  lzma_end(&s);
  return out;
}

void LiblzmaDecode(const Bytes& packed, Bytes& out, bool lzma2, lzma_options_lzma opt) {
  lzma_filter filters[] = {{lzma2 ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&s, filters) != LZMA_OK) std::abort();
  s.next_in = packed.data();
  s.avail_in = packed.size();
  s.next_out = out.data();
  s.avail_out = out.size();
  lzma_ret r = lzma_code(&s, LZMA_FINISH);
  if (r != LZMA_STREAM_END && r != LZMA_OK) std::abort();
  lzma_end(&s);
}

class MemoryStream : public InStream {
 public:
  explicit MemoryStream(const Bytes& data) : data_(data) {}
  size_t read(uint8_t* dst, size_t size) override {
    size_t n = std::min(size, data_.size() - pos_);
    std::memcpy(dst, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const Bytes& data_;
  size_t pos_ = 0;
};

// Through the streams the extraction uses, reading 1 MiB at a time.
void OurDecode(const Bytes& packed, Bytes& out, bool lzma2, uint32_t dict) {
  MemoryStream source(packed);
  std::unique_ptr<InStream> s;
  if (lzma2) {
    s = std::make_unique<qm::archive::Lzma2Stream>(source, out.size(), dict);
  } else {
    qm::archive::LzmaProperties props{3, 0, 2, dict};
    s = std::make_unique<qm::archive::LzmaStream>(source, props, out.size(), dict);
  }
  size_t pos = 0;
  while (pos < out.size()) {
    size_t n = s->read(out.data() + pos, std::min<size_t>(1 << 20, out.size() - pos));
    if (n == 0) std::abort();
    pos += n;
  }
}

void Report(const char* what, double peerSeconds, double ourSeconds, size_t bytes, const char* peer) {
  std::printf("%-44s %7.1f MB/s  %s %7.1f MB/s  ratio %.2f\n", what, bytes / ourSeconds / 1e6, peer,
              bytes / peerSeconds / 1e6, peerSeconds / ourSeconds);
}

void CodecBenchmarks(const Bytes& sample) {
  const uint32_t dict = 8 << 20;
  for (bool lzma2 : {false, true}) {
    lzma_options_lzma opt;
    Bytes packed = Encode(sample, lzma2, dict, &opt);
    Bytes a(sample.size()), b(sample.size());
    auto [peer, ours] = InterleavedMedians([&] { LiblzmaDecode(packed, a, lzma2, opt); },
                                           [&] { OurDecode(packed, b, lzma2, dict); }, kRuns);
    if (a != sample || b != sample) {
      std::printf("decoded data differs!\n");
      std::exit(1);
    }
    Report(lzma2 ? "LZMA2 decode (ours vs liblzma)" : "LZMA decode (ours vs liblzma)", peer, ours, sample.size(), "liblzma");
  }

  // Incompressible: LZMA2 stores it in uncompressed chunks; decoding is copying.
  Bytes noise(64 << 20);
  std::mt19937_64 rng(5);
  for (size_t i = 0; i + 8 <= noise.size(); i += 8) {
    uint64_t v = rng();
    std::memcpy(noise.data() + i, &v, 8);
  }
  Bytes packed = Encode(noise, true, dict);
  Bytes out(noise.size()), copy(noise.size());
  auto [memcpySeconds, ours] = InterleavedMedians([&] { std::memcpy(copy.data(), noise.data(), noise.size()); },
                                                  [&] { OurDecode(packed, out, true, dict); }, kRuns);
  if (out != noise) {
    std::printf("decoded data differs!\n");
    std::exit(1);
  }
  Report("LZMA2 stored chunks (ours vs memcpy)", memcpySeconds, ours, noise.size(), "memcpy ");
  PrintLoad();
}

void WriteTree(const fs::path& root, const Bytes& sample) {
  // Files of many sizes in a few folders, as a setup's payload.
  std::mt19937 rng(3);
  size_t pos = 0;
  int n = 0;
  while (pos < sample.size()) {
    size_t size = std::min<size_t>(sample.size() - pos, (rng() % 4 == 0) ? (rng() % (4 << 20)) : (rng() % 65536));
    fs::path file = root / ("folder" + std::to_string(n % 7)) / ("file" + std::to_string(n) + ".dat");
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(sample.data() + pos), static_cast<std::streamsize>(size));
    pos += size;
    ++n;
  }
}

int Run(const std::string& command) { return std::system(command.c_str()); }

bool MakeArchive(const fs::path& tree, const fs::path& archive, const std::string& options) {
  return Run("cd '" + tree.string() + "' && 7zz a -bd -bso0 -bsp0 -mmt=2 " + options + " '" + archive.string() + "' . ") == 0;
}

void ExtractOnceWith7zz(const fs::path& archive, const fs::path& out, const std::string& threads = "-mmt=1") {
  fs::remove_all(out);
  Run("7zz x -bd -bso0 -bsp0 " + threads + " -y -o'" + out.string() + "' '" + archive.string() + "'");
}

void ExtractOnceWithUs(const fs::path& archive, const fs::path& out) {
  fs::remove_all(out);
  if (!ExtractArchive(archive.string().c_str(), ZYR_EXTRACT_ALL, out.string().c_str(), nullptr, ZYR_MODE_FULL_PATHS, "",
                      nullptr, nullptr, nullptr, nullptr)) {
    std::printf("extraction failed: %u\n", GetLastArchiveError());
    std::exit(1);
  }
}

// Through the library's own extraction with a given number of threads.
void ExtractOnceOnThreads(const fs::path& archive, const fs::path& out, unsigned threads) {
  using namespace qm::archive;
  fs::remove_all(out);
  ArchiveReader reader(OpenInputFile(archive.string()), nullptr, ReaderLimits::ForThisProcess());
  std::vector<size_t> all(reader.entries().size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  auto files = CreateLocalFileSystem();
  ExtractObserver observer;
  ExtractOptions options;
  options.threads = threads;
  ExtractEntries(reader, all, out.string(), *files, Utf8NameCodec(), observer, options);
}

// One folder, one thread on each side; then the same payload as BZip2 and PPMd.
void ArchiveBenchmarks(const Bytes& sample, const fs::path& work) {
  fs::remove_all(work);
  const fs::path tree = work / "tree", out = work / "out";
  WriteTree(tree, sample);
  struct Kind {
    const char* what;
    const char* name;
    const char* options;
  };
  const Kind kinds[] = {
      {"7z archive extraction (ours vs 7zz x -mmt=1)", "mixed.7z", ""},
      {"BZip2 archive extraction (vs 7zz x -mmt=1)", "bzip2.7z", "-m0=BZip2"},
      {"PPMd archive extraction (vs 7zz x -mmt=1)", "ppmd.7z", "-m0=PPMd:o=6:mem=16m"},
  };
  for (const Kind& k : kinds) {
    if (!MakeArchive(tree, work / k.name, k.options)) {
      std::printf("7zz is needed for the archive benchmarks\n");
      return;
    }
    auto [peer, ours] = InterleavedMedians([&] { ExtractOnceWith7zz(work / k.name, out); },
                                           [&] { ExtractOnceOnThreads(work / k.name, out, 1); }, kRuns);
    Report(k.what, peer, ours, sample.size(), "7zz    ");
  }
  PrintLoad();
  fs::remove_all(work);
}

// Several folders: us on one thread and on two, 7zz with its default threads;
// wall time, medians of interleaved runs.
void ParallelBenchmarks(const Bytes& sample, const fs::path& work) {
  fs::remove_all(work);
  const fs::path tree = work / "tree", out = work / "out";
  WriteTree(tree, sample);
  if (!MakeArchive(tree, work / "blocks.7z", "-ms=8m")) {
    std::printf("7zz is needed for the archive benchmarks\n");
    return;
  }
  const std::vector<double> t = InterleavedMedians({[&] { ExtractOnceOnThreads(work / "blocks.7z", out, 1); },
                                                    [&] { ExtractOnceOnThreads(work / "blocks.7z", out, 2); },
                                                    [&] { ExtractOnceWith7zz(work / "blocks.7z", out, ""); }},
                                                   kRuns, WallSeconds);
  std::printf("%-44s %7.1f MB/s  1 thread %6.1f MB/s  ratio %.2f\n", "folders of 8 MiB, ours on 2 threads (wall)",
              sample.size() / t[1] / 1e6, sample.size() / t[0] / 1e6, t[0] / t[1]);
  std::printf("%-44s %7.1f MB/s  7zz x   %7.1f MB/s  ratio %.2f\n", "folders of 8 MiB, ours on 2 threads vs 7zz (wall)",
              sample.size() / t[1] / 1e6, sample.size() / t[2] / 1e6, t[2] / t[1]);
  PrintLoad();
  fs::remove_all(work);
}

// A 100 MB payload in blocks of several sizes, extracted on two threads.
void BlockSizeBenchmarks(const fs::path& work) {
  fs::remove_all(work);
  const Bytes sample = MakeSample(100 << 20);
  const fs::path tree = work / "tree", out = work / "out";
  WriteTree(tree, sample);
  const std::vector<std::string> sizes = {"on", "64m", "32m", "16m", "8m"};
  std::vector<std::function<void()>> runs;
  for (const std::string& size : sizes) {
    // The builder's settings: LZMA2 with an 8 MiB dictionary.
    if (!MakeArchive(tree, work / ("b" + size + ".7z"), "-m0=LZMA2:d=8m -mx=5 -mmt=2 -ms=" + size)) {
      std::printf("7zz is needed for the archive benchmarks\n");
      return;
    }
    runs.push_back([&, size] { ExtractOnceOnThreads(work / ("b" + size + ".7z"), out, 2); });
  }
  const std::vector<double> t = InterleavedMedians(runs, 5, WallSeconds);
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::printf("blocks of %-5s %7.1f MB/s on 2 threads (wall), archive %6.1f MB\n", sizes[i] == "on" ? "solid" : sizes[i].c_str(),
                sample.size() / t[i] / 1e6, fs::file_size(work / ("b" + sizes[i] + ".7z")) / 1e6);
  }
  PrintLoad();
  fs::remove_all(work);
}

// Incompressible data: LZMA2 keeps it in stored chunks, which should extract as
// fast as the same file stored with the Copy method. Both archives are made by
// 7zz and extracted by us, alternately; medians of CPU time.
void StoredBenchmarks(const fs::path& work) {
  constexpr int kStoredRuns = 11;
  fs::remove_all(work);
  const fs::path tree = work / "tree", out = work / "out";
  Bytes noise(64 << 20);
  std::mt19937_64 rng(11);
  for (size_t i = 0; i + 8 <= noise.size(); i += 8) {
    uint64_t v = rng();
    std::memcpy(noise.data() + i, &v, 8);
  }
  fs::create_directories(tree);
  std::ofstream(tree / "noise.bin", std::ios::binary).write(reinterpret_cast<const char*>(noise.data()), static_cast<std::streamsize>(noise.size()));
  if (!MakeArchive(tree, work / "stored.7z", "-m0=LZMA2") || !MakeArchive(tree, work / "copy.7z", "-m0=Copy")) {
    std::printf("7zz is needed for the archive benchmarks\n");
    return;
  }
  auto [stored, copy] = InterleavedMedians([&] { ExtractOnceWithUs(work / "stored.7z", out); },
                                           [&] { ExtractOnceWithUs(work / "copy.7z", out); }, kStoredRuns);
  std::printf("%-44s %7.1f MB/s  Copy    %7.1f MB/s  ratio %.2f  (medians of %d interleaved runs)\n",
              "LZMA2 stored chunks extraction (vs Copy)", noise.size() / stored / 1e6, noise.size() / copy / 1e6,
              copy / stored, kStoredRuns);
  auto [peer, ours] = InterleavedMedians([&] { ExtractOnceWith7zz(work / "stored.7z", out); },
                                         [&] { ExtractOnceOnThreads(work / "stored.7z", out, 1); }, kRuns);
  Report("LZMA2 stored chunks extraction (vs 7zz)", peer, ours, noise.size(), "7zz    ");
  fs::remove_all(work);
}

}  // namespace

int main(int argc, char** argv) {
  // Absolute: the archives are made from inside the tree folder.
  const fs::path work = fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "qm_archive_bench");
  const std::string only = argc > 2 ? argv[2] : "";
  std::printf("medians of %d interleaved runs; ratio = our speed / peer speed\n", kRuns);
  if (only.empty() || only == "codec" || only == "archive" || only == "parallel") {
    const Bytes sample = MakeSample(48 << 20);
    std::printf("sample: %zu bytes\n", sample.size());
    if (only.empty() || only == "codec") CodecBenchmarks(sample);
    if (only.empty() || only == "archive") ArchiveBenchmarks(sample, work);
    if (only.empty() || only == "parallel") ParallelBenchmarks(sample, work);
  }
  if (only.empty() || only == "stored") StoredBenchmarks(work);
  if (only == "blocks") BlockSizeBenchmarks(work);
  return 0;
}
