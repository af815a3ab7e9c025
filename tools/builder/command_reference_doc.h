// docs/commands.md: the command reference, written from the description of the
// commands' parameters and its reference texts. The build writes it anew; a test
// fails while the copy in the source tree differs.
#pragma once

#include <string>

namespace qm::builder {

// The whole reference as Markdown.
std::string CommandReferenceMarkdown();

}  // namespace qm::builder
