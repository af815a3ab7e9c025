// Builds the text of a compiled script from a list of commands, for tests that need
// a script without the builder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qm::testing {

// One command of the script; a parameter that is exactly "$" is written as "$DOLLAR$", since a
// lone "$" line would close the list.
struct TestCommand {
  std::string name;
  std::vector<std::string> params;
  bool disabled = false;
};

// Fields default to a script that loads; Text() writes them in the order the loader reads its
// sections.
struct TestScript {
  std::vector<TestCommand> commands;
  std::string title = "Demo";
  std::string productCode = "{11111111-2222-3333-4444-555555555555}";
  std::string revisionCode = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
  std::string version = "1.0";
  int layout = 1;
  std::vector<std::string> compilerVariables;  // name, value, ...
  std::vector<std::string> components;         // name, size, ...
  std::vector<std::string> plugins;
  std::vector<std::string> sourceFolders;      // per command; missing ones are empty
  std::vector<std::string> webMediaPasswords;  // block, scrambled password, ...
  std::vector<std::string> webMediaFileMap;    // base, path, sub-folder, ...
  std::vector<std::string> webMediaDigests;    // block, SHA-256, ... (none: no digest list)
  int codePage = 1252;
  std::vector<std::string> nativeFiles;  // the file catalog
  int64_t payloadTotal = 0;

  // Numbers from index + 1 in eight hex digits, so index 0 gives
  // "{00000001-0000-4000-8000-000000000000}". The same value heads the GUID list entry and the
  // command's parameter block, which is how the two are matched.
  std::string Guid(size_t index) const {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "{%08zX-0000-4000-8000-000000000000}", index + 1);
    return buffer;
  }

  std::string Text() const {
    std::vector<std::string> lines;
    // Each list section ends with a "$" line; single-value sections are pushed without one.
    auto list = [&](const std::vector<std::string>& items) {
      lines.insert(lines.end(), items.begin(), items.end());
      lines.push_back("$");
    };
    std::vector<std::string> names, guids, params, flags, folders, headers, map;
    for (size_t i = 0; i < commands.size(); ++i) {
      names.push_back(commands[i].name);
      guids.push_back(Guid(i));
      params.push_back(Guid(i));
      for (const std::string& p : commands[i].params) params.push_back(p == "$" ? "$DOLLAR$" : p);
      flags.push_back(commands[i].disabled ? "C" : "");
      folders.push_back(i < sourceFolders.size() ? sourceFolders[i] : "");
      // Header text is "H" plus the index in seven hex digits, so index 10 gives "H000000A",
      // followed by the index in decimal.
      char header[24];
      snprintf(header, sizeof header, "H%07zX", i);
      headers.push_back(header);
      headers.push_back(std::to_string(i));
      // Each source map entry is a path and a line joined by "*", the line being index + 10.
      map.push_back("C:\\proj\\test.qms*" + std::to_string(i + 10));
    }
    list(names);
    list(guids);
    list(params);
    list(flags);
    lines.push_back(productCode);
    lines.push_back(title);
    list(plugins);
    for (const char* item : {"Publisher", "Contact", "help", "update", "comments"}) lines.push_back(item);
    lines.push_back(version);
    list(webMediaPasswords);
    list(folders);
    lines.push_back(std::to_string(layout));
    list(components);
    lines.push_back(revisionCode);
    list(webMediaFileMap);
    // Language selection off, with English as the default language.
    lines.push_back("FALSE");
    lines.push_back("English");
    list(headers);
    list(compilerVariables);
    lines.push_back(std::to_string(codePage));
    list(map);
    lines.push_back(std::to_string(payloadTotal));
    list(nativeFiles);
    // The digest list is written only when given, behind its marker after the last section,
    // because the loader treats it as an optional trailer.
    if (!webMediaDigests.empty()) {
      lines.push_back("KUVO-WEBMEDIA-SHA256");
      list(webMediaDigests);
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }
};

}  // namespace qm::testing
