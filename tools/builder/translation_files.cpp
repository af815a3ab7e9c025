/*
 * Builds every translation file of a setup that has [translation] or [engine texts] sections.
 * TranslationBuilder::Run first collects the languages, with the default language first. It then
 * loads the author's and the tool chain's entries into per-language dictionaries keyed by their
 * original in the code page, and gathers the command and dialog texts. From these it writes the
 * key, map and original files plus one translated file per language, then the engine-text tables
 * and the start-up language table. Author entries no text used are reported last, because only the
 * writing steps mark entries as used.
 */
#include "builder/translation_files.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "bootstrap/language_names.h"
#include "bootstrap/language_table.h"
#include "builder/code_page.h"
#include "builder/command_names.h"
#include "builder/source_parser.h"
#include "builder/standard_dialogs.h"
#include "script/text.h"
#include "texts/bootstrap_texts.h"

namespace fs = std::filesystem;

namespace qm::builder {

namespace {

// Compared with Language::name, so it must match the table spelling of the language names that
// CollectLanguages stores.
constexpr const char* kEnglish = "English";  // the language of the standard pages and the engine's texts

// The entries of one language and kind, by their original in the code page.
struct Entry {
  // In the code page, like the dictionary key; this is what gets written into the files.
  std::string translated;
  std::string original;  // as written, for messages
  SourcePos pos;
  // Set when a lookup returns this entry, or when the entry belongs to a disabled command;
  // CheckUnusedEntries reports author entries still false.
  bool used = false;
};
using Dictionary = std::map<std::string, Entry>;

struct Language {
  std::string name;
  // Only the first header of each kind is kept; messages point there.
  std::optional<SourcePos> textsSection;   // its first [translation] header
  std::optional<SourcePos> engineSection;  // its first [engine texts] header
  Dictionary texts, engine;                // the author's
  // Tool-chain entries are never marked used, so they are never reported as unused.
  Dictionary shippedTexts, shippedEngine;  // the tool chain's
};

// Adds quotes only and escapes nothing; used for messages.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Every line, the last included, ends in CRLF, so line n of one file matches line n of the others;
// an empty list gives an empty string.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Rejects "", "." and "..", Windows-reserved characters and control bytes below 0x20; bytes from
// 0x80 up pass, so a UTF-8 title is accepted here.
bool UsableFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:*?\"<>|") == std::string_view::npos &&
         std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

class TranslationBuilder {
 public:
  TranslationBuilder(const SetupSource& source, DiagnosticList& problems)
      : source_(source), problems_(problems), codePage_(CodePage::Open(source.project.codePage)) {}

  TranslationOutput Run(const ScriptSections& sections, const std::vector<ShownDesign>& designs,
                        const std::vector<TranslationSection>& shipped) {
    TranslationOutput out;
    // No sections: no files and an empty languageTable.
    if (source_.translations.empty()) return out;
    // A bad default language or title stops before any file is written; the problems have already
    // been added.
    if (!CollectLanguages()) return out;
    // Must follow CollectLanguages: AddSection drops sections of languages not collected, which
    // filters shipped sections down to the project's languages.
    for (const TranslationSection& section : source_.translations) AddSection(section, false);
    for (const TranslationSection& section : shipped) AddSection(section, true);

    texts_ = CommandTexts(source_, sections);
    // commands.size() is given as the first group number of the dialog texts, after the commands'
    // groups.
    std::vector<TranslatableText> dialogTexts = DialogTexts(designs, source_.commands.size());
    texts_.insert(texts_.end(), dialogTexts.begin(), dialogTexts.end());
    // Needed before EmittedTexts: a LikeShown text is wanted when it equals one of these enabled,
    // worded Shown texts.
    for (const TranslatableText& t : texts_)
      if (!t.disabled && t.use == TranslatableText::Use::Shown && HoldsWords(t.text)) shownTexts_.insert(t.text);

    WriteTextFiles(EmittedTexts(), out);
    CheckUnusedEntries(false);
    WriteEngineTexts(out);
    CheckUnusedEntries(true);
    return out;
  }

 private:
  using Use = TranslatableText::Use;

  // Without a code page, text passes unchanged. Otherwise the first unmappable character is
  // reported at pos and nullopt tells the caller to drop the entry.
  std::optional<std::string> Ansi(const std::string& text, const SourcePos& pos, const char* what) {
    if (!codePage_) return text;
    CodePage::Result r = codePage_->FromUtf8(text);
    if (r.unmappableAt) {
      problems_.Add(pos, std::string(what) + ": character " + DescribeCharacter(std::string_view(text).substr(*r.unmappableAt)) +
                             " cannot be written in code page " + std::to_string(codePage_->number()));
      return std::nullopt;
    }
    return r.text;
  }

  // The default language first, then every language of a section in the order of
  // its first section.
  bool CollectLanguages() {
    const SourceText& defaultLanguage = source_.project.defaultLanguage;
    if (!IsKnownLanguageName(defaultLanguage.text)) {
      problems_.Add(defaultLanguage.pos, "default language " + Quoted(defaultLanguage.text) +
                                             " is not a language name the setup can translate into (German, French, English, ...)");
      return false;
    }
    // The default language is stored under the table's spelling of its name, but section languages
    // are taken as written; lookups by name compare exactly.
    languages_.push_back({*TableLanguageName(LanguageIdOf(defaultLanguage.text))});
    for (const TranslationSection& section : source_.translations) {
      Language& language = LanguageNamed(section.language);
      // The first section's kind decides which header it records; later sections of the same
      // language and kind leave the header unchanged.
      auto& header = section.engineTexts ? language.engineSection : language.textsSection;
      if (!header) header = section.pos;
    }
    // Checked last, so every language is already known when the title fails.
    std::string title = source_.project.title.text;
    if (!UsableFileName(title)) {
      problems_.Add(source_.project.title.pos, "a setup with translations names a file after its title; " + Quoted(title) +
                                                   " cannot name a file (it holds one of \\ / : * ? \" < > |)");
      return false;
    }
    return true;
  }

  // Appends an unknown name. The returned reference is valid only until the next append, so
  // CollectLanguages uses it at once.
  Language& LanguageNamed(const std::string& name) {
    for (Language& language : languages_)
      if (language.name == name) return language;
    languages_.push_back({name});
    return languages_.back();
  }

  Language* FindLanguage(const std::string& name) {
    for (Language& language : languages_)
      if (language.name == name) return &language;
    return nullptr;
  }

  void AddSection(const TranslationSection& section, bool shipped) {
    Language* language = FindLanguage(section.language);
    if (!language) return;  // the tool chain's translation of a language the project does not use
    // Author and shipped entries go to separate dictionaries, so the author's entry wins by lookup
    // order in Entered, not by overwriting.
    Dictionary& into = section.engineTexts ? (shipped ? language->shippedEngine : language->engine)
                                           : (shipped ? language->shippedTexts : language->texts);
    for (const TranslationEntry& entry : section.entries) {
      std::optional<std::string> original = Ansi(entry.original, entry.pos, "original text");
      std::optional<std::string> translated = Ansi(entry.translated, entry.pos, "translation");
      // emplace keeps the first entry for an original; a later duplicate in the same dictionary is
      // ignored silently.
      if (original && translated) into.emplace(*original, Entry{*translated, entry.original, entry.pos});
    }
  }

  // The language a text is written in.
  std::string OriginLanguage(const TranslatableText& t) const {
    // languages_[0] is always the default language (CollectLanguages pushes it first).
    return t.origin == TranslatableText::Origin::StandardPage ? std::string(kEnglish) : languages_[0].name;
  }

  // A text's translation into a language from the entries (author's first); none
  // when there is none. Marks the author's entry used.
  std::optional<std::string> Entered(Language& language, const std::string& text, bool withShipped) {
    if (auto found = language.texts.find(text); found != language.texts.end()) {
      found->second.used = true;
      return found->second.translated;
    }
    if (withShipped)
      if (auto found = language.shippedTexts.find(text); found != language.shippedTexts.end())
        return found->second.translated;
    return std::nullopt;
  }

  // An author entry in any one language makes the text wanted, so it is written into every
  // language's file.
  bool AuthorTranslates(const std::string& text) const {
    for (const Language& language : languages_)
      if (language.texts.count(text)) return true;
    return false;
  }

  // Whether a text goes into the files on its own account.
  bool Wanted(const TranslatableText& t) const {
    switch (t.use) {
      case Use::Shown:
        // Example: "$TITLE$" holds no words, so it goes in only if some author entry translates
        // it.
        return HoldsWords(t.text) || AuthorTranslates(t.text);
      case Use::LikeShown:
        return shownTexts_.count(t.text) || AuthorTranslates(t.text);
      case Use::OnRequest:
        return AuthorTranslates(t.text);
      case Use::Kept:
        return false;
    }
    return false;
  }

  // The texts of the key file, in order: every group of which one text is wanted,
  // all its texts together (a command's text n is the n-th line of its key).
  std::vector<const TranslatableText*> EmittedTexts() {
    std::vector<const TranslatableText*> lines;
    std::map<std::string, const TranslatableText*> variableKeys;  // a localization variable's first text
    for (size_t start = 0; start < texts_.size();) {
      size_t end = start;
      bool wanted = false;
      while (end < texts_.size() && texts_[end].group == texts_[start].group) {
        const TranslatableText& t = texts_[end];
        // Entries for a disabled command's texts are no mistake, and nothing asks for them.
        if (t.disabled) {
          // Marks the author's entries for this text in every language as used, so
          // CheckUnusedEntries stays silent about them.
          for (Language& language : languages_)
            if (auto found = language.texts.find(t.text); found != language.texts.end()) found->second.used = true;
        } else {
          wanted = wanted || Wanted(t);
        }
        ++end;
      }
      // The key check uses the group's first text only, since all texts of a group share its key.
      if (wanted && DistinctKey(texts_[start], variableKeys))
        for (size_t i = start; i < end; ++i) lines.push_back(&texts_[i]);
      start = end;
    }
    return lines;
  }

  // The engine finds a key's first lines only: a localization variable given two
  // texts could translate one of them only.
  bool DistinctKey(const TranslatableText& t, std::map<std::string, const TranslatableText*>& variableKeys) {
    // Dialog texts and keys not starting with "CODEGEAR$" always pass. Other keys compare
    // case-blind: the first group wins and later ones are dropped, with an error only when their
    // text differs.
    if (!t.dialog.empty() || t.key.rfind("CODEGEAR$", 0) != 0) return true;
    auto [first, fresh] = variableKeys.emplace(ToUpper(t.key), &t);
    if (fresh) return true;
    if (first->second->text != t.text)
      problems_.Add(t.pos, "a translated setup gives a localization variable one text; this one is also given " +
                               Quoted(first->second->written) + " on line " + std::to_string(first->second->pos.line + 1));
    return false;
  }

  void WriteTextFiles(const std::vector<const TranslatableText*>& lines, TranslationOutput& out) {
    std::vector<std::string> keys, map, original;
    for (const TranslatableText* t : lines) {
      keys.push_back(t->key);
      map.push_back(t->dialog);
      original.push_back(t->text);
    }
    // Reports each language and text pair once, even if the same text appears on many lines.
    std::set<std::pair<std::string, std::string>> reported;
    // The compiled script reports a title the code page cannot hold.
    std::string title = codePage_ ? codePage_->FromUtf8(source_.project.title.text).text : source_.project.title.text;
    out.files.push_back({title + ".mtx", Lines(keys)});
    out.files.push_back({"translations.Map", Lines(map)});
    out.files.push_back({"translations.Original", Lines(original)});
    for (Language& language : languages_) {
      std::vector<std::string> translated;
      for (const TranslatableText* t : lines) {
        bool withShipped = t->use == Use::Shown || t->use == Use::LikeShown;
        // Kept texts never take an entry and fall back to their own text below.
        std::optional<std::string> value = t->use == Use::Kept ? std::nullopt : Entered(language, t->text, withShipped);
        // Only worded Shown texts are required, and not in the language they are written in.
        // Example: a standard page's text needs no English entry, but the default language must
        // translate it unless the default is English.
        bool required = t->use == Use::Shown && HoldsWords(t->text) && OriginLanguage(*t) != language.name;
        if (!value && required && reported.insert({language.name, t->text}).second) ReportMissing(language, *t);
        // Anything untranslated, required or not, is written as the original, so every file keeps
        // one line per key line.
        translated.push_back(value.value_or(t->text));
      }
      out.files.push_back({"translations." + language.name, Lines(translated)});
    }
  }

  void ReportMissing(const Language& language, const TranslatableText& t) {
    // Points the author to the language's first [translation] header when there is one.
    std::string where = language.textsSection
                            ? "[translation " + language.name + "] on line " + std::to_string(language.textsSection->line + 1)
                            : "a [translation " + language.name + "] section";
    problems_.Add(t.pos, Quoted(t.written) + " (" + t.place + ") has no " + language.name + " translation: add it to " + where);
  }

  // Per language the engine's texts: the author's, else the tool chain's, else English.
  void WriteEngineTexts(TranslationOutput& out) {
    std::vector<LanguageBlock> blocks;
    for (Language& language : languages_) {
      BootstrapTextSet texts;
      std::vector<std::string> missing;
      // Slot number-1 holds text number, from 1 to kBootstrapTextCount; each slot starts as
      // English, so gaps stay English.
      for (int number = 1; number <= kBootstrapTextCount; ++number) {
        std::string english = BuiltInBootstrapText(number);
        std::string& text = texts[static_cast<size_t>(number - 1)];
        text = english;
        // Empty or unused texts keep English and are never counted missing.
        if (english.empty() || IsUnusedBootstrapText(number)) continue;
        if (auto found = language.engine.find(english); found != language.engine.end()) {
          found->second.used = true;
          text = found->second.translated;
        } else if (auto shipped = language.shippedEngine.find(english); shipped != language.shippedEngine.end()) {
          text = shipped->second.translated;
        } else if (language.name != kEnglish) {
          missing.push_back(english);
        }
      }
      // An author-written engine section must be complete: each missing text is an error at its
      // header.
      if (!missing.empty() && language.engineSection) {
        for (const std::string& english : missing)
          problems_.Add(*language.engineSection, "[engine texts " + language.name + "] has no translation of " + Quoted(english));
      } else if (!missing.empty() && language.shippedEngine.empty()) {
        // Falls back to the default language's place when the language has no [translation]
        // header.
        out.warnings.push_back({language.textsSection.value_or(source_.project.defaultLanguage.pos),
                                "the engine's own messages have no " + language.name +
                                    " translation and stay English; an [engine texts " + language.name +
                                    "] section can give them"});
      }
      out.files.push_back({"shared.translations." + language.name, FormatLanguageTable({{"", texts}})});
      blocks.push_back({language.name, std::move(texts)});
    }
    // Start-up takes the block of the user's language, or else the table's last:
    // the default language closes the table so that it is the one others get.
    std::vector<LanguageBlock> table = {blocks[0]};
    for (size_t i = 1; i < blocks.size(); ++i) table.push_back(blocks[i]);
    if (blocks.size() > 1) table.push_back(blocks[0]);
    out.languageTable = FormatLanguageTable(table);
  }

  // An entry that translates nothing the setup has is a mistake: a misspelt
  // original, or a text changed since.
  void CheckUnusedEntries(bool engine) {
    std::vector<std::string> candidates;
    if (engine) {
      for (int number = 1; number <= kBootstrapTextCount; ++number) candidates.push_back(BuiltInBootstrapText(number));
    } else {
      // Uses the written forms, since Entry::original holds the author's spelling too.
      for (const TranslatableText& t : texts_)
        if (t.use != Use::Kept) candidates.push_back(t.written);
    }
    for (Language& language : languages_)
      for (auto& [original, entry] : engine ? language.engine : language.texts) {
        if (entry.used) continue;
        std::string message = (engine ? "[engine texts " : "[translation ") + language.name + "] translates " +
                              Quoted(entry.original) + (engine ? ", which is none of the engine's texts" : ", which is no text this setup shows or translates");
        if (auto hint = SuggestName(entry.original, candidates)) message += "; did you mean " + Quoted(*hint) + "?";
        problems_.Add(entry.pos, message);
      }
  }

  const SetupSource& source_;
  DiagnosticList& problems_;
  std::optional<CodePage> codePage_;
  std::vector<Language> languages_;
  std::vector<TranslatableText> texts_;
  std::set<std::string> shownTexts_;
};

}  // namespace

// Maps each design a Display Dialog names to a file: the support folder first, else a standard
// page; names that match neither are left out.
std::vector<ShownDesign> ShownDesigns(const SetupSource& source, const fs::path& supportFolder,
                                      const std::vector<std::string>& supportDesigns,
                                      const std::vector<fs::path>& standardFiles) {
  std::vector<ShownDesign> designs;
  for (const DialogUse& dialog : DialogsUsed(source)) {
    std::string entry = dialog.name + ".dfm";
    std::string identifier = ExtractFileName(entry);
    std::replace(entry.begin(), entry.end(), '\\', '/');
    ShownDesign design{identifier, {}, TranslatableText::Origin::Project, dialog.pos, dialog.name};
    for (const std::string& support : supportDesigns)
      if (EqualsNoCase(support, entry)) design.path = supportFolder / support;
    if (design.path.empty()) {
      for (const fs::path& standard : standardFiles)
        if (EqualsNoCase(standard.filename().string(), entry)) {
          design.path = standard;
          design.origin = TranslatableText::Origin::StandardPage;
        }
    }
    // Unmatched names are dropped here, so DialogTexts never sees them.
    if (!design.path.empty()) designs.push_back(std::move(design));
  }
  return designs;
}

std::vector<TranslationSection> ShippedTranslations(const SetupSource& source, const fs::path& dialogsFolder,
                                                    DiagnosticList& problems) {
  std::vector<TranslationSection> shipped;
  if (source.translations.empty()) return shipped;
  // A set, so the languages are deduplicated and read in sorted order, not in section order.
  std::set<std::string> languages = {source.project.defaultLanguage.text};
  for (const TranslationSection& section : source.translations) languages.insert(section.language);
  for (const std::string& language : languages) {
    // Unknown names are skipped; CollectLanguages reports a bad default language itself.
    if (!IsKnownLanguageName(language)) continue;
    fs::path file = dialogsFolder / "translations" / (*TableLanguageName(LanguageIdOf(language)) + ".qmt");
    std::ifstream in(file, std::ios::binary);
    // A language without a shipped file is skipped with no message.
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    for (TranslationSection& section : ParseTranslationsFile(text.str(), file.string(), problems))
      shipped.push_back(std::move(section));
  }
  return shipped;
}

TranslationOutput BuildTranslations(const SetupSource& source, const ScriptSections& sections,
                                    const std::vector<ShownDesign>& designs,
                                    const std::vector<TranslationSection>& shipped, DiagnosticList& problems) {
  // A fresh builder each call, so no dictionaries or used marks carry over between builds.
  return TranslationBuilder(source, problems).Run(sections, designs, shipped);
}

}  // namespace qm::builder
