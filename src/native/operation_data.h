// How an install-time command becomes a native operation: the kind it runs as
// and its data, the comma text of the kind's items read from the command's
// parameters (expanded, translated and path-normalised as each item needs).
#pragma once

#include <string>
#include <string_view>

namespace qm {
class Interpreter;
}

namespace qm::native {

// The kinds that copy files of the catalog (their item 0 is the command header).
bool IsCatalogKind(std::string_view kind);

// The data of the current command of in, run as kind. Fails with a ScriptError
// when a catalog kind's command has no header in the compiled script.
std::string BuildOperationData(Interpreter& in, std::string_view kind);

// The text before the first "|" of a parameter, and the text after it ("" when
// it has none).
std::string BeforeBar(std::string_view text);
std::string AfterBar(std::string_view text);

}  // namespace qm::native
