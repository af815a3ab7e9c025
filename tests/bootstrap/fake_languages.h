// In-memory stand-ins for the languages' services: a support folder of files and
// a user locale.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bootstrap/language_names.h"
#include "bootstrap/translations.h"
#include "script/text.h"

namespace qm::testing {

struct FakeTranslationFiles : TranslationFiles {
  // Full path -> content, in the order the folder lists them; unreadable: listed but
  // not readable.
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> unreadable;

  void Put(const std::string& path, const std::string& content) {
    for (auto& [name, text] : files)
      if (EqualsNoCase(name, path)) {
        text = content;
        return;
      }
    files.emplace_back(path, content);
  }
  void Remove(const std::string& path) {
    for (auto it = files.begin(); it != files.end(); ++it)
      if (EqualsNoCase(it->first, path)) {
        files.erase(it);
        return;
      }
  }
  bool Exists(const std::string& path) override {
    for (const auto& [name, text] : files)
      if (EqualsNoCase(name, path)) return true;
    return false;
  }
  std::optional<std::string> Read(const std::string& path) override {
    for (const std::string& bad : unreadable)
      if (EqualsNoCase(bad, path)) return std::nullopt;
    for (const auto& [name, text] : files)
      if (EqualsNoCase(name, path)) return text;
    return std::nullopt;
  }
  std::vector<std::string> List(const std::string& folder, const std::string& prefix) override {
    std::vector<std::string> names;
    for (const auto& [name, text] : files) {
      if (!StartsWithNoCase(name, folder)) continue;
      std::string rest = name.substr(folder.size());
      if (rest.find('\\') == std::string::npos && StartsWithNoCase(rest, prefix)) names.push_back(rest);
    }
    return names;
  }
};

struct FakeLocale : LocaleSource {
  std::string language = "0409";         // LOCALE_ILANGUAGE
  std::string defaultLanguage = "0409";  // LOCALE_IDEFAULTLANGUAGE
  std::map<int, std::string> englishNames = {{3079, "German"}, {2057, "English"}, {1100, "Malayalam"}};
  std::string UserLanguageDigits(Item item) override { return item == Item::Language ? language : defaultLanguage; }
  std::string EnglishLanguageName(int id) override {
    auto found = englishNames.find(id);
    return found == englishNames.end() ? std::string() : found->second;
  }
};

// The lines of a file, each ended by CR LF.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace qm::testing
