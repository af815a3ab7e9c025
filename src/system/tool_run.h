// The tool run: a helper program started hidden, waited for while the interpreter
// thread keeps handling its window messages, and answered by its exit code. The
// .NET registration commands run the framework's tools through it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct ToolRun {
  std::string program;    // full path; started as the application, not searched for
  std::string arguments;  // the text after the program's own name
  std::string folder;     // working folder; empty keeps the current one
  bool wait = true;
  bool show = false;
};

// The exit code of a program that could not be started.
inline constexpr int kToolNotStarted = -1;

// A text in double quotes, or nothing when it holds a double quote itself: such a
// quote would end the quoting early and let the rest of the text become further
// arguments.
std::optional<std::string> Quoted(std::string_view text);

// The command line a tool is started with: its path in double quotes, a blank and
// the arguments. Nothing when the path holds a double quote.
std::optional<std::string> ToolCommandLine(const ToolRun& run);

class ToolRunner {
 public:
  virtual ~ToolRunner() = default;
  // The exit code; kToolNotStarted when the program cannot be started; 0 for a
  // program started without waiting. pump handles the thread's window messages
  // while the tool runs.
  virtual int Run(const ToolRun& run, const std::function<void()>& pump) = 0;
};

}  // namespace qm
