// A forgiving reader: tags are matched by name only, unknown tags and stray
// "<" are read as they come, and unclosed inline styles end with their block.
#include "ui/model/html_document.h"

#include <cctype>
#include <cstdlib>

#include "script/text.h"

namespace qm::ui {

namespace {

// A tag as ParseTag splits it. The attributes keep the raw text after the name, including its
// leading blank, which lets Attribute see the first name as starting a word.
struct Tag {
  std::string name;  // lower-cased, without "/"
  bool closing = false;
  std::string attributes;
};

// Finds name as a whole word, ignoring case, followed by optional blanks and '=', and returns its
// value with entities decoded. A quoted value runs to the matching quote or the end, an unquoted
// one to the next blank or '>'. An absent name gives an empty string.
std::string Attribute(std::string_view attributes, std::string_view name) {
  size_t at = 0;
  while ((at = FindNoCase(attributes, name, at)) != std::string_view::npos) {
    bool startsWord = at == 0 || attributes[at - 1] == ' ' || attributes[at - 1] == '\t' || attributes[at - 1] == '\n';
    size_t after = at + name.size();
    while (after < attributes.size() && attributes[after] == ' ') ++after;
    // A match inside a longer name, as "align" in "valign", or one with no '=' after it, is
    // skipped and the search goes on past it.
    if (!startsWord || after >= attributes.size() || attributes[after] != '=') {
      at += name.size();
      continue;
    }
    ++after;
    while (after < attributes.size() && attributes[after] == ' ') ++after;
    if (after >= attributes.size()) return {};
    char quote = attributes[after];
    if (quote == '"' || quote == '\'') {
      size_t end = attributes.find(quote, after + 1);
      if (end == std::string_view::npos) end = attributes.size();
      return DecodeEntities(attributes.substr(after + 1, end - after - 1));
    }
    size_t end = attributes.find_first_of(" \t\r\n>", after);
    if (end == std::string_view::npos) end = attributes.size();
    return DecodeEntities(attributes.substr(after, end - after));
  }
  return {};
}

// Reads the leading delay with atoi (0 when it is not a number) and the text after "url=". Without
// a URL, or with only blanks and quotes after it, no refresh is returned at all, whatever the
// delay.
std::optional<HtmlRefresh> ParseRefresh(const std::string& content) {
  // "5; URL=page.htm" (the URL part may be missing).
  HtmlRefresh refresh;
  refresh.delaySeconds = std::atoi(content.c_str());
  size_t url = FindNoCase(content, "url=");
  if (url == std::string::npos) return std::nullopt;
  std::string target = content.substr(url + 4);
  // Strips blanks and quote marks from both ends, so "5; URL='next.htm'" gives next.htm.
  while (!target.empty() && (target.front() == ' ' || target.front() == '\'' || target.front() == '"'))
    target.erase(0, 1);
  while (!target.empty() && (target.back() == ' ' || target.back() == '\'' || target.back() == '"')) target.pop_back();
  if (target.empty()) return std::nullopt;
  refresh.url = target;
  return refresh;
}

// A single pass over the HTML. Tags change the style counters and flags below, text becomes runs
// in current_, and block tags move current_ into document_. Read moves the document out, so each
// Reader reads once.
class Reader {
 public:
  HtmlDocument Read(std::string_view html) {
    size_t i = 0;
    while (i < html.size()) {
      char c = html[i];
      if (c == '<') {
        if (html.substr(i, 4) == "<!--") {
          size_t end = html.find("-->", i + 4);
          i = end == std::string_view::npos ? html.size() : end + 3;
          continue;
        }
        size_t end = html.find('>', i + 1);
        // Only a '<' that is followed by a letter, '/' or '!' and has a later '>' opens a tag;
        // otherwise the '<' is read as text.
        if (end != std::string_view::npos && i + 1 < html.size() &&
            (std::isalpha(static_cast<unsigned char>(html[i + 1])) || html[i + 1] == '/' || html[i + 1] == '!')) {
          HandleTag(ParseTag(html.substr(i + 1, end - i - 1)), html, end + 1, i);
          // HandleTag sets skipTo_ when it consumed more than the tag itself (script, style,
          // title). It is reset to npos so that the next tag starts without a skip.
          if (skipTo_ != std::string_view::npos) {
            i = skipTo_;
            skipTo_ = std::string_view::npos;
          } else {
            i = end + 1;
          }
          continue;
        }
      }
      // Searching from i + 1 lets a stray '<' start a text piece instead of stopping the loop.
      size_t next = html.find('<', i + 1);
      if (next == std::string_view::npos) next = html.size();
      Text(html.substr(i, next - i));
      i = next;
    }
    EndBlock();
    return std::move(document_);
  }

 private:
  static Tag ParseTag(std::string_view inside) {
    Tag tag;
    size_t at = 0;
    if (!inside.empty() && inside[0] == '/') {
      tag.closing = true;
      at = 1;
    }
    size_t end = inside.find_first_of(" \t\r\n/", at);
    if (end == std::string_view::npos) end = inside.size();
    tag.name = ToLower(inside.substr(at, end - at));
    if (end < inside.size()) tag.attributes.assign(inside.substr(end));
    return tag;
  }

  void HandleTag(const Tag& tag, std::string_view html, size_t after, size_t) {
    const std::string& n = tag.name;
    // The contents up to the matching closing tag are dropped; with no closing tag, the rest of
    // the document goes.
    if (n == "script" || n == "style") {
      if (!tag.closing) {
        skipTo_ = AfterClosing(html, FindNoCase(html, "</" + n, after));
      }
      return;
    }
    if (n == "title") {
      if (!tag.closing) {
        size_t close = FindNoCase(html, "</title", after);
        size_t stop = close == std::string_view::npos ? html.size() : close;
        document_.title = Collapse(DecodeEntities(html.substr(after, stop - after)));
        skipTo_ = AfterClosing(html, close);
      }
      return;
    }
    if (n == "meta") {
      if (EqualsNoCase(Attribute(tag.attributes, "http-equiv"), "refresh"))
        if (auto refresh = ParseRefresh(Attribute(tag.attributes, "content"))) document_.refresh = refresh;
      return;
    }
    if (n == "br") {
      EndBlock(true);
      return;
    }
    // Opening and closing block tags both end the current block. Only an opening p or div reads
    // align, and EndBlock has already cleared the old value, so the alignment holds for that
    // block.
    if (n == "p" || n == "div" || n == "tr" || n == "table" || n == "blockquote" || n == "center") {
      EndBlock();
      if (n == "center") centered_ = !tag.closing;
      if (!tag.closing && (n == "p" || n == "div")) {
        std::string align = Attribute(tag.attributes, "align");
        blockCentered_ = EqualsNoCase(align, "center");
      }
      return;
    }
    if (n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6') {
      EndBlock();
      heading_ = tag.closing ? 0 : n[1] - '0';
      return;
    }
    if (n == "ul" || n == "ol") {
      EndBlock();
      indent_ += tag.closing ? (indent_ > 0 ? -1 : 0) : 1;
      return;
    }
    if (n == "li") {
      EndBlock();
      if (!tag.closing) listItem_ = true;
      return;
    }
    if (n == "hr") {
      EndBlock();
      HtmlBlock rule;
      rule.kind = HtmlBlock::Kind::Rule;
      document_.blocks.push_back(rule);
      return;
    }
    if (n == "pre") {
      EndBlock();
      preformatted_ = !tag.closing;
      return;
    }
    // Cells stay in their row's paragraph, separated by a blank that Text collapses with its
    // neighbours.
    if (n == "td" || n == "th") {
      if (!tag.closing) Text(" ");
      return;
    }
    // Inline styles count their nesting, so "<b><b>x</b>y</b>" keeps y bold. A link is replaced,
    // not nested, and any closing a ends it.
    if (n == "b" || n == "strong")
      bold_ += tag.closing ? -1 : 1;
    else if (n == "i" || n == "em")
      italic_ += tag.closing ? -1 : 1;
    else if (n == "u")
      underline_ += tag.closing ? -1 : 1;
    else if (n == "a")
      link_ = tag.closing ? std::string() : Attribute(tag.attributes, "href");
    if (bold_ < 0) bold_ = 0;
    if (italic_ < 0) italic_ = 0;
    if (underline_ < 0) underline_ = 0;
  }

  // The position after the ">" of a closing tag found at close.
  static size_t AfterClosing(std::string_view html, size_t close) {
    if (close == std::string_view::npos) return html.size();
    size_t end = html.find('>', close);
    return end == std::string_view::npos ? html.size() : end + 1;
  }

  // Drops leading and trailing white space and turns each run of it into one blank: " A \n B "
  // gives "A B".
  static std::string Collapse(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        blank = true;
        continue;
      }
      if (blank && !out.empty()) out += ' ';
      blank = false;
      out += c;
    }
    return out;
  }

  void Text(std::string_view raw) {
    std::string text = DecodeEntities(raw);
    if (preformatted_) {
      // Preformatted text keeps its lines: each line is a paragraph.
      std::string line;
      // Each newline ends a block with a line break, so empty lines survive as empty blocks;
      // carriage returns are dropped.
      for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
          Append(line);
          line.clear();
          EndBlock(true);
          continue;
        }
        line += c;
      }
      Append(line);
      return;
    }
    std::string collapsed;
    for (char c : text) {
      bool white = c == ' ' || c == '\t' || c == '\r' || c == '\n';
      if (white) {
        // A blank at the start of a block or after a blank is dropped.
        bool atStart = current_.runs.empty() && collapsed.empty();
        // The blank may also sit at the end of the previous run, as in "a <b> b", where the bold
        // run then starts with b.
        bool afterBlank = (!collapsed.empty() && collapsed.back() == ' ') ||
                          (collapsed.empty() && !current_.runs.empty() && !current_.runs.back().text.empty() &&
                           current_.runs.back().text.back() == ' ');
        if (!atStart && !afterBlank) collapsed += ' ';
      } else {
        // The byte 0xA0 becomes a blank that is kept even at a block's start or after another
        // blank.
        collapsed += c == '\xA0' ? ' ' : c;
      }
    }
    Append(collapsed);
  }

  // Each run takes a snapshot of the style state; heading text is bold and link text is
  // underlined. The first run of a block fixes the block's kind, indent and centring, and a run
  // with the same style as the last one is merged into it.
  void Append(const std::string& text) {
    if (text.empty()) return;
    HtmlRun run;
    run.text = text;
    run.bold = bold_ > 0 || heading_ > 0;
    run.italic = italic_ > 0;
    run.underline = underline_ > 0 || !link_.empty();
    run.preformatted = preformatted_;
    run.heading = heading_;
    run.link = link_;
    if (current_.runs.empty()) {
      current_.kind = listItem_ ? HtmlBlock::Kind::ListItem : HtmlBlock::Kind::Paragraph;
      current_.indent = indent_;
      current_.centered = centered_ || blockCentered_;
    }
    if (!current_.runs.empty() && current_.runs.back().SameStyle(run))
      current_.runs.back().text += run.text;
    else
      current_.runs.push_back(std::move(run));
  }

  // Ends the current block; a line break keeps an empty line as one.
  void EndBlock(bool lineBreak = false) {
    if (!current_.runs.empty()) {
      // A trailing blank is no part of the text (and a run of it alone goes).
      std::string& last = current_.runs.back().text;
      // Only one blank is taken off the last run, and a preformatted run keeps its blanks.
      if (!current_.runs.back().preformatted && !last.empty() && last.back() == ' ') last.pop_back();
      if (last.empty()) current_.runs.pop_back();
    }
    if (!current_.runs.empty()) {
      document_.blocks.push_back(std::move(current_));
    } else if (lineBreak) {
      document_.blocks.push_back(HtmlBlock{});
    }
    current_ = HtmlBlock{};
    listItem_ = false;
    // A line break keeps a p or div's alignment for the lines after it; other block ends clear it.
    if (!lineBreak) blockCentered_ = false;
  }

  HtmlDocument document_;
  HtmlBlock current_;
  int bold_ = 0, italic_ = 0, underline_ = 0, heading_ = 0, indent_ = 0;
  bool preformatted_ = false, listItem_ = false, centered_ = false, blockCentered_ = false;
  std::string link_;
  size_t skipTo_ = std::string_view::npos;
};

struct NamedEntity {
  std::string_view name;
  unsigned code;
};

constexpr NamedEntity kEntities[] = {
    {"amp", '&'},     {"lt", '<'},     {"gt", '>'},     {"quot", '"'},    {"apos", '\''},  {"nbsp", 0xA0},
    {"copy", 0xA9},   {"reg", 0xAE},   {"trade", 0x99}, {"hellip", 0x85}, {"mdash", 0x97}, {"ndash", 0x96},
    {"laquo", 0xAB},  {"raquo", 0xBB}, {"euro", 0x80},  {"bull", 0x95},   {"deg", 0xB0},   {"eacute", 0xE9},
    {"egrave", 0xE8}, {"auml", 0xE4},  {"ouml", 0xF6},  {"uuml", 0xFC},   {"szlig", 0xDF}, {"Auml", 0xC4},
    {"Ouml", 0xD6},   {"Uuml", 0xDC},
};

}  // namespace

std::string DecodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    // An '&' without a ';' within ten characters after it is copied as is.
    size_t semicolon = text.find(';', i + 1);
    if (semicolon == std::string_view::npos || semicolon - i > 10) {
      out += '&';
      continue;
    }
    std::string_view name = text.substr(i + 1, semicolon - i - 1);
    long code = -1;
    if (!name.empty() && name[0] == '#') {
      bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      std::string digits(name.substr(hex ? 2 : 1));
      char* end = nullptr;
      long value = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
      if (!digits.empty() && end && *end == '\0' && value >= 0) code = value;
    } else {
      for (const NamedEntity& entity : kEntities)
        if (entity.name == name) code = static_cast<long>(entity.code);
    }
    // An unknown reference keeps its '&', and the following steps copy the rest as text, so
    // "&foo;" stays "&foo;".
    if (code < 0) {
      out += '&';
      continue;
    }
    // Decoded to a single byte: "&#xA9;" gives byte 169, while "&#1234;" and "&#0;" give '?'.
    out += code == 0 || code > 0xFF ? '?' : static_cast<char>(code);
    i = semicolon;
  }
  return out;
}

HtmlDocument ParseHtml(std::string_view html) { return Reader().Read(html); }

// Runs are marked preformatted so that blanks are kept; an empty line gives a block with no runs.
HtmlDocument PlainTextDocument(std::string_view text) {
  HtmlDocument document;
  for (const std::string& line : SplitLines(text)) {
    HtmlBlock block;
    if (!line.empty()) {
      HtmlRun run;
      run.text = line;
      run.preformatted = true;
      block.runs.push_back(run);
    }
    document.blocks.push_back(block);
  }
  return document;
}

}  // namespace qm::ui
