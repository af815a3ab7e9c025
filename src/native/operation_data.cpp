/*
 * Turns the interpreter's current command into the comma text of a native operation. Params reads
 * each parameter raw, expanded, translated, bracket-converted or as a normalised path. Items then
 * picks, for each kind, which parameters in which order make up the item list.
 */
#include "native/operation_data.h"

#include <vector>

#include "commands/command_context.h"
#include "script/comma_text.h"
#include "script/interpreter.h"

namespace qm::native {

namespace {

// Reads one command's parameters the ways the kinds' items need them.
class Params {
 public:
  explicit Params(Interpreter& in) : in_(in), ctx_(in) {}

  std::string Raw(size_t k) const { return ctx_.Raw(k); }
  std::string Expanded(size_t k) const { return ctx_.Expanded(k); }
  std::string Path(size_t k) const { return ctx_.PathExpanded(k); }
  std::string Path(std::string_view text) const { return NormalisePath(in_.Vars(), text); }
  // The translation of parameter k (by the command's GUID and k), as written.
  std::string Translated(size_t k) const {
    return in_.Services().Translate(in_.CurrentGuid(), static_cast<int>(k), Raw(k));
  }
  std::string TranslatedExpanded(size_t k) const { return in_.Vars().Expand(Translated(k)); }
  std::string Header() const { return in_.Script().CommandHeader(in_.CurrentIndex(), true, false); }
  bool AllUsers() const { return IsTrue(in_.Vars().Get("ALLUSERS")); }
  // "[NAME]" written for "$NAME$" (a bracket needs no escape in the authoring
  // tool's fields), then expanded.
  std::string Bracketed(size_t k) const {
    // Every bracket becomes a dollar sign, so "[INSTALLDIR]" expands as "$INSTALLDIR$"; an
    // unmatched bracket is converted too.
    std::string text = Raw(k);
    for (char& c : text)
      if (c == '[' || c == ']') c = '$';
    return in_.Vars().Expand(text);
  }

 private:
  Interpreter& in_;
  CommandContext ctx_;
};

// Each branch returns a fixed order of parameters, which is the item order of the operation data;
// a kind not listed here returns an empty list, so its data holds no items.
std::vector<std::string> Items(const Params& p, std::string_view kind) {
  // Parameter 8 is not read for this kind; item 0 is the command header, as for every catalog
  // kind.
  if (kind == "Install Files")
    return {p.Header(), p.Path(3), p.Raw(4), p.Raw(5), p.Raw(6), p.Raw(7), p.Raw(9), p.Raw(10), p.Raw(11), p.Raw(12)};
  if (kind == "Install Assembly") return {p.Header(), p.Path(3), p.Raw(2)};
  if (kind == "Install Service")
    return {p.Header(),          p.TranslatedExpanded(4), p.TranslatedExpanded(5), p.TranslatedExpanded(6),
            p.TranslatedExpanded(9), p.TranslatedExpanded(10), p.Path(2), p.Raw(7), p.Raw(8), p.Raw(11), p.Raw(12),
            p.Expanded(13),      p.Expanded(14),          p.Expanded(15)};
  if (kind == "Install ODBC Driver") return {p.Header(), p.Expanded(1), p.Path(4), p.Bracketed(6)};
  if (kind == "Write Registry") {
    std::string root = p.Raw(2);
    // "4" is the root that follows the install's scope.
    if (root == "4") root = p.AllUsers() ? "2" : "1";
    // If parameter 6 is true the type is STRING; otherwise, if parameter 7 is true, it is INTEGER;
    // otherwise parameter 7's own text is the type.
    std::string type = IsTrue(p.Raw(6)) ? "STRING" : IsTrue(p.Raw(7)) ? "INTEGER" : p.Raw(7);
    // Item 0 is "TRUE" only when parameter 1 is exactly "10".
    return {p.Raw(1) == "10" ? "TRUE" : "FALSE", root, p.Expanded(3), p.Expanded(4), p.Expanded(5), type};
  }
  if (kind == "Create Folder") return {p.Path(1)};
  // Parameters 2 and 4 are translated first and then normalised as paths; the others keep only the
  // text before a bar, and 8 and 9 are not path-normalised.
  if (kind == "Create Shortcut")
    return {p.Path(p.Translated(2)), p.Path(p.Translated(4)), p.Path(BeforeBar(p.Raw(3))),
            p.Path(BeforeBar(p.Raw(1))), p.Path(5), p.Path(BeforeBar(p.Raw(6))),
            p.Path(BeforeBar(p.Raw(7))), BeforeBar(p.Raw(8)), BeforeBar(p.Raw(9))};
  if (kind == "Create File Type")
    return {p.Path(p.Translated(1)), p.Path(p.Raw(2)), p.Path(p.Translated(3)), p.Path(p.Raw(4)),
            p.Path(p.Raw(5)), p.Raw(6), p.Raw(7)};
  if (kind == "Control Service") return {p.TranslatedExpanded(1), p.Path(2), p.Raw(3), p.Raw(4)};
  if (kind == "Delete Files") return {p.Path(1), p.Expanded(2)};
  if (kind == "Set Environment") return {p.Expanded(1), p.Expanded(2), p.Raw(3), p.Raw(4), p.Raw(5), p.Raw(6)};
  // The first item joins the folder, given a trailing backslash, with parameter 2, so the INI
  // file's full path comes first.
  if (kind == "Edit INI File")
    return {WithTrailingBackslash(p.Path(1)) + p.Expanded(2), p.Expanded(4), p.Expanded(5), p.Expanded(6),
            p.Expanded(3)};
  if (kind == "Create ODBC DSN") return {p.Expanded(1), p.Expanded(2), p.Raw(3), p.Bracketed(4)};
  if (kind == "Copy/Move Local Files") {
    std::string subfolders = AfterBar(p.Raw(6));
    // The subfolder flag is the text after the bar in parameter 6, or "FALSE" when there is no bar
    // or nothing follows it.
    return {p.Path(1), p.Expanded(2), p.Path(3), p.Raw(5), subfolders.empty() ? "FALSE" : subfolders, p.Path(4)};
  }
  return {};
}

}  // namespace

// These are exactly the kinds whose item list starts with Header().
bool IsCatalogKind(std::string_view kind) {
  return kind == "Install Files" || kind == "Install Assembly" || kind == "Install Service" ||
         kind == "Install ODBC Driver";
}

std::string BuildOperationData(Interpreter& in, std::string_view kind) {
  Params params(in);
  return ToCommaText(Items(params, kind));
}

// Without a bar, find gives npos and the whole text is kept; "a|b|c" gives "a".
std::string BeforeBar(std::string_view text) { return std::string(text.substr(0, text.find('|'))); }

std::string AfterBar(std::string_view text) {
  size_t bar = text.find('|');
  // Only the first bar splits: "a|b|c" gives "b|c".
  return bar == std::string_view::npos ? std::string() : std::string(text.substr(bar + 1));
}

}  // namespace qm::native
