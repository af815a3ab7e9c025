// The worker port of the engine's command families: a command's work runs on a
// worker thread under the worker wait loop, with the cancel, the watchdog named by
// the job and the file-system bracket of the script's bitness mode on the worker's
// own thread; "Setup cancelled" is shown through the message port.
#pragma once

#include "commands/worker_port.h"

namespace qm::ui {

WorkerPort& CommandWorkers();

}  // namespace qm::ui
