/*
 * Builds the configuration text written beside the removal tool and reads the required runtime
 * back out of such text, so RequiredRuntime returns the version RemovalToolConfig wrote.
 */
#include "system/removal_tool_config.h"

namespace qm {

std::string RemovalToolConfig(std::string_view runtime) {
  std::string v(runtime);
  // Only versions starting "v4." get the legacy activation attribute; "v2.0.50727" gets none.
  std::string legacy = runtime.substr(0, 3) == "v4." ? " useLegacyV2RuntimeActivationPolicy=\"true\"" : "";
  return "<?xml version=\"1.0\"?>\r\n"
         "<configuration>\r\n"
         "  <startup" + legacy + ">\r\n"
         "    <requiredRuntime safemode=\"true\" imageVersion=\"" + v + "\" version=\"" + v + "\"/>\r\n"
         "  </startup>\r\n"
         "</configuration>\r\n";
}

std::string RequiredRuntime(std::string_view config) {
  size_t element = config.find("<requiredRuntime");
  if (element == std::string_view::npos) return {};
  std::string_view rest = config.substr(element);
  // The search stays inside the requiredRuntime tag, so a version attribute in a later element is
  // never picked up.
  rest = rest.substr(0, rest.find('>'));
  // " version=" and not the "imageVersion=" before it.
  size_t at = rest.find(" version=\"");
  if (at == std::string_view::npos) return {};
  // 10 is the length of ` version="`, so rest now starts at the value itself.
  rest.remove_prefix(at + 10);
  size_t end = rest.find('"');
  return end == std::string_view::npos ? std::string() : std::string(rest.substr(0, end));
}

}  // namespace qm
