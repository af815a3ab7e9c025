// Text Tools: a small plug-in for the setup engine, and an example of the
// plug-in interface (docs/plugins.md).
//
// The plug-in's parameter text is a list of actions separated by ";":
//   set NAME=VALUE   sets a variable (created when missing)
//   upper NAME       upper-cases a variable's value
//   delete NAME      removes a variable
//   count NAME       sets NAME to the number of variables
//   calls NAME       sets NAME to the number of calls this run made so far
//                    (kept in the engine's context value)
//   raise            raises a structured exception, to see the engine's
//                    exception guard at work
// An unknown action makes the plug-in return nothing (-1): the engine leaves
// every variable as it was.
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "script/comma_text.h"

namespace {

using Progress = int32_t(__stdcall*)(int32_t position, const char* text);
constexpr DWORD kRaisedException = 0xE0515100;

// The variables as the engine hands them over: name, value, name, value, ...
using State = std::vector<std::pair<std::string, std::string>>;

State ReadState(const char* text) {
  std::vector<std::string> items = qm::FromCommaText(text ? text : "");
  State state;
  for (size_t i = 0; i + 1 < items.size(); i += 2) state.emplace_back(items[i], items[i + 1]);
  return state;
}

std::string WriteState(const State& state) {
  std::vector<std::string> items;
  for (const auto& [name, value] : state) {
    items.push_back(name);
    items.push_back(value);
  }
  return qm::ToCommaText(items);
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string* Find(State& state, const std::string& name) {
  for (auto& [n, value] : state)
    if (SameName(n, name)) return &value;
  return nullptr;
}

void Set(State& state, const std::string& name, const std::string& value) {
  if (std::string* existing = Find(state, name)) {
    *existing = value;
    return;
  }
  state.emplace_back(name, value);
}

std::string Trim(const std::string& text) {
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

std::vector<std::string> Actions(const char* parameters) {
  std::vector<std::string> actions;
  std::string text = parameters ? parameters : "";
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string action = Trim(text.substr(start, end - start));
    if (!action.empty()) actions.push_back(action);
    start = end + 1;
  }
  return actions;
}

// Applies one action; false for an action the plug-in does not know.
bool Apply(State& state, const std::string& action, uint32_t calls) {
  size_t blank = action.find(' ');
  std::string verb = action.substr(0, blank);
  std::string argument = blank == std::string::npos ? std::string() : Trim(action.substr(blank + 1));
  if (verb == "raise") {
    ::RaiseException(kRaisedException, 0, 0, nullptr);
    return false;
  }
  if (argument.empty()) return false;
  if (verb == "set") {
    size_t equals = argument.find('=');
    if (equals == std::string::npos) return false;
    Set(state, Trim(argument.substr(0, equals)), argument.substr(equals + 1));
  } else if (verb == "upper") {
    if (std::string* value = Find(state, argument))
      for (char& c : *value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else if (verb == "delete") {
    std::erase_if(state, [&](const auto& entry) { return SameName(entry.first, argument); });
  } else if (verb == "count") {
    Set(state, argument, std::to_string(state.size() + (Find(state, argument) ? 0 : 1)));
  } else if (verb == "calls") {
    Set(state, argument, std::to_string(calls));
  } else {
    return false;
  }
  return true;
}

// The result of the last first call, handed over by the second one.
std::string result;

int32_t Run(const char* stateText, const char* parameters, Progress progress, uint32_t* context) {
  uint32_t calls = context ? ++*context : 0;
  State state = ReadState(stateText);
  std::vector<std::string> actions = Actions(parameters);
  for (size_t i = 0; i < actions.size(); ++i) {
    int32_t position = static_cast<int32_t>(i * 100 / actions.size());
    // The engine answers 0 once the user cancelled: stop and change nothing.
    if (progress && !progress(position, ("Text Tools: " + actions[i]).c_str())) return -1;
    if (!Apply(state, actions[i], calls)) return -1;
  }
  if (progress) progress(100, "Text Tools: done");
  result = WriteState(state);
  return static_cast<int32_t>(result.size());
}

}  // namespace

// Called twice by the engine: with a null buffer for the length of the result
// text (or -1), then with a buffer of that length plus one for the text.
extern "C" int32_t __stdcall RunTimeExecute(uint32_t window, const char* state, const char* parameters,
                                            Progress progress, uint32_t* context, char* buffer) {
  (void)window;
  try {
    if (!buffer) return Run(state, parameters, progress, context);
    std::memcpy(buffer, result.c_str(), result.size() + 1);
    return static_cast<int32_t>(result.size());
  } catch (...) {
    // No exception of this library's language may reach the engine.
    return -1;
  }
}
