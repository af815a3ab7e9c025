// The native engine's lines in the trace log. The indentation is part of each
// line: a run is framed at six blanks, its operations and records at eight, the
// items they handle at eight or ten.
#pragma once

#include <string>
#include <string_view>

namespace qm::native {

// "      <NATIVE mode>" / "      </NATIVE mode>"
void TraceRun(std::string_view mode, bool opening);
// "        <kind>" / "        </kind>" around an operation or an undo record
void TraceOperation(std::string_view kind, bool opening);
// "        < text >": one item done (a file copied, a value written, a folder created)
void TraceItem(std::string_view text);
// "          < text >": a sub-item (a registration, a share count, attributes)
void TraceSubItem(std::string_view text);
// "        <NATIVE ERROR>", "          < message >", "        </NATIVE ERROR>"
void TraceError(std::string_view message);

}  // namespace qm::native
