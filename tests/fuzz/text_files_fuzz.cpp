// The text-file logic of "Read from Text File" and "Write to Text File" on
// arbitrary file contents, read in pieces of every size: no crash, no undefined
// behaviour, and the invariants the commands rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/text_file_reader.h"
#include "commands/text_file_writer.h"
#include "fake_file_platform.h"
#include "script/script_error.h"
#include "script/text.h"

namespace {

void ReadEverything(qm::testing::FakeFilePlatform& fs, bool readAll) {
  qm::OpenTextFile open;
  size_t reads = 0;
  for (;;) {
    qm::OpenTextFile::Step step = open.Read(fs, "C:\\f.txt", readAll);
    if (step.hasText && !readAll && step.text.find_first_of("\r\n") != std::string::npos) std::abort();
    if (step.endOfFile) break;
    if (!step.hasText || ++reads > (1u << 20)) std::abort();  // every read before the end gives a line
  }
  if (!open.Path().empty()) std::abort();  // closed at the end
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = bytes[0];
  std::string_view data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  size_t split = data.find('\0');
  std::string_view content = data.substr(0, split);
  std::string_view text = split == std::string_view::npos ? std::string_view() : data.substr(split + 1);
  if (flags & 0x40) content = data;  // files with NUL bytes too

  qm::testing::FakeFilePlatform fs;
  fs.readChunk = 1 + (flags & 7);
  if (flags & 8) fs.readChunk = 1 << 16;
  fs.AddFile("C:\\f.txt", std::string(content));
  try {
    ReadEverything(fs, flags & 16);
  } catch (const qm::ScriptError&) {
    // a line longer than a variable may be
  }

  qm::TextFileEdit edit = qm::AddTextLine(flags & 32 ? std::optional<std::string_view>() : content, text, flags & 128);
  if (edit.refusal.empty()) {
    if (edit.content.size() < text.size() + 2 || edit.content.compare(edit.content.size() - 2, 2, "\r\n") != 0)
      std::abort();
    if (edit.content.find(text) == std::string::npos) std::abort();
  } else if (content.find('\0') == std::string_view::npos && content.substr(0, 2) != "\xFF\xFE" &&
             content.substr(0, 2) != "\xFE\xFF") {
    std::abort();  // only what is not 8-bit text is refused
  }
  return 0;
}
