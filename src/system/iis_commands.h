// The IIS commands ("Get IIS Site List", "Create IIS Site", "Create Virtual Folder",
// ...): parameters read as the command family reads them, the back end chosen per
// call by the IIS version test, and results stored as their failure values when the
// server cannot answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "script/command_table.h"
#include "system/iis_administration.h"

namespace qm {

class IisServices {
 public:
  virtual ~IisServices() = default;
  // The IIS version test (see IisIsVersion7OrLater).
  virtual bool Iis7OrLater() = 0;
  // The administration libraries; writing them out on first use may fail, which is
  // a run-time error (ScriptError).
  virtual IisAdministration& Library() = 0;
  // The metabase back end for a host.
  virtual IisAdministration& Metabase(const std::string& host) = 0;
  // The Windows folder, for the ASP.NET registration tool.
  virtual std::string WindowsFolder() = 0;
  // Runs a tool hidden in a folder and waits for it to end (its exit code is not
  // looked at).
  virtual void RunTool(const std::string& program, const std::string& arguments, const std::string& folder) = 0;
};

// IIS 7 or later: "MajorVersion" × 10 + "MinorVersion" of the server's setup key
// exceeds 69; a value that cannot be read counts as an older server.
bool IisIsVersion7OrLater(std::optional<uint32_t> major, std::optional<uint32_t> minor);

// The back end of this call: the libraries on IIS 7 and later, else the metabase of
// host.
IisAdministration& ChooseIisBackEnd(IisServices& services, const std::string& host);

// The framework version an ASP.NET version code of "Create Virtual Folder" stands
// for ("1" v1.1.4322, "2" v2.0.50727, "3" v4.0.30319), and its runtime code for the
// library; other codes register nothing.
struct AspNetVersion {
  const char* folder;  // nullptr: no registration
  AspNetRuntime runtime;
};
AspNetVersion AspNetVersionOf(const std::string& code);

// The failure value of "Get IIS Property".
inline constexpr const char* kIisPropertyError = "!ERROR!";

void RegisterIisCommands(CommandTable& table, IisServices& services);

}  // namespace qm
