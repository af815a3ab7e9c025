// Errors of a build. A mistake in the setup source names the file and the line
// ("file:line: message") so that an editor can jump to it; other failures (a file
// that cannot be read or written) carry their own context.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace qm::builder {

// A place in a setup source. The line is 0-based, as the source map stores it;
// messages show line + 1. kNoLine marks a place outside the source's lines (a
// value given on the builder's command line): messages then show the file alone.
struct SourcePos {
  static constexpr int kNoLine = -1;
  std::string file;
  int line = 0;
};

struct Diagnostic {
  SourcePos pos;
  std::string message;
};

// "file:line: message", with the line counted from 1 ("file: message" without a line).
std::string FormatDiagnostic(const Diagnostic& d);

// How many mistakes one build reports at most: past this many, later ones are
// mostly consequences of the first, and a source that is no setup source at all
// (a binary file given by mistake) would flood the terminal.
inline constexpr size_t kMaxReportedErrors = 20;

// One or more mistakes in the setup source. what() holds them all, one per line,
// and a last line saying that the build stopped looking when it reached the limit.
class SourceError : public std::runtime_error {
 public:
  explicit SourceError(std::vector<Diagnostic> diagnostics);
  SourceError(const SourcePos& pos, const std::string& message)
      : SourceError(std::vector<Diagnostic>{{pos, message}}) {}
  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
  // Whether the limit was reached: there may be more mistakes.
  bool stopped() const { return diagnostics_.size() >= kMaxReportedErrors; }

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
  void Add(Diagnostic d) { items_.push_back(std::move(d)); }
  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }
  // Whether as many mistakes are collected as a build reports: checks stop then.
  bool full() const { return items_.size() >= kMaxReportedErrors; }
  // Throws a SourceError holding the collected mistakes, if there is any, in the
  // order of their lines: the first kMaxReportedErrors of them.
  void ThrowIfAny() const;

 private:
  std::vector<Diagnostic> items_;
};

}  // namespace qm::builder
