/*
 * Formats build mistakes as "file:line: message" text. ThrowIfAny turns a collected list into one
 * SourceError, sorted by line and cut to the report limit.
 */
#include "builder/diagnostics.h"

#include <algorithm>

namespace qm::builder {

namespace {

std::string JoinDiagnostics(const std::vector<Diagnostic>& diagnostics) {
  std::string text;
  for (const Diagnostic& d : diagnostics) {
    if (!text.empty()) text += '\n';
    text += FormatDiagnostic(d);
  }
  // Reaching the limit exactly also adds the stopped line, as SourceError::stopped does, since
  // ThrowIfAny cuts to exactly kMaxReportedErrors.
  if (diagnostics.size() >= kMaxReportedErrors)
    text += "\nquillbuild: stopped after " + std::to_string(diagnostics.size()) + " errors";
  return text;
}

}  // namespace

std::string FormatDiagnostic(const Diagnostic& d) {
  if (d.pos.line == SourcePos::kNoLine) return d.pos.file + ": " + d.message;
  return d.pos.file + ":" + std::to_string(d.pos.line + 1) + ": " + d.message;
}

SourceError::SourceError(std::vector<Diagnostic> diagnostics)
    : std::runtime_error(JoinDiagnostics(diagnostics)), diagnostics_(std::move(diagnostics)) {}

void DiagnosticList::ThrowIfAny() const {
  if (items_.empty()) return;
  std::vector<Diagnostic> sorted = items_;
  // The stable sort keeps mistakes of one line in the order found. Files are not compared, and
  // kNoLine (-1) entries sort first.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.pos.line < b.pos.line; });
  if (sorted.size() > kMaxReportedErrors) sorted.resize(kMaxReportedErrors);
  throw SourceError(std::move(sorted));
}

}  // namespace qm::builder
