// "Convert Path": the short (8.3) or long form of an existing path.
#pragma once

#include <string>

#include "commands/variable_platform.h"

namespace qm {

// path is the variable's value, already path-normalised; setupPath the normalised
// value of SETUPPATH, which relative paths are taken against. Environment
// references are expanded first. Returns the short or long form of the absolute
// path, or the empty text when nothing exists there.
std::string ConvertPath(const std::string& path, const std::string& setupPath, bool shortForm,
                        VariablePlatform& platform);

// The long form of an existing absolute path, built component by component: the
// long form of its folder, a backslash, and the stored name of the component (a
// component the file system cannot find stays as written). The drive or UNC share
// is kept as written; a closing backslash is kept.
std::string LongPathForm(const std::string& path, VariablePlatform& platform);

}  // namespace qm
