/*
 * Stores a list as one text plus a vector of line start offsets. View packs each line's line-end
 * length into the top two bits of its start entry, so operator[] can cut the line without scanning
 * the text again. push_back first moves any shared or unowned text into a private copy, with lines
 * back to back and no line ends, and then appends. At, the iterator, ToVector and operator== all
 * read through operator[].
 */
#include "script/line_list.h"

#include "script/string_list.h"

namespace qm {

LineList::LineList(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) push_back(line);
}

LineList::LineList(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) push_back(line);
}

LineList LineList::View(SharedText text, std::vector<uint32_t> starts) {
  LineList list;
  const std::string& t = *text;
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    uint32_t begin = starts[i], next = starts[i + 1];
    uint32_t end = 0;
    if (next > begin && (t[next - 1] == '\n' || t[next - 1] == '\r')) {
      end = 1;
      if (t[next - 1] == '\n' && next - 1 > begin && t[next - 2] == '\r') end = 2;
    }
    // starts[i + 1] is still unpacked when it is read here. The final entry is never rewritten, so
    // its top bits stay zero.
    starts[i] = begin | (end << kEndShift);
  }
  list.text_ = std::move(text);
  list.starts_ = std::move(starts);
  return list;
}

std::string_view LineList::operator[](size_t i) const {
  uint32_t begin = starts_[i] & kOffsetMask;
  // The next entry is masked because it carries its own packed end length. Lists built by
  // push_back have zero in the top bits, so this line subtracts nothing for them.
  uint32_t end = (starts_[i + 1] & kOffsetMask) - (starts_[i] >> kEndShift);
  return std::string_view(*text_).substr(begin, end - begin);
}

std::string_view LineList::At(size_t i) const {
  if (i >= size()) ThrowListIndexError(static_cast<long>(i));
  return (*this)[i];
}

void LineList::push_back(std::string_view line) {
  // A copy is made when the list has no text, does not own it, or shares it with another list
  // (use_count above 1). This keeps the other holders' lines unchanged.
  if (!owned_ || !text_ || text_.use_count() > 1) {
    // Start a text of this list's own: the shared one belongs to the loaded script.
    auto own = std::make_shared<std::string>();
    std::vector<uint32_t> starts;
    starts.reserve(size() + 2);
    for (size_t i = 0; i < size(); ++i) {
      starts.push_back(static_cast<uint32_t>(own->size()));
      own->append((*this)[i]);
    }
    starts.push_back(static_cast<uint32_t>(own->size()));
    text_ = std::move(own);
    starts_ = std::move(starts);
    owned_ = true;
  }
  // Offsets must stay below the two packed bits. The index reported is the one the new line would
  // have had.
  if (text_->size() + line.size() > kMaxIndexedText) ThrowListIndexError(static_cast<long>(size()));
  text_->append(line);
  // The new final entry is the text's length, so the old final entry becomes the new line's start.
  starts_.push_back(static_cast<uint32_t>(text_->size()));
}

std::vector<std::string> LineList::ToVector() const {
  std::vector<std::string> lines;
  lines.reserve(size());
  for (std::string_view line : *this) lines.emplace_back(line);
  return lines;
}

bool LineList::operator==(const std::vector<std::string>& lines) const {
  if (lines.size() != size()) return false;
  for (size_t i = 0; i < size(); ++i)
    if ((*this)[i] != lines[i]) return false;
  return true;
}

}  // namespace qm
