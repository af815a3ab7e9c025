// The string, path and arithmetic logic of the variable commands on arbitrary
// input: no crash, no undefined behaviour, and the invariants the commands rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands/ansi_case.h"
#include "commands/extract_path.h"
#include "commands/mathematics.h"
#include "commands/parse_string.h"
#include "commands/replace_string.h"
#include "fuzz_fields.h"

using qm::fuzzing::Fields;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = bytes[0];
  std::string_view data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  std::vector<std::string_view> f = Fields(data, 4);

  qm::StringParts parts = qm::ParseString(f[0], f[1], f[2], flags & 1, flags & 2);
  if (!(flags & 1) && parts.first.size() + parts.second.size() > f[0].size()) std::abort();

  if (auto replaced = qm::ReplaceString(f[0], f[1], f[2], flags & 4, flags & 8)) {
    if (replaced->find("\r\n") != std::string::npos) std::abort();  // line breaks come back as text
  }

  for (long long code = -1; code <= 7; ++code) qm::ExtractPathPart(f[0], code);
  if (qm::ToUpperAnsi(f[3]).size() != f[3].size()) std::abort();

  qm::RandomGenerator generator;
  for (int code = 0; code <= 16; ++code) qm::Mathematics(f[0], f[1], std::to_string(code), generator);
  qm::Mathematics(f[0], f[1], f[2], generator);
  return 0;
}
