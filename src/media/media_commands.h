// The web media commands ("Web Media Block", "Extract 7Zip Archive") and the
// provisioning of an install command's media. The web media block, the
// download settings and what provisioning remembers live for one run: they
// belong to the command table the registration fills, which the interpreter of
// one run owns.
#pragma once

#include <functional>
#include <string>

#include "media/provision.h"
#include "script/command_table.h"

namespace qm {
class Interpreter;
}

namespace qm::media {

// Gets an install command's media (its media folder in the compiled script)
// into the data folder; for layout 2 only, and not once ABORTEDONERROR is set.
// A failure is shown (unless silent); then, with ABORTONERROR, the answer is
// false and the caller ends the script the way it ends after its own failures
// (rolling back when allowed); otherwise ABORTEDONERROR becomes "TRUE" and the
// answer is true: the command goes on.
using CommandMediaProvider = std::function<bool(Interpreter& in, const std::string& mediaFolder)>;

// Registers the commands and answers the provider for the run's install
// commands. The services must outlive the table.
CommandMediaProvider RegisterMediaCommands(CommandTable& table, MediaServices& services);
#ifdef _WIN32
// The same with the engine's own file system, transports, archive library, forms
// and workers.
CommandMediaProvider RegisterMediaCommands(CommandTable& table);
#endif

// The provider's work, for callers that hold the run's media state themselves.
bool ProvideCommandMedia(Interpreter& in, MediaRun& run, MediaServices& services, const std::string& mediaFolder);

// What provisioning reads of the run, taken from the interpreter.
MediaContext ContextOf(Interpreter& in);

}  // namespace qm::media
