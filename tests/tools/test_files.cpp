/*
 * Implements the shared test helpers. TempFolder is named per process and per instance. ReadFile
 * and WriteFile move whole files in binary mode, and ReadArchive turns a 7z archive into a
 * name-to-content map. FakeStub builds a minimal 32-bit PE image, and FakeEngineOptions writes
 * that stub and a placeholder library before filling BuildOptions around them. RunCommand runs a
 * shell command and captures merged output and exit status, and HaveProgram builds on it.
 */
#include "test_files.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <locale.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qm::builder::test {

const std::string kProductCode = "{6F1C2A4E-3B5D-4E8F-9A10-2B3C4D5E6F70}";
const std::string kProjectHeader =
    "[project]\n"
    "product code = " + kProductCode + "\n"
    "revision code = {0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}\n"
    "title = Test\n"
    "[script]\n";

TempFolder::TempFolder() {
  // The process id and a shared counter give each instance its own path, e.g.
  // quillbuild-test-4242-0 then quillbuild-test-4242-1, even across parallel test processes.
  static std::atomic<int> counter{0};
  path_ = fs::temp_directory_path() /
          ("quillbuild-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  // A leftover folder with the same name from an earlier process is removed first, so each test
  // starts from an empty folder.
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  fs::remove_all(path_, ignored);
}

std::map<std::string, std::string> ReadArchive(const fs::path& path) {
  // Read in a UTF-8 locale, or libarchive cannot give non-ASCII names.
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  locale_t previous = uselocale(utf8);
  std::map<std::string, std::string> entries;
  archive* a = archive_read_new();
  archive_read_support_format_7zip(a);
  EXPECT_EQ(archive_read_open_filename(a, path.c_str(), 10240), ARCHIVE_OK) << archive_error_string(a);
  archive_entry* entry;
  int r;
  while ((r = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
    std::string name = archive_entry_pathname(entry);
    // Directory entries may carry a trailing "/"; dropping it maps folders under their plain name.
    if (!name.empty() && name.back() == '/') name.pop_back();
    if (archive_entry_filetype(entry) == AE_IFDIR) {
      entries[name] = "<dir>";
      continue;
    }
    std::string content;
    char buffer[4096];
    la_ssize_t got;
    while ((got = archive_read_data(a, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(got));
    // archive_read_data returns 0 at the end of an entry and a negative value on error, so
    // anything but 0 here means the content was cut short.
    EXPECT_EQ(got, 0) << archive_error_string(a);
    entries[name] = content;
  }
  // The header loop stops on end of archive or on an error; only ARCHIVE_EOF means every entry was
  // listed.
  EXPECT_EQ(r, ARCHIVE_EOF) << archive_error_string(a);
  archive_read_free(a);
  // The previous locale is restored before the UTF-8 one is freed, since a locale must not be
  // freed while the thread still uses it.
  uselocale(previous);
  freelocale(utf8);
  return entries;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const fs::path& path, const std::string& content) {
  // Parent folders are created first, so callers can write nested paths such as
  // standard/welcome.dfm directly.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Checked after writing, so a failed open and a failed write both throw.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string FakeStub(size_t size) {
  std::string b(size, '\0');
  // Stores v little-endian, low byte first, as the PE format requires.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  auto put16 = [&](size_t at, uint16_t v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  b[0] = 'M', b[1] = 'Z';
  const size_t pe = 0x80;
  // Offset 0x3C of the DOS header holds the file offset of the PE header, here 0x80.
  put32(0x3C, pe);
  b.replace(pe, 4, std::string("PE\0\0", 4));
  put16(pe + 4, 0x014C);      // i386
  put16(pe + 4 + 2, 1);       // one section
  put16(pe + 4 + 16, 224);    // optional header size
  // The section table follows the 4-byte signature, the 20-byte file header and the 224-byte
  // optional header: 0x80 + 4 + 20 + 224 = 0x17C.
  const size_t section = pe + 4 + 20 + 224;
  b.replace(section, 5, ".text");
  // With the default size 1024, the section's raw data starts at 0x200 and runs 512 bytes, ending
  // exactly at byte 1024; all headers fit below 0x200.
  put32(section + 16, static_cast<uint32_t>(size - 0x200));  // raw size
  put32(section + 20, 0x200);                                 // raw offset
  return b;
}

BuildOptions FakeEngineOptions(const fs::path& folder, const fs::path& source) {
  WriteFile(folder / "stub.exe", FakeStub());
  WriteFile(folder / "zyr.lib", "zyr");
  BuildOptions o;
  o.source = source.string();
  o.outputFolder = (folder / "out").string();
  o.stub = (folder / "stub.exe").string();
  o.zyr = (folder / "zyr.lib").string();
  return o;
}

bool HaveProgram(const std::string& name) {
  std::string output;
  // "command -v" succeeds only when the shell can find the name.
  return RunCommand("command -v " + name, output) == 0;
}

int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  // stderr is merged into the captured output; a failed popen returns -1 with output left empty.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  int status = pclose(pipe);
  // A process ended by a signal rather than a normal exit also returns -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qm::builder::test
