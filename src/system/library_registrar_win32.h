// COM servers and type libraries registered through OLE, with the file's folder as
// the current folder while the registration runs (so a server finds the libraries
// beside it).
#pragma once

#include "system/library_registration.h"

namespace qm {

class Win32LibraryRegistrar : public LibraryRegistrar {
 public:
  bool TypeLibrary(const std::string& path, bool registering) override;
  bool StartProgram(const std::string& path, const std::string& commandLine) override;
  bool SelfRegister(const std::string& path, bool registering) override;
};

}  // namespace qm
