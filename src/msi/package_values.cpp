/*
 * Pure string and bit work for the package edits, with no database access. It turns a value into
 * the form written into the package, maps a bitness mode to a template platform, splits a
 * template, recomputes component attributes, and merges the hidden property list.
 */
#include "msi/package_values.h"

#include "script/text.h"

namespace qm::msi {

namespace {

constexpr int kKeep32Bit = 512;
constexpr int k64BitComponent = 256;

}  // namespace

std::string PackageValue(std::string_view value) {
  // Newlines are restored first, matching "$NEWLINE$" in any case, and quotes are encoded after:
  // "it's$newline$x" becomes "it$QUOTE$s" CR LF "x".
  return ReplaceAll(ReplaceAllNoCase(value, "$NEWLINE$", "\r\n"), "'", "$QUOTE$");
}

std::string PlatformFor(std::string_view bitnessMode) {
  if (EqualsNoCase(bitnessMode, "x64")) return "x64";
  if (EqualsNoCase(bitnessMode, "ia64")) return "Intel64";
  return "Intel";
}

std::pair<std::string, std::string> SplitTemplate(std::string_view text) {
  size_t semicolon = text.find(';');
  // Without a ";", the whole text is the platform and the languages are empty.
  if (semicolon == std::string_view::npos) return {std::string(text), std::string()};
  return {std::string(text.substr(0, semicolon)), std::string(text.substr(semicolon + 1))};
}

int ComponentAttributesFor(int attributes, std::string_view bitnessMode) {
  bool keep32 = (attributes & kKeep32Bit) != 0;
  attributes &= ~kKeep32Bit;
  // For 768 with "x64", keep32 is set, so 512 and then 256 are cleared, giving 0; for 0 with
  // "x64", the result is 256.
  if (!EqualsNoCase(bitnessMode, "Win32") && !keep32)
    attributes |= k64BitComponent;
  else
    attributes &= ~k64BitComponent;
  return attributes;
}

std::string MergeHiddenProperties(std::string_view existing, const std::vector<std::string>& names) {
  std::string merged(existing);
  auto listed = [&](const std::string& name) {
    size_t at = 0;
    for (;;) {
      size_t end = merged.find(';', at);
      if (end == std::string::npos) end = merged.size();
      // An empty list gives one empty segment, which never equals a name, since empty names are
      // skipped.
      if (EqualsNoCase(std::string_view(merged).substr(at, end - at), name)) return true;
      if (end == merged.size()) return false;
      at = end + 1;
    }
  };
  for (const std::string& name : names) {
    // The check runs against the growing list, so a name given twice is added once.
    if (name.empty() || listed(name)) continue;
    if (!merged.empty()) merged += ';';
    merged += name;
  }
  return merged;
}

}  // namespace qm::msi
