/*
 * Packs the support folder and the build's extra files into one 7z archive whose bytes depend only
 * on entry names and contents. ResourceEntries lists the folder recursively and sorts the relative
 * names. WriteResourceArchive merges these with the extras in a map keyed by entry name, rejecting
 * a name given twice. Then, inside a UTF-8 locale scope, it opens a libarchive 7z writer and
 * writes each entry's header with a fixed time and permissions, followed by its bytes from memory
 * or from disk. Every failure throws a BuildError, with libarchive's own error text added when
 * Fail has a writer to ask.
 */
#include "builder/resource_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

#include "builder/diagnostics.h"

namespace fs = std::filesystem;

namespace qm::builder {

namespace {

// 2000-01-01 00:00:00 UTC: every entry gets this time so that the archive does not
// change when the files are merely touched.
constexpr time_t kEntryTime = 946684800;

// Deleters let unique_ptr free the writer and each entry on every path, including a thrown
// BuildError.
struct ArchiveDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// libarchive converts entry names through the thread's locale; run the writer in a
// UTF-8 locale so that non-ASCII names reach the archive intact whatever the
// caller's locale is.
class Utf8LocaleScope {
 public:
  // When "C.UTF-8" is not available, newlocale yields 0 and the thread keeps its own locale.
  Utf8LocaleScope() {
    utf8_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8_) previous_ = uselocale(utf8_);
  }
  ~Utf8LocaleScope() {
    // The previous locale is restored before the UTF-8 one is freed, because a locale still in use
    // by the thread must not be freed.
    if (utf8_) {
      uselocale(previous_);
      freelocale(utf8_);
    }
  }
  // Copying is deleted because two copies would free the same locale twice.
  Utf8LocaleScope(const Utf8LocaleScope&) = delete;
  Utf8LocaleScope& operator=(const Utf8LocaleScope&) = delete;

 private:
  locale_t utf8_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};

[[noreturn]] void Fail(archive* a, const std::string& what) {
  const char* detail = a ? archive_error_string(a) : nullptr;
  throw BuildError(what + (detail ? ": " + std::string(detail) : std::string()));
}

}  // namespace

std::vector<std::string> ResourceEntries(const fs::path& folder) {
  std::vector<std::string> entries;
  std::error_code ec;
  // The error code keeps the query from throwing; a path that cannot be queried is reported as not
  // being a folder.
  if (!fs::is_directory(folder, ec)) throw BuildError("support folder \"" + folder.string() + "\" is not a folder");
  // Links are followed: a linked file or folder is archived as what it points to.
  const auto options = fs::directory_options::follow_directory_symlink;
  // An iteration error ends the loop and is reported after it.
  for (fs::recursive_directory_iterator it(folder, options, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    std::error_code typeError;
    // Types are tested through links, so a broken link or a device file throws here.
    if (!fs::is_regular_file(path, typeError) && !fs::is_directory(path, typeError))
      throw BuildError("support file \"" + path.string() + "\" is neither a file nor a folder");
    // Example: folder/img/a.png becomes "img/a.png", with "/" separators on every platform.
    entries.push_back(path.lexically_relative(folder).generic_string());
  }
  if (ec) throw BuildError("cannot list support folder \"" + folder.string() + "\": " + ec.message());
  // Sorting makes the order independent of how the file system lists the directory.
  std::sort(entries.begin(), entries.end());
  return entries;
}

ContentCount WriteResourceArchive(const fs::path& folder, const fs::path& archivePath,
                                  const std::vector<ExtraResource>& extras, const ProgressFn& progress) {
  // Entry name -> the file or folder it is made from, or the text the build made.
  std::map<std::string, fs::path> entries;
  // Points into the extras' content strings, which stay alive for the whole call because extras is
  // held by reference.
  std::map<std::string, const std::string*> made;
  if (!folder.empty())
    for (const std::string& name : ResourceEntries(folder)) entries.emplace(name, folder / fs::path(name));
  for (const ExtraResource& extra : extras) {
    // A name already taken, by the folder or an earlier extra, is an error; the message explains
    // further when the duplicate is text the build writes.
    if (!entries.emplace(extra.entry, extra.source).second)
      throw BuildError("support file \"" + extra.entry + "\" is given twice" +
                       (extra.content ? std::string(": the build writes it, so the support folder must not hold it") : ""));
    if (extra.content) made.emplace(extra.entry, &*extra.content);
  }

  Utf8LocaleScope locale;
  std::unique_ptr<archive, ArchiveDeleter> a(archive_write_new());
  if (!a) throw BuildError("cannot create the resource archive writer");
  if (archive_write_set_format_7zip(a.get()) != ARCHIVE_OK ||
      archive_write_set_format_option(a.get(), "7zip", "compression", "lzma2") != ARCHIVE_OK ||
      archive_write_set_format_option(a.get(), "7zip", "compression-level", "6") != ARCHIVE_OK)
    Fail(a.get(), "cannot set up the 7z writer");
  if (archive_write_open_filename(a.get(), archivePath.c_str()) != ARCHIVE_OK)
    Fail(a.get(), "cannot create \"" + archivePath.string() + "\"");

  std::vector<char> buffer(1 << 16);
  ContentCount count;
  uint64_t done = 0;
  // The map iterates in name order, so a folder such as "img" comes before "img/a.png".
  for (const auto& [name, path] : entries) {
    // Progress is reported as 0 to n-1 before each entry, then n of n after the archive is closed.
    if (progress) progress("compressing support files", done++, entries.size());
    auto text = made.find(name);
    // Entries written from the build's text are always files; only disk sources are tested for
    // being folders.
    const bool isFolder = text == made.end() && fs::is_directory(path);
    std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    if (!archive_entry_update_pathname_utf8(entry.get(), name.c_str()))
      throw BuildError("support file name \"" + name + "\" is not valid UTF-8");
    archive_entry_set_filetype(entry.get(), isFolder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), isFolder ? 0755 : 0644);
    archive_entry_set_mtime(entry.get(), kEntryTime, 0);
    std::ifstream in;
    if (text != made.end()) {
      // The size has to be set before the header is written.
      archive_entry_set_size(entry.get(), static_cast<la_int64_t>(text->second->size()));
      ++count.files;
      count.bytes += text->second->size();
      if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK) Fail(a.get(), "cannot add \"" + name + "\"");
      // Empty content gets a header only; no data call is made.
      if (!text->second->empty() &&
          archive_write_data(a.get(), text->second->data(), text->second->size()) != static_cast<la_ssize_t>(text->second->size()))
        Fail(a.get(), "cannot compress \"" + name + "\"");
      continue;
    }
    if (!isFolder) {
      std::error_code ec;
      uintmax_t size = fs::file_size(path, ec);
      if (ec) throw BuildError("cannot read support file \"" + path.string() + "\": " + ec.message());
      archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
      ++count.files;
      count.bytes += size;
      in.open(path, std::ios::binary);
      if (!in) throw BuildError("cannot open support file \"" + path.string() + "\"");
    }
    if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK) Fail(a.get(), "cannot add \"" + name + "\"");
    // Reads in 64 KiB chunks until end of file; the last, shorter read is still written because
    // gcount is checked rather than the stream state.
    while (!isFolder && in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      std::streamsize got = in.gcount();
      if (got > 0 && archive_write_data(a.get(), buffer.data(), static_cast<size_t>(got)) != got)
        Fail(a.get(), "cannot compress \"" + name + "\"");
    }
    // bad() tells a read error apart from the normal end of file that stopped the loop.
    if (!isFolder && in.bad()) throw BuildError("cannot read support file \"" + path.string() + "\"");
  }
  // Closing is where the writer finishes the archive, so its failure is reported like any other.
  if (archive_write_close(a.get()) != ARCHIVE_OK) Fail(a.get(), "cannot finish \"" + archivePath.string() + "\"");
  if (progress) progress("compressing support files", entries.size(), entries.size());
  return count;
}

}  // namespace qm::builder
