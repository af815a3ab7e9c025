// "Register Library": a COM server or type library registered or unregistered by
// the kind of file — a type library (".tlb"), a program that registers itself
// ("/regserver", "/unregserver") or a library with the self-registration exports.
// The system's calls come in through a LibraryRegistrar.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "script/command_table.h"

namespace qm {

enum class LibraryKind { TypeLibrary, Program, SelfRegistering };
// By the extension, ignoring letter case.
LibraryKind LibraryKindOf(std::string_view path);

// The command line of a program asked to register or unregister itself: its path in
// double quotes and the switch. Nothing when the path holds a double quote, which
// no file name can and which would end the quoting.
std::optional<std::string> RegistrationCommandLine(std::string_view program, bool registering);

class LibraryRegistrar {
 public:
  virtual ~LibraryRegistrar() = default;
  // Each call runs with OLE initialised and the file's folder as the current folder,
  // and answers whether the registration succeeded.
  virtual bool TypeLibrary(const std::string& path, bool registering) = 0;
  // Starts the program with the command line (the application name given apart) and
  // does not wait: true when it started.
  virtual bool StartProgram(const std::string& path, const std::string& commandLine) = 0;
  // Calls DllRegisterServer or DllUnregisterServer: true when it returns S_OK.
  virtual bool SelfRegister(const std::string& path, bool registering) = 0;
};

void RegisterLibraryCommand(CommandTable& table, LibraryRegistrar& registrar);

}  // namespace qm
