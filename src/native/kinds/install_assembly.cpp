// "Install Assembly": the command's catalog files placed in the global assembly
// cache, or copied into the target folder like "Install Files" does.
#include "native/kinds/catalog_files.h"
#include "native/kinds/kinds.h"
#include "native/native_trace.h"
#include "script/text.h"
#include "script/variables.h"

namespace qm::native {

// Answers false only when a step, a copy or the install reports a stop; a missing catalog group
// and an ignored install both count as done. Flag 2 picks the cache, otherwise item 1 is the
// target folder.
bool InstallAssembly(NativeRun& run, const Items& items) {
  const std::vector<CatalogFile>* files = CatalogGroup(run, items[0]);
  if (!files) return true;
  NativeMachine& machine = run.Machine();
  bool cache = items.Flag(2);
  for (const CatalogFile& file : *files) {
    std::string source = CatalogSource(run, file);
    std::string name = ExtractFileName(source);
    if (!cache) {
      std::string folder = WithTrailingBackslash(items[1]);
      if (!run.Step(folder + name, 0)) return false;
      if (CopyCatalogFile(run, source, folder + name, false).outcome == CopyResult::Stopped) return false;
      continue;
    }
    // A negative FileSize result is passed to Step as 0.
    if (!run.Step("GAC: " + name, machine.FileSize(source) < 0 ? 0 : machine.FileSize(source))) return false;
    // The record, carrying the file's companion text, comes before the change and is dropped when
    // the install is ignored, so a rollback finds nothing to undo for it.
    RecordId record = run.Record("Install Assembly", file.companion);
    bool force = EqualsNoCase(run.Vars().Get("NATIVE_OVERWRITE_OLDER"), "TRUE");
    std::string product = run.Vars().Get("PRODUCTCODE");
    Attempt attempt = run.ChangeWithText([&] { return machine.InstallAssembly(source, product, force); }, name);
    if (attempt == Attempt::Aborted) return false;
    if (attempt == Attempt::Ignored) {
      run.Drop(record);
      continue;
    }
    TraceItem("GAC: " + name);
  }
  return true;
}

}  // namespace qm::native
