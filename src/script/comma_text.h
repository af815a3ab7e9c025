// Comma text: a list of strings as one line of text. An item that is empty or holds
// a blank, a control character, a comma or a double quote is written in double
// quotes with its inner quotes doubled; the others are written as they are.
//
// A line break inside an item would split the line of a log written one list per
// line, so control characters other than the tab leave the quotes and are written
// as "#" and their decimal code: "line"#13#10"break" is the item "line\r\nbreak".
// Only a closing quote can be followed by "#" in this writing (otherwise a comma
// follows it), so texts written without the escape read as they always did.
//
// Delimited text is the same with another separator in place of the comma (the
// "|" lists of "Find All Files").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

std::string ToCommaText(const std::vector<std::string>& items);
std::vector<std::string> FromCommaText(std::string_view text);

std::string ToDelimitedText(const std::vector<std::string>& items, char delimiter);
std::vector<std::string> FromDelimitedText(std::string_view text, char delimiter);

}  // namespace qm
