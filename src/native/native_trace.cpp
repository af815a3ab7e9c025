/*
 * Writes the native engine's trace lines to the shared Trace() log, each one a fixed indent and
 * angle-bracket frame around the given text.
 */
#include "native/native_trace.h"

#include "script/trace_log.h"

namespace qm::native {

void TraceRun(std::string_view mode, bool opening) {
  Trace().Write(std::string(opening ? "      <NATIVE " : "      </NATIVE ") + std::string(mode) + ">");
}

void TraceOperation(std::string_view kind, bool opening) {
  Trace().Write(std::string(opening ? "        <" : "        </") + std::string(kind) + ">");
}

void TraceItem(std::string_view text) { Trace().Write("        < " + std::string(text) + " >"); }

void TraceSubItem(std::string_view text) { Trace().Write("          < " + std::string(text) + " >"); }

// Three separate writes, so the message sits one level deeper than its opening and closing frame.
void TraceError(std::string_view message) {
  Trace().Write("        <NATIVE ERROR>");
  Trace().Write("          < " + std::string(message) + " >");
  Trace().Write("        </NATIVE ERROR>");
}

}  // namespace qm::native
