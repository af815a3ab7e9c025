#include "msi/command_properties.h"

#include <map>

#include "commands/command_context.h"
#include "msi/installer_state.h"
#include "native/operation_data.h"
#include "script/interpreter.h"
#include "script/secret_variables.h"

namespace qm::msi {

namespace {

using P = PassedParameter;

// The same parameters the native engine reads for the command, at most five,
// the ones a package most needs first.
const std::map<std::string, std::vector<P>, std::less<>>& Table() {
  static const std::map<std::string, std::vector<P>, std::less<>> table = {
      {"Install Files", {{3, true}}},
      {"Install Assembly", {{3, true}}},
      {"Install Service", {{2, true}, {4}, {5}, {13}, {14, false, false, true}}},
      {"Install ODBC Driver", {{1}, {4, true}, {6}}},
      {"Write Registry", {{3}, {4}, {5}}},
      {"Create Folder", {{1, true}}},
      {"Create Shortcut", {{2, true}, {4, true}, {3, true, true}, {1, true, true}, {5, true}}},
      {"Advertised Shortcut", {{2, true}, {4, true}, {3, true, true}, {1, true, true}, {5, true}}},
      {"Create File Type", {{1, true}, {2, true}, {3, true}, {4, true}}},
      {"Advertised File Type", {{1}, {2}, {3}}},
      {"Control Service", {{1}, {2, true}}},
      {"Delete Files", {{1, true}, {2}}},
      {"Set Environment", {{1}, {2}}},
      {"Edit INI File", {{1, true}, {2}, {4}, {5}, {6}}},
      {"Create ODBC DSN", {{1}, {2}, {4}}},
      {"Copy/Move Local Files", {{1, true}, {2}, {3, true}, {4, true}}},
  };
  return table;
}

}  // namespace

const std::vector<PassedParameter>& PassedParameters(std::string_view command) {
  static const std::vector<PassedParameter> none;
  auto it = Table().find(command);
  return it == Table().end() ? none : it->second;
}

std::string CommandHeaderOf(Interpreter& in) {
  std::string header = Installer().FeatureHeader(in.CurrentIndex());
  return header.empty() ? in.Script().CommandHeader(in.CurrentIndex(), false, false) : header;
}

std::string ShortcutDirectoryKey(std::string_view header) { return "D" + std::string(header); }
std::string ConditionProperty(std::string_view header) { return "A" + std::string(header); }
std::string ParameterProperty(std::string_view header, size_t k) {
  return "P" + std::string(header) + "_" + std::to_string(k);
}

void AddCommandProperties(Interpreter& in) {
  CommandContext ctx(in);
  TVariableManager& vars = in.Vars();
  InstallerState& state = Installer();
  std::string header = CommandHeaderOf(in);
  state.AddProperty(ConditionProperty(header), "TRUE");
  const std::vector<PassedParameter>& passed = PassedParameters(in.CurrentName());
  for (size_t k = 0; k < passed.size(); ++k) {
    const PassedParameter& p = passed[k];
    std::string raw = ctx.Raw(p.number);
    if (p.beforeBar) raw = native::BeforeBar(raw);
    if (raw.find('$') == std::string::npos) continue;
    std::string value = p.path ? NormalisePath(vars, raw) : vars.Expand(raw);
    bool secret = p.secret || Secrets().Reveals(vars, raw, value);
    state.AddProperty(ParameterProperty(header, k + 1), value, secret);
  }
}

}  // namespace qm::msi
