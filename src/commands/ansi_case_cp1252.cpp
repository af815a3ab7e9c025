#include "commands/ansi_case.h"

#include <array>

namespace qm {

namespace {

// Code page 1252 pairs its letters as ASCII does, plus the Latin-1 block
// (0xC0-0xDE with 0xE0-0xFE, except the multiplication and division signs) and four
// letters of the 0x80 row. Sharp s, micro sign and the ordinal indicators have no
// single-byte counterpart and stay as they are.
struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  CaseTables() {
    for (int c = 0; c < 256; ++c) upper[c] = lower[c] = static_cast<unsigned char>(c);
    auto pair = [this](int big, int small) {
      upper[small] = static_cast<unsigned char>(big);
      lower[big] = static_cast<unsigned char>(small);
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    for (int c = 0xC0; c <= 0xDE; ++c)
      if (c != 0xD7) pair(c, c + 32);
    pair(0x8A, 0x9A);  // S with caron
    pair(0x8C, 0x9C);  // OE ligature
    pair(0x8E, 0x9E);  // Z with caron
    pair(0x9F, 0xFF);  // Y with diaeresis
  }
};

const CaseTables& Tables() {
  static const CaseTables tables;
  return tables;
}

std::string Map(std::string_view text, const std::array<unsigned char, 256>& table) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace

std::string Cp1252Upper(std::string_view text) { return Map(text, Tables().upper); }
std::string Cp1252Lower(std::string_view text) { return Map(text, Tables().lower); }

#ifndef _WIN32
std::string ToUpperAnsi(std::string_view text) { return Cp1252Upper(text); }
std::string ToLowerAnsi(std::string_view text) { return Cp1252Lower(text); }
#endif

}  // namespace qm
