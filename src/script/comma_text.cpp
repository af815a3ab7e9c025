// Grammar of comma text as read here:
//
//   text      := blanks* (item (blanks* "," blanks* item)*)? blanks*
//   item      := quoted | bare
//   quoted    := '"' chars '"' (code+ ('"' chars '"')?)*
//   chars     := (any but '"' | '""')*
//   code      := "#" digit digit? digit?            a character by its decimal code (< 256)
//   bare      := (any but "," and codes 0-32)*
//
// Blanks are the codes 1-32. A comma that ends the text adds a final empty item.
#include "script/comma_text.h"

namespace qm {

namespace {

bool IsSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Characters that cannot stand inside the quotes of a one-line text.
bool IsEscaped(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < ' ' && u != '\t';
}

bool NeedsQuotes(std::string_view item, char delimiter) {
  if (item.empty()) return true;
  for (char c : item)
    if (IsSpace(c) || c == delimiter || c == '"') return true;
  return false;
}

void WriteQuoted(std::string& out, std::string_view item) {
  bool open = true;
  out.push_back('"');
  for (char c : item) {
    if (IsEscaped(c)) {
      if (open) out.push_back('"');
      open = false;
      out += '#' + std::to_string(static_cast<unsigned char>(c));
      continue;
    }
    if (!open) out.push_back('"');
    open = true;
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  if (open) out.push_back('"');
}

class Reader {
 public:
  Reader(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {}

  std::vector<std::string> Items() {
    std::vector<std::string> items;
    SkipSpace();
    while (i_ < text_.size()) {
      items.push_back(text_[i_] == '"' ? Quoted() : Bare());
      SkipSpace();
      if (i_ < text_.size() && text_[i_] == delimiter_) {
        ++i_;
        SkipSpace();
        // A trailing comma still separates an (empty) last item.
        if (i_ >= text_.size()) items.emplace_back();
      }
    }
    return items;
  }

 private:
  void SkipSpace() {
    while (i_ < text_.size() && IsSpace(text_[i_])) ++i_;
  }

  // i_ is on an opening quote.
  std::string Quoted() {
    std::string item;
    for (;;) {
      ++i_;  // the opening quote
      while (i_ < text_.size()) {
        char c = text_[i_];
        if (c != '"') {
          item.push_back(c);
          ++i_;
        } else if (i_ + 1 < text_.size() && text_[i_ + 1] == '"') {
          item.push_back('"');
          i_ += 2;
        } else {
          ++i_;  // the closing quote
          break;
        }
      }
      bool coded = false;
      while (Code(item)) coded = true;
      if (!coded || i_ >= text_.size() || text_[i_] != '"') return item;
    }
  }

  // "#" and up to three digits naming a code below 256; anything else is left alone.
  bool Code(std::string& item) {
    if (i_ >= text_.size() || text_[i_] != '#') return false;
    size_t j = i_ + 1;
    unsigned value = 0;
    while (j < text_.size() && j < i_ + 4 && text_[j] >= '0' && text_[j] <= '9') value = value * 10 + (text_[j++] - '0');
    if (j == i_ + 1 || value > 255) return false;
    item.push_back(static_cast<char>(value));
    i_ = j;
    return true;
  }

  std::string Bare() {
    size_t start = i_;
    while (i_ < text_.size() && text_[i_] != delimiter_ && !IsSpace(text_[i_])) ++i_;
    return std::string(text_.substr(start, i_ - start));
  }

  std::string_view text_;
  char delimiter_;
  size_t i_ = 0;
};

}  // namespace

std::string ToCommaText(const std::vector<std::string>& items) { return ToDelimitedText(items, ','); }

std::vector<std::string> FromCommaText(std::string_view text) { return FromDelimitedText(text, ','); }

std::string ToDelimitedText(const std::vector<std::string>& items, char delimiter) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out.push_back(delimiter);
    if (NeedsQuotes(items[i], delimiter))
      WriteQuoted(out, items[i]);
    else
      out += items[i];
  }
  return out;
}

std::vector<std::string> FromDelimitedText(std::string_view text, char delimiter) {
  return Reader(text, delimiter).Items();
}

}  // namespace qm
