// Translation files of any shape, loaded and looked up: a look-up either finds a
// line or reports a run-time error, and never reads past a list. The input's
// NUL-separated fields are the key file, the map, the original texts, the
// language's file, its table of engine texts, and the look-ups (key, text number
// and text, or dialog and control, one per line).
#include <cstdint>
#include <optional>
#include <string>

#include "bootstrap/language_table.h"
#include "bootstrap/translations.h"
#include "fuzz_fields.h"
#include "script/script_error.h"

namespace {

struct Files : qm::TranslationFiles {
  std::string_view keys, map, original, translated, table;
  bool Exists(const std::string& path) override { return path != "shared.translations.German" || !table.empty(); }
  std::optional<std::string> Read(const std::string& path) override {
    if (path == "Demo.mtx") return std::string(keys);
    if (path == "translations.Map") return std::string(map);
    if (path == "translations.Original") return std::string(original);
    if (path == "translations.German") return std::string(translated);
    if (path == "shared.translations.German") return std::string(table);
    return std::nullopt;
  }
  std::vector<std::string> List(const std::string&, const std::string&) override { return {"translations.German"}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto fields = qm::fuzzing::Fields(std::string_view(reinterpret_cast<const char*>(data), size), 6);
  Files files;
  files.keys = fields[0];
  files.map = fields[1];
  files.original = fields[2];
  files.translated = fields[3];
  files.table = fields[4];
  qm::Translations translations(files);
  qm::Translations::Setup setup;
  setup.projectName = "Demo";
  setup.mode = fields[5].size() % 3 == 0 ? qm::LocalizationMode::NewOnly
                                         : fields[5].size() % 3 == 1 ? qm::LocalizationMode::VarsOnly
                                                                      : qm::LocalizationMode::All;
  setup.userLanguage = "German";
  translations.Configure(setup);
  translations.SetAvailable({"German"});
  if (!translations.Load("German")) return 0;
  translations.SetCurrent("German");
  for (const std::string& line : qm::SplitLines(fields[5])) {
    try {
      int number = line.empty() ? 1 : static_cast<unsigned char>(line[0]) % 8;
      translations.TranslateCommandText(line, number, line);
      size_t dot = line.find('.');
      translations.TranslateControl(line.substr(0, dot), dot == std::string::npos ? "" : line.substr(dot + 1));
    } catch (const qm::ScriptError&) {
      // A short file: the asking command's run-time error.
    }
  }
  translations.ProductLanguage();
  qm::ResetBootstrapTexts();
  return 0;
}
