#include "script.h"

#include <cstdint>
#include <cstdlib>

namespace qm::uidriver {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

const CommandInfo* Find(std::string_view name) {
  for (const CommandInfo& c : Commands())
    if (c.name == name) return &c;
  return nullptr;
}

void Check(const Step& step, std::size_t first, bool insideWithin) {
  if (first >= step.words.size()) throw ScriptError(step.where + ": a command is missing");
  const std::string& name = step.words[first];
  const CommandInfo* info = Find(name);
  if (!info) throw ScriptError(step.where + ": unknown command \"" + name + "\"");
  const std::size_t args = step.words.size() - first - 1;
  if (args < info->min_args || args > info->max_args)
    throw ScriptError(step.where + ": usage: " + std::string(info->usage));
  if (insideWithin && name.rfind("expect-", 0) != 0)
    throw ScriptError(step.where + ": within repeats only expect commands, not \"" + name + "\"");
  if (name == "within") {
    if (!ParseSeconds(step.words[first + 1]))
      throw ScriptError(step.where + ": \"" + step.words[first + 1] + "\" is not a number of seconds");
    Check(step, first + 2, true);
  }
}

}  // namespace

std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string word;
    while (i < line.size() && !IsBlank(line[i])) {
      if (line[i] != '"') {
        word += line[i++];
        continue;
      }
      ++i;  // opening quote: everything up to the closing one is text
      while (true) {
        if (i >= line.size()) throw ScriptError("unclosed quote");
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            word += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        word += line[i++];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::vector<Step> ParseScriptText(std::string_view text, const std::string& file) {
  std::vector<Step> steps;
  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    ++number;
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') continue;
    const std::string where = file + ":" + std::to_string(number);
    try {
      steps.push_back({where, SplitWords(line)});
    } catch (const ScriptError& e) {
      throw ScriptError(where + ": " + e.what());
    }
  }
  return steps;
}

std::vector<Step> ParseArguments(const std::vector<std::string>& arguments) {
  std::vector<Step> steps;
  Step current;
  for (std::size_t i = 0; i <= arguments.size(); ++i) {
    if (i == arguments.size() || arguments[i] == ";") {
      if (!current.words.empty()) steps.push_back(std::move(current));
      current = Step{};
      continue;
    }
    if (current.words.empty()) current.where = "argument " + std::to_string(i + 1);
    current.words.push_back(arguments[i]);
  }
  return steps;
}

const std::vector<CommandInfo>& Commands() {
  constexpr std::size_t kAny = SIZE_MAX;
  static const std::vector<CommandInfo> commands = {
      {"start", 1, kAny, "start PROGRAM [ARGUMENTS...]"},
      {"wait-dialog", 1, 2, "wait-dialog DIALOG [SECONDS]"},
      {"wait-gone", 0, 1, "wait-gone [SECONDS]"},
      {"click", 1, 1, "click CONTROL"},
      {"click-input", 1, 1, "click-input CONTROL"},
      {"type", 2, 2, "type CONTROL TEXT"},
      {"select", 2, 2, "select CONTROL ITEM"},
      {"check", 1, 1, "check CONTROL"},
      {"uncheck", 1, 1, "uncheck CONTROL"},
      {"key", 2, 2, "key CONTROL KEY"},
      {"press", 1, 1, "press KEY|MODIFIER+KEY"},
      {"type-keys", 1, 1, "type-keys TEXT"},
      {"enter", 0, 0, "enter"},
      {"menu", 1, 2, "menu ITEM [SECONDS]"},
      {"answer", 1, 2, "answer ok|cancel|abort|retry|ignore|yes|no [SECONDS]"},
      {"expect-dialog", 1, 1, "expect-dialog DIALOG"},
      {"expect-enabled", 2, 2, "expect-enabled CONTROL true|false"},
      {"expect-visible", 2, 2, "expect-visible CONTROL true|false"},
      {"expect-checked", 2, 2, "expect-checked CONTROL true|false"},
      {"expect-focus", 1, 1, "expect-focus CONTROL"},
      {"expect-text", 2, 2, "expect-text CONTROL TEXT"},
      {"expect-contains", 2, 2, "expect-contains CONTROL TEXT"},
      {"expect-value", 2, 2, "expect-value CONTROL VALUE"},
      {"expect-items", 2, 2, "expect-items CONTROL ITEM|ITEM|..."},
      {"expect-message", 1, 1, "expect-message TEXT"},
      {"within", 2, kAny, "within SECONDS expect-... ARGUMENTS"},
      {"screenshot", 1, 2, "screenshot FILE [screen]"},
      {"sleep", 1, 1, "sleep SECONDS"},
      {"wait-exit", 0, 1, "wait-exit [SECONDS]"},
      {"expect-exit", 1, 2, "expect-exit CODE [SECONDS]"},
  };
  return commands;
}

void Validate(const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    Check(step, 0, false);
    const std::string& name = step.words[0];
    // Arguments whose form can be checked before the run.
    auto seconds_at = [&](std::size_t i) {
      if (i < step.words.size() && !ParseSeconds(step.words[i]))
        throw ScriptError(step.where + ": \"" + step.words[i] + "\" is not a number of seconds");
    };
    auto bool_at = [&](std::size_t i) {
      if (!ParseBool(step.words[i]))
        throw ScriptError(step.where + ": \"" + step.words[i] + "\" is neither true nor false");
    };
    if (name == "wait-dialog" || name == "menu" || name == "answer") seconds_at(2);
    if (name == "wait-gone" || name == "wait-exit" || name == "sleep") seconds_at(1);
    if (name == "expect-exit") seconds_at(2);
    if (name == "expect-enabled" || name == "expect-visible" || name == "expect-checked") bool_at(2);
    if (name == "screenshot" && step.words.size() == 3 && step.words[2] != "screen")
      throw ScriptError(step.where + ": usage: screenshot FILE [screen]");
  }
}

std::optional<bool> ParseBool(std::string_view text) {
  const std::string t = Lower(text);
  if (t == "true") return true;
  if (t == "false") return false;
  return std::nullopt;
}

std::optional<double> ParseSeconds(std::string_view text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  const std::string t(text);
  char* end = nullptr;
  const double value = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !(value >= 0) || value > 86400) return std::nullopt;
  return value;
}

bool SameName(std::string_view a, std::string_view b) { return a.size() == b.size() && Lower(a) == Lower(b); }

std::string WithoutMnemonic(std::string_view caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    else if (caption[i] == '&') continue;
    out += caption[i];
  }
  return out;
}

}  // namespace qm::uidriver
