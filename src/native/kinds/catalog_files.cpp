/*
 * Helpers the catalog-copying kinds share: CatalogGroup fetches a command's files and turns on
 * byte progress, CatalogSource places a listed path under the data folder, and CopyCatalogFile
 * wraps the shared copy procedure.
 */
#include "native/kinds/catalog_files.h"

#include "native/native_trace.h"
#include "script/text.h"

namespace qm::native {

const std::vector<CatalogFile>* CatalogGroup(NativeRun& run, const std::string& header) {
  // Set before the lookup, so it holds even when no files are found.
  run.SetByteProgress(true);
  const std::vector<CatalogFile>* files = run.Engine().catalog.Group(header);
  if (files && !files->empty()) return files;
  TraceSubItem("no files listed for " + header);
  return nullptr;
}

std::string CatalogSource(NativeRun& run, const CatalogFile& file) {
  return WithTrailingBackslash(run.Engine().DataFolder()) + file.path;
}

CopyResult CopyCatalogFile(NativeRun& run, const std::string& source, const std::string& target, bool fallback,
                           bool recordTarget, bool onlyIfAbsent) {
  CopyJob job;
  job.source = source;
  job.target = target;
  job.fallback = fallback;
  job.recordTarget = recordTarget;
  job.onlyIfAbsent = onlyIfAbsent;
  job.failureText = target;
  job.noteMissingSource = true;
  CopyResult result = CopyFileProcedure(run, job);
  // Kept, Present and Stopped outcomes leave no trace line; an ignored failure is traced like a
  // copy.
  if (result.outcome == CopyResult::Copied || result.outcome == CopyResult::Ignored) TraceItem(target);
  return result;
}

}  // namespace qm::native
