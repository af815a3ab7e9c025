// Undoing "Install Assembly" into the global assembly cache: the product's
// reference to the assembly is taken out (the cache keeps an assembly another
// product still refers to). A failure is not reported.
#include "native/native_trace.h"
#include "native/undo/undo_kinds.h"
#include "script/variables.h"

namespace qm::native {

bool UndoRemoveAssembly(UndoStep& step, const Items& items) {
  const std::string& name = items[0];
  if (!name.empty() && step.machine.RemoveAssembly(name, step.run.Vars().Get("PRODUCTCODE")))
    TraceItem("GAC: " + name);
  return step.Progress("GAC: " + name);
}

}  // namespace qm::native
