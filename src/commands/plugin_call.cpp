/*
 * Checks what a plug-in hands back: the length it announces, the NUL-terminated text in its
 * buffer, and whether that text splits into name/value pairs.
 */
#include "commands/plugin_call.h"

#include "script/comma_text.h"

namespace qm {

bool AcceptablePluginLength(int32_t length) { return length >= 0 && length <= kMaxPluginResult; }

std::optional<std::string> PluginBufferText(std::string_view buffer) {
  size_t end = buffer.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(buffer.substr(0, end));
}

std::string PluginResultState(const PluginReply& reply, const std::string& stateIn) {
  switch (reply.kind) {
    case PluginReply::Kind::Result:
      // Three items, for example, means a name without its value.
      if (reply.text.empty() || FromCommaText(reply.text).size() % 2 != 0) return {};
      return reply.text;
    case PluginReply::Kind::NoResult:
    case PluginReply::Kind::NotLoaded:
      return stateIn;
    case PluginReply::Kind::Malformed:
      break;
  }
  return {};
}

}  // namespace qm
