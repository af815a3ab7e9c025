// One call of a plug-in library's RunTimeExecute: what the engine hands it and
// what came back. A plug-in is foreign code, so everything it returns is
// checked before use: the length it announces, the text it wrote, the state
// text that text must be.
//
// The protocol: RunTimeExecute(window, state, parameters, progress, context,
// buffer) is called first with a null buffer and returns the length of its
// result text, or -1 when it has nothing to return; then with a buffer of that
// length plus one byte, into which it writes the text and a NUL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct PluginCall {
  std::string library;         // full path of the library
  std::string state;           // the variable-state text passed in
  std::string parameters;      // the command's parameter 1, as written
  bool bracketWorker = false;  // the worker applies the file-system bracket to itself
  std::string bitnessMode;
};

struct PluginReply {
  enum class Kind {
    Result,     // text holds the plug-in's result text
    NoResult,   // the first call returned -1 or raised an exception
    Malformed,  // a length out of range, a missing terminator, or an exception while writing
    NotLoaded,  // the library could not be loaded, or it has no RunTimeExecute
  };
  Kind kind = Kind::NotLoaded;
  std::string text;
  bool abandoned = false;  // the watchdog gave the plug-in up: nothing came back
};

// The largest result text the engine takes from a plug-in.
inline constexpr int32_t kMaxPluginResult = 64 * 1024 * 1024;

// Whether a length announced by the first call can be taken: from 0 to the
// largest result (-1, "nothing to return", is handled before).
bool AcceptablePluginLength(int32_t length);

// The text in a result buffer: everything before the first NUL. Empty optional
// when the plug-in wrote no NUL anywhere in it.
std::optional<std::string> PluginBufferText(std::string_view buffer);

// The text that replaces the variables after a reply: the result text, the
// state passed in for "no result", and empty for every failure. A result that
// is not a state text (an odd number of items: a name without its value) is
// garbage and counts as empty too.
std::string PluginResultState(const PluginReply& reply, const std::string& stateIn);

}  // namespace qm
