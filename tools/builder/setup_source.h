// A setup project as its author wrote it, after parsing and before compiling:
// texts are still UTF-8, every item remembers where it was written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builder/diagnostics.h"

namespace qm::builder {

// A single text value of the project with its place in the source.
struct SourceText {
  std::string text;
  SourcePos pos;
};

struct ProjectInfo {
  SourceText productCode;   // registry form, upper case
  SourceText revisionCode;  // registry form, upper case
  SourceText title;
  SourceText publisher;
  SourceText contact;
  SourceText helpLink;
  SourceText updateLink;
  SourceText comments;
  SourceText version;
  SourceText defaultLanguage{"English", {}};
  int32_t layout = 1;
  int32_t codePage = 1252;
  bool languageSelection = false;
  int64_t payloadTotal = 0;
  // Folders and files of the project, as written (relative to the source's folder
  // unless absolute); empty when the project has none.
  SourceText supportFolder;
  SourceText splashImage;
  SourceText dataFolder;
  // The product's Windows Installer package and patch, shipped beside the
  // setup under its base name (start-up copies them from there).
  SourceText package;
  SourceText patch;
  // Whether dialogs missing from the support folder come from the standard pages.
  bool standardDialogs = true;
};

struct CompilerVariable {
  std::string name;
  std::string value;
  SourcePos pos;
};

struct Component {
  std::string name;
  int64_t size = 0;  // bytes
  SourcePos pos;
};

struct Command {
  std::string name;
  bool disabled = false;
  std::vector<std::string> parameters;  // parameter k is parameters[k - 1]
  SourcePos pos;
};

// A group of the product's files (see file_groups.h).
struct FileGroupLine {
  std::string path;       // a file or folder on the build machine, as written
  std::string companion;  // the value after "=", or empty
  SourcePos pos;
};

struct FileGroup {
  std::string name;
  SourcePos pos;
  std::vector<FileGroupLine> lines;
};

// One "original = translation" line of a translation section, both texts UTF-8 as
// written (multi-line texts joined with "$NEWLINE$").
struct TranslationEntry {
  std::string original;
  std::string translated;
  SourcePos pos;
};

// A [translation LANGUAGE] section (the setup's own texts) or an [engine texts
// LANGUAGE] section (the engine's messages, keyed by their English text). A
// language may have several sections of a kind; their entries add up.
struct TranslationSection {
  std::string language;  // a display name of the engine's language table
  bool engineTexts = false;
  SourcePos pos;         // the header line
  std::vector<TranslationEntry> entries;
};

// A web media block of a layout-2 setup: the file groups it carries, the URLs
// it is downloaded from, its password.
struct WebMediaSource {
  std::string name;
  SourcePos pos;
  std::vector<SourceText> groups;
  std::vector<SourceText> urls;
  SourceText password;
  std::optional<uint64_t> blockSize;  // bytes per solid block; 0: one block
};

struct SetupSource {
  ProjectInfo project;
  std::vector<CompilerVariable> compilerVariables;
  std::vector<Component> components;
  std::vector<SourceText> pluginCommands;
  std::vector<Command> commands;
  std::vector<FileGroup> fileGroups;
  std::vector<TranslationSection> translations;
  std::vector<WebMediaSource> webMedia;
};

}  // namespace qm::builder
