// Uninstall and rollback: the records of the log set replayed from the last to
// the first, each in the bitness mode it was taken in, with the progress
// display counting down the records' weights.
//
// An uninstall undoes every record of the log set (all runs that wrote it) and
// stops when the user cancels or the error policy aborts. A rollback undoes
// only the records this process wrote (an earlier installation stays whole),
// never stops halfway (a failing step is traced and skipped, and the rollback
// reports itself incomplete), and when every record was undone it takes them
// out of the logs again.
#pragma once

#include "native/native_engine.h"

namespace qm::native {

class UndoReplay : public UndoProcessor {
 public:
  // 1 every record done; 0 an uninstall that stopped; -1 a rollback that left
  // records undone (the engine's message says how many).
  int Run(NativeRun& run, bool uninstall) override;
};

}  // namespace qm::native
