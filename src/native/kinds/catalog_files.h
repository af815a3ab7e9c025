// What the kinds that copy files of the catalog share: finding the command's
// group, and copying one of its files into a folder.
#pragma once

#include <string>
#include <vector>

#include "native/file_catalog.h"
#include "native/file_copy.h"

namespace qm::native {

// The group of the command header; null (after a trace line) when the catalog
// has none or it lists no files. Sets the run's byte progress.
const std::vector<CatalogFile>* CatalogGroup(NativeRun& run, const std::string& header);

// The file's place in the data folder.
std::string CatalogSource(NativeRun& run, const CatalogFile& file);

// Copies a catalog file to target through the file-copy procedure, recording
// the target, and traces the target (also after an ignored failure).
CopyResult CopyCatalogFile(NativeRun& run, const std::string& source, const std::string& target, bool fallback,
                           bool recordTarget = true, bool onlyIfAbsent = false);

}  // namespace qm::native
