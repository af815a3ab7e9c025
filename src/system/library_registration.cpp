/*
 * Implements the "Register Library" command. Its arguments are the path, the register/unregister
 * flag and an optional target variable. The file's extension picks whether the registrar handles
 * it as a type library, as a program started with a registration switch, or as a library whose
 * self-registration export is called. The result is stored as a boolean text in the target when
 * one is named.
 */
#include "system/library_registration.h"

#include "commands/command_context.h"
#include "script/text.h"
#include "system/tool_run.h"

namespace qm {

namespace {

bool Register(LibraryRegistrar& registrar, const std::string& path, bool registering) {
  switch (LibraryKindOf(path)) {
    case LibraryKind::TypeLibrary:
      return registrar.TypeLibrary(path, registering);
    case LibraryKind::Program: {
      std::optional<std::string> commandLine = RegistrationCommandLine(path, registering);
      // A program whose path cannot be quoted is never started, and the registration counts as
      // failed.
      return commandLine && registrar.StartProgram(path, *commandLine);
    }
    case LibraryKind::SelfRegistering:
      return registrar.SelfRegister(path, registering);
  }
  // Only reached for a kind value outside the enumeration.
  return false;
}

void RegisterLibrary(Interpreter& in, LibraryRegistrar& registrar) {
  CommandContext ctx(in);
  // Argument 1 is the path (expanded as a path), argument 2 chooses registering over
  // unregistering, and argument 3 names the variable for the result.
  bool registering = ctx.Bool(2);
  std::string path = ctx.PathExpanded(1);
  bool done = Register(registrar, path, registering);
  std::string target = ctx.TargetAsWritten(3);
  if (!target.empty()) ctx.Set(target, BoolText(done));
}

}  // namespace

LibraryKind LibraryKindOf(std::string_view path) {
  // Only the file name is examined, so a dot in a folder name, as in "C:\\a.b\\lib", is ignored
  // and "lib" counts as having no extension.
  std::string name = ExtractFileName(path);
  size_t dot = name.rfind('.');
  std::string_view extension = dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot);
  if (EqualsNoCase(extension, ".tlb")) return LibraryKind::TypeLibrary;
  if (EqualsNoCase(extension, ".exe")) return LibraryKind::Program;
  // Any other extension, or none at all, is treated as a library with the self-registration
  // exports.
  return LibraryKind::SelfRegistering;
}

std::optional<std::string> RegistrationCommandLine(std::string_view program, bool registering) {
  std::optional<std::string> quoted = Quoted(program);
  if (!quoted) return std::nullopt;
  // For example, C:\App\srv.exe with registering set gives "\"C:\App\srv.exe\" /regserver".
  return *quoted + (registering ? " /regserver" : " /unregserver");
}

void RegisterLibraryCommand(CommandTable& table, LibraryRegistrar& registrar) {
  // The registrar is captured by pointer, so it must outlive the command table.
  LibraryRegistrar* r = &registrar;
  table.Add("Register Library", [r](Interpreter& in) { RegisterLibrary(in, *r); });
}

}  // namespace qm
