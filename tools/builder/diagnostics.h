// Errors of a build. A mistake in the setup source names the file and the line
// ("file:line: message") so that an editor can jump to it; other failures (a file
// that cannot be read or written) carry their own context.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace qm::builder {

// A place in a setup source. The line is 0-based, as the source map stores it;
// messages show line + 1.
struct SourcePos {
  std::string file;
  int line = 0;
};

struct Diagnostic {
  SourcePos pos;
  std::string message;
};

// "file:line: message", with the line counted from 1.
std::string FormatDiagnostic(const Diagnostic& d);

// One or more mistakes in the setup source. what() holds them all, one per line.
class SourceError : public std::runtime_error {
 public:
  explicit SourceError(std::vector<Diagnostic> diagnostics);
  SourceError(const SourcePos& pos, const std::string& message)
      : SourceError(std::vector<Diagnostic>{{pos, message}}) {}
  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }

 private:
  std::vector<Diagnostic> diagnostics_;
};

// A failure outside the source text: missing stub, unwritable output folder...
class BuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Collects mistakes so that one run reports as many as it can find.
class DiagnosticList {
 public:
  void Add(const SourcePos& pos, std::string message) { items_.push_back({pos, std::move(message)}); }
  bool empty() const { return items_.empty(); }
  // Throws a SourceError holding every collected mistake, if there is any, in the
  // order of their lines.
  void ThrowIfAny() const;

 private:
  std::vector<Diagnostic> items_;
};

}  // namespace qm::builder
