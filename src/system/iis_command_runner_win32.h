// The administration library's way to run the IIS command-line tool: hidden, no
// handles inherited, waited for; the exit code is the answer.
#pragma once

#include "system/iis_config.h"

namespace qm {

class Win32IisCommandRunner : public IisCommandRunner {
 public:
  int Run(const std::string& program, const std::string& commandLine) override;
};

}  // namespace qm
