#include "commands/ansi_case.h"

#include <windows.h>

#include <limits>

namespace qm {

namespace {

// CharUpperBuffA/CharLowerBuffA convert in place by the system's ANSI code page and
// keep the length; a text longer than a DWORD can count is converted in pieces.
template <typename Convert>
std::string Apply(std::string_view text, Convert convert) {
  std::string out(text);
  constexpr size_t kChunk = std::numeric_limits<DWORD>::max() / 2;
  for (size_t pos = 0; pos < out.size(); pos += kChunk) {
    size_t n = std::min(kChunk, out.size() - pos);
    convert(out.data() + pos, static_cast<DWORD>(n));
  }
  return out;
}

}  // namespace

std::string ToUpperAnsi(std::string_view text) { return Apply(text, ::CharUpperBuffA); }
std::string ToLowerAnsi(std::string_view text) { return Apply(text, ::CharLowerBuffA); }

}  // namespace qm
