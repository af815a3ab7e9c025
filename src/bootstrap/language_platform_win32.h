// The languages' services over Win32: the user's locale and the support folder's
// translation files.
#pragma once

#include "bootstrap/language_names.h"
#include "bootstrap/translations.h"

namespace qm {

class Win32Locale : public LocaleSource {
 public:
  std::string UserLanguageDigits(Item item) override;
  std::string EnglishLanguageName(int id) override;
};

class Win32TranslationFiles : public TranslationFiles {
 public:
  bool Exists(const std::string& path) override;
  std::optional<std::string> Read(const std::string& path) override;
  std::vector<std::string> List(const std::string& folder, const std::string& prefix) override;
};

}  // namespace qm
