// The lists of a loaded compiled script as views into the one copy of its text:
// a list keeps where each of its lines starts, not the lines, so a script of a
// hundred thousand commands costs its text and a few bytes per line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The text the lists of one loaded script share.
using SharedText = std::shared_ptr<std::string>;

class LineList {
 public:
  LineList() = default;
  // A list of its own (tests, tools): the lines are copied into a text of the list.
  LineList(const std::vector<std::string>& lines);  // NOLINT: lists are built from vectors
  LineList(std::initializer_list<std::string_view> lines);
  LineList& operator=(const std::vector<std::string>& lines) { return *this = LineList(lines); }
  LineList& operator=(std::initializer_list<std::string_view> lines) { return *this = LineList(lines); }

  // Lines of a loaded text: line i runs from starts[i] to starts[i + 1] less the
  // line end it ends with (CR LF, LF or CR); starts holds one entry more than the
  // list has lines, the start of what follows the last one.
  static LineList View(SharedText text, std::vector<uint32_t> starts);

  size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
  bool empty() const { return size() == 0; }
  std::string_view operator[](size_t i) const;
  // Bounds-checked: fails with the list-index text the run-time error shows.
  std::string_view At(size_t i) const;
  void push_back(std::string_view line);

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    const_iterator(const LineList* list, size_t i) : list_(list), i_(i) {}
    std::string_view operator*() const { return (*list_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return i_ == other.i_; }
    bool operator!=(const const_iterator& other) const { return i_ != other.i_; }

   private:
    const LineList* list_;
    size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  std::vector<std::string> ToVector() const;
  bool operator==(const std::vector<std::string>& lines) const;

 private:
  // A line's start, with the length of the line end before the next line in the
  // top two bits: texts of a 32-bit process are below 1 GiB.
  static constexpr uint32_t kEndShift = 30;
  static constexpr uint32_t kOffsetMask = (1u << kEndShift) - 1;

  // The text, shared with the other lists of a loaded script; a list built from
  // lines owns its text (lines back to back, no line ends) and may grow it.
  std::shared_ptr<std::string> text_;
  bool owned_ = false;
  std::vector<uint32_t> starts_;
};

// The largest text a line list can index.
inline constexpr size_t kMaxIndexedText = (1u << 30) - 1;

}  // namespace qm
