// The watchdogs of the worker threads. After the user cancels, the command
// waiting for a worker asks it to stop and arms the worker's watchdog; a
// worker that then neither ends nor reports progress for a whole interval is
// given up, so the wizard never waits for ever on a worker that hangs.
//
// A tick-checked watchdog lets the worker live one more interval whenever it
// reported during the interval that just ended (KUVO_LastDelegateTick moved
// away from the baseline KUVO_LastActiveTick taken when the interval began); the
// program threads' watchdogs give the worker up at their first expiry, whatever
// it does.
#pragma once

#include <string_view>

namespace qm::ui {

enum class Watchdog {
  thzTimer,    // media copy (TCopyMedia)
  thyTimer,    // media download (TGrabMedia)
  thxTimer,    // media extraction (TExtractMedia)
  tdemTimer,   // archive extraction (TDirectExtractMedia)
  tfafTimer,   // file search (TFindAllFilesThread)
  plugTimer,   // plug-in call (TScriptThread)
  spoolTimer,  // native engine (TNativeThread)
  traTimer,    // program run (TRunApp)
  traxTimer,   // program run as another user (TRunAs)
};
inline constexpr int kWatchdogCount = 9;
inline constexpr unsigned kWatchdogIntervalMs = 5000;

struct WatchdogInfo {
  std::string_view name;
  bool tickChecked;
  // Program workers publish PROGRESS and PROGRESSTEXT on every turn of their
  // wait loop, changed or not.
  bool programWorker;
};

const WatchdogInfo& Describe(Watchdog watchdog);

enum class WatchdogVerdict { Rearm, GiveUp };

// What an expired watchdog does, from the two ticks (decimal texts).
WatchdogVerdict Judge(Watchdog watchdog, std::string_view lastActiveTick, std::string_view lastDelegateTick);

}  // namespace qm::ui
