// How the GUI thread waits for a worker: the interpreter does not return to
// the script until the worker's finished flag is set, but keeps the wizard
// alive meanwhile, one window message at a time. A silent run shows nothing and
// runs no window messages, except the synchronous calls the worker makes on
// the GUI thread (a worker blocked in one would otherwise never end) and the
// watchdog timers.
#pragma once

#include <windows.h>

#include <memory>

#include "ui/workers/worker_thread.h"

namespace qm::ui {

// One turn of a wait. Outside silent mode: run one window message, waiting
// for one when none is pending. In silent mode: wait until the thread ends or
// a synchronous call arrives, and run those calls (and due watchdogs). Either
// returns early when the thread (which may be null) has ended. A request to
// quit the program is taken out of the queue and remembered in quit (with its
// exit code in quitCode), for the caller to post again when its wait is over.
void WaitStep(HANDLE thread, bool silent, bool& quit, int& quitCode);

// The worker wait loop: starts the worker with the progress display on, waits
// until its finished flag is set, and on a cancel (KUVO_IsCancelled) asks it
// to stop and arms its watchdog. True when the worker finished; false when its
// watchdog gave it up (its results must not be read then).
bool RunWorker(const std::shared_ptr<TWorkerThread>& worker, bool silent);

}  // namespace qm::ui
