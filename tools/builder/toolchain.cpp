/*
 * Locates and describes the files a build needs. ProgramFile gives the running executable's path.
 * FindToolchain looks for an installed share folder relative to that path and otherwise falls back
 * to compile-time build-tree locations. VersionText reports each file with its size and SHA-1,
 * turning read and check failures into text instead of exceptions.
 */
#include "builder/toolchain.h"

#include <ctime>

#include "builder/build.h"
#include "builder/diagnostics.h"
#include "builder/output_folder.h"
#include "builder/sha1.h"
#include "builder/stub_image.h"

namespace fs = std::filesystem;

namespace qm::builder {

#ifndef QM_VERSION
#define QM_VERSION "0.0.0"
#endif
// The installed layout, relative to the folder of the installed program.
#ifndef QM_DATA_FROM_BIN
#define QM_DATA_FROM_BIN "../share/quillmere"
#endif

const char* const kVersion = QM_VERSION;

namespace {

constexpr const char* kStubName = "setup.exe";
constexpr const char* kZyrName = "zyr.lib";

bool IsFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool IsFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Two lowercase hex digits per byte, high nibble first, so a 20-byte digest gives 40 characters.
std::string Hex(const Sha1Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : digest) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// The link time a Windows program records in its file header, as UTC text.
std::string LinkTime(const std::string& image) {
  // Empty text is returned for an image too short, for a header beyond its end, and for a zero
  // stamp, so the caller simply omits "linked".
  if (image.size() < 0x40) return {};
  auto read32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(image[at + i]);
    return v;
  };
  size_t pe = read32(0x3C);
  if (pe + 12 > image.size()) return {};
  // The stamp is the second 32-bit field of the file header, 8 bytes past the signature, counted
  // in seconds since 1970.
  std::time_t when = read32(pe + 8);
  std::tm utc{};
  if (when == 0 || !gmtime_r(&when, &utc)) return {};
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

// The stub goes through the same CheckStub the build uses, so --version shows a stub the build
// would refuse, together with the reason.
std::string StubIdentity(const fs::path& stub) {
  if (stub.empty()) return "none found (give one with --stub)";
  std::string bytes;
  try {
    bytes = ReadWholeFile(stub, "stub");
    CheckStub(bytes, stub.string());
  } catch (const std::exception& e) {
    return stub.string() + ": " + e.what();
  }
  std::string linked = LinkTime(bytes);
  return stub.string() + " (32-bit engine, " + std::to_string(bytes.size()) + " bytes" +
         (linked.empty() ? "" : ", linked " + linked) + ", SHA-1 " + Hex(Sha1(bytes)) + ")";
}

std::string FileIdentity(const fs::path& file, const char* option) {
  if (file.empty()) return std::string("none found (give one with ") + option + ")";
  try {
    std::string bytes = ReadWholeFile(file, "file");
    return file.string() + " (" + std::to_string(bytes.size()) + " bytes, SHA-1 " + Hex(Sha1(bytes)) + ")";
  } catch (const std::exception& e) {
    return e.what();
  }
}

std::string PagesIdentity(const fs::path& folder) {
  if (!IsFolder(folder)) return folder.string() + " (missing; give another with --dialogs)";
  size_t pages = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".dfm") ++pages;
  return folder.string() + " (" + std::to_string(pages) + " pages)";
}

}  // namespace

fs::path ProgramFile(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return self;
  return fs::absolute(argv0 ? argv0 : "", ec);
}

Toolchain FindToolchain(const fs::path& program) {
  Toolchain t;
  // lexically_normal folds the "bin/../share" steps without touching the disk, so a missing layout
  // simply fails the IsFolder test.
  const fs::path data = (program.parent_path() / QM_DATA_FROM_BIN).lexically_normal();
  if (IsFolder(data)) {
    t.installed = true;
    if (IsFile(data / "engine" / kStubName)) t.stub = data / "engine" / kStubName;
    if (IsFile(data / "engine" / kZyrName)) t.zyr = data / "engine" / kZyrName;
    // The pages folder is set even when absent; PagesIdentity then reports it as missing.
    t.dialogs = data / "dialogs" / "standard";
    return t;
  }
#ifdef QM_WIN32_BUILD_DIR
  const fs::path bin = fs::path(QM_WIN32_BUILD_DIR) / "bin";
  if (IsFile(bin / kStubName)) t.stub = bin / kStubName;
  if (IsFile(bin / kZyrName)) t.zyr = bin / kZyrName;
#endif
  // Outside an installed layout the stub and library stay empty unless the build-tree folder holds
  // them.
  t.dialogs = kDefaultDialogsFolder;
  return t;
}

std::string VersionText(const Toolchain& t) {
  return std::string("quillbuild ") + kVersion + "\n" +
         "stub:            " + StubIdentity(t.stub) + "\n" +
         "archive library: " + FileIdentity(t.zyr, "--zyr") + "\n" +
         "standard pages:  " + PagesIdentity(t.dialogs) + "\n";
}

}  // namespace qm::builder
