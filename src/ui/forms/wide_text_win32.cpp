// The Windows side of the wide-to-ANSI hook: the system's own conversion, so a
// design shows the same characters the rest of the engine's ANSI calls see.
#include <windows.h>

#include <climits>

#include "ui/forms/wide_text.h"

namespace qm::forms {

std::string system_ansi_from_wide(std::u16string_view wide) {
  if (wide.empty()) return {};
  if (wide.size() > static_cast<std::size_t>(INT_MAX)) return std::string(wide.size(), '?');
  const auto* src = reinterpret_cast<const wchar_t*>(wide.data());
  const int src_len = static_cast<int>(wide.size());
  const int needed = WideCharToMultiByte(CP_ACP, 0, src, src_len, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return latin1_from_wide(wide);
  std::string out(static_cast<std::size_t>(needed), '\0');
  const int written =
      WideCharToMultiByte(CP_ACP, 0, src, src_len, out.data(), needed, nullptr, nullptr);
  if (written <= 0) return latin1_from_wide(wide);
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace qm::forms
