// Any byte string given to the loader either loads or fails with a ScriptError; the
// accessors of a loaded script never read outside their lists.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/script_error.h"
#include "script/script_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    qm::CompiledScript s = qm::ParseScript(text);
    qm::ParameterSet set = s.Parameters();
    for (size_t i = 0; i < s.CommandCount() && i < 64; ++i) {
      s.SourceFile(i);
      s.SourceLine(i);
      s.IsDisabled(i);
      try {
        qm::Parameter(set, s.CommandGuid(i), 1);
        s.CommandHeader(i, i % 2 == 0, true);
      } catch (const qm::ScriptError&) {
      }
    }
    s.ExpandCompilerVariables("#SINGLEINSTANCE# #CACHESOURCES#");
  } catch (const qm::ScriptError&) {
  }
  return 0;
}
