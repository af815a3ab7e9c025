/*
 * Derives stable command identifiers from a product code by hashing with SHA-1, so the same source
 * always compiles to the same ids. NamespaceBytes packs the product code's hex digits into bytes.
 * Digest appends a kind, the ordinal and an optional attempt number before hashing.
 * DeriveCommandGuid and DeriveCommandHeader format that digest as a GUID or as eight hex digits.
 * DeriveCommandIds keeps raising the attempt until each candidate passes its uniqueness and form
 * rules.
 */
#include "builder/identifiers.h"

#include <cctype>
#include <cstdio>
#include <unordered_set>

#include "builder/sha1.h"
#include "script/text.h"

namespace qm::builder {

namespace {

// Each byte becomes two upper-case hex digits, for example {0x0A, 0xFF} gives "0AFF"; digits has
// room for two digits and the terminating null.
std::string Hex(const uint8_t* bytes, size_t count) {
  std::string out;
  char digits[3];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    out += digits;
  }
  return out;
}

// The product code's 16 bytes in text order; the derivation only needs them to be
// stable, not to follow any particular byte-order convention.
std::string NamespaceBytes(std::string_view productCode) {
  std::string bytes;
  std::string hex;
  for (char c : productCode)
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
  // Only whole pairs are read, so an odd trailing hex digit is dropped; the 32 hex digits of a
  // GUID give 16 bytes.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The hashed name is the namespace bytes followed by, for example, "command/3" on attempt 0 and
// "command/3/1" on attempt 1, so each kind, ordinal and attempt hashes a different name.
Sha1Digest Digest(std::string_view productCode, std::string_view kind, size_t ordinal, unsigned attempt) {
  std::string name = NamespaceBytes(productCode) + std::string(kind) + "/" + std::to_string(ordinal);
  if (attempt > 0) name += "/" + std::to_string(attempt);
  return Sha1(name);
}

// Returns true for an empty string.
bool AllDecimalDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::optional<std::string> NormalizeGuid(std::string_view text) {
  // A braced form is 38 characters; dropping the braces leaves the 36-character dashed form
  // checked below.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  }
  return "{" + ToUpper(text) + "}";
}

std::string DeriveCommandGuid(std::string_view productCode, size_t ordinal, unsigned attempt) {
  Sha1Digest d = Digest(productCode, "command", ordinal, attempt);
  d[6] = static_cast<uint8_t>((d[6] & 0x0F) | 0x50);  // version 5: name-based, SHA-1
  d[8] = static_cast<uint8_t>((d[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // The groups take 4, 2, 2, 2 and 6 bytes, giving 8-4-4-4-12 upper-case hex digits, which compare
  // directly with the upper-cased lines in taken.
  return "{" + Hex(&d[0], 4) + "-" + Hex(&d[4], 2) + "-" + Hex(&d[6], 2) + "-" + Hex(&d[8], 2) + "-" +
         Hex(&d[10], 6) + "}";
}

std::string DeriveCommandHeader(std::string_view productCode, size_t ordinal, unsigned attempt) {
  Sha1Digest d = Digest(productCode, "header", ordinal, attempt);
  // The first four digest bytes give the eight hex digits of the header.
  return Hex(&d[0], 4);
}

CommandIds DeriveCommandIds(std::string_view productCode, size_t count,
                            const std::vector<std::string>& parameterLines) {
  // Only 38-character lines can equal a braced GUID, so shorter and longer lines are never stored.
  std::unordered_set<std::string> taken;  // upper-cased lines a GUID must not equal
  for (const std::string& line : parameterLines)
    if (line.size() == 38) taken.insert(ToUpper(line));
  std::unordered_set<std::string> headersTaken;

  CommandIds ids;
  ids.guids.reserve(count);
  ids.headers.reserve(count);
  for (size_t ordinal = 0; ordinal < count; ++ordinal) {
    std::string guid;
    for (unsigned attempt = 0;; ++attempt) {
      guid = DeriveCommandGuid(productCode, ordinal, attempt);
      // The accepted GUID stays in taken, so no later command can receive it either; attempts
      // continue until a candidate is new.
      if (taken.insert(guid).second) break;
    }
    ids.guids.push_back(std::move(guid));

    std::string header;
    for (unsigned attempt = 0;; ++attempt) {
      header = DeriveCommandHeader(productCode, ordinal, attempt);
      // A header such as "12345678" is rejected even when unused, because a look-up by decimal
      // index would match it.
      if (!AllDecimalDigits(header) && headersTaken.insert(header).second) break;
    }
    ids.headers.push_back(std::move(header));
  }
  return ids;
}

}  // namespace qm::builder
