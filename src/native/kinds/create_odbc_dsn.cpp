// "Create ODBC DSN": a user or system data source, through the ODBC installer.
// A failure is not reported.
#include "native/kinds/kinds.h"
#include "native/native_trace.h"
#include "script/comma_text.h"
#include "script/text.h"

namespace qm::native {

bool CreateOdbcDsn(NativeRun& run, const Items& items) {
  const std::string& name = items[0];
  const std::string& driver = items[1];
  if (!run.Step(name, 5120)) return false;
  const std::string nul(1, '\0');
  std::string attributes = "DSN=" + name + nul + ReplaceAll(items[3], "\r\n", nul) + nul + nul;
  RecordId record = run.Record("Create ODBC DSN", ToCommaText({name, driver, items[2]}));
  run.BeforeChange();
  if (!run.Machine().ConfigureDataSource(items.Flag(2) ? 4 : 1, driver, attributes)) {
    run.Drop(record);
    return true;
  }
  TraceItem(name);
  return true;
}

}  // namespace qm::native
