// The tool run over CreateProcess: the program named as the application, its
// quoted path and arguments as the command line, no inherited handles.
#pragma once

#include "system/tool_run.h"

namespace qm {

class Win32ToolRunner : public ToolRunner {
 public:
  int Run(const ToolRun& run, const std::function<void()>& pump) override;
};

}  // namespace qm
