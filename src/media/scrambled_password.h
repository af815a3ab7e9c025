// The form in which a compiled script keeps the passwords of its web media
// archives: each character as two hexadecimal digits, low digit first, and every
// character of that text XOR-ed with its position. It only keeps the password
// from being read at a glance; it is not encryption.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm::media {

// The password a scrambled text stands for. A text of odd length or with a pair
// that is not a hexadecimal number fails with a ScriptError that names no part
// of the password.
std::string Descramble(std::string_view scrambled);

// The scrambled text of a password, as the builder stores it. Hexadecimal
// letters may be written in either case; the case is chosen so that no line
// break appears in the text. Nothing when a line break cannot be avoided (a
// password of more than 25 characters may meet one).
std::optional<std::string> Scramble(std::string_view password);

}  // namespace qm::media
