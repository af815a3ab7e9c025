// Feeds arbitrary bytes to the design readers (the encoding is chosen by the
// signature, so the seeds steer into both) and to the rules file splitter.
// Whatever reads must also survive the trip through the binary writer and
// read back to the same tree.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/forms/control_rules.h"
#include "ui/forms/form_reader.h"
#include "ui/forms/form_writer.h"
#include "ui/forms/tree_nodes.h"

namespace {

using namespace qm::forms;

bool has_nan(const Value& v);

bool has_nan(const std::vector<Property>& properties) {
  for (const Property& p : properties) {
    if (has_nan(p.value)) return true;
  }
  return false;
}

bool has_nan(const Value& v) {
  if (v.kind == ValueKind::Float && std::isnan(v.number)) return true;
  for (const Value& item : v.list) {
    if (has_nan(item)) return true;
  }
  for (const CollectionItem& item : v.items) {
    if (has_nan(item.properties)) return true;
  }
  return false;
}

bool has_nan(const Object& o) {
  if (has_nan(o.properties)) return true;
  for (const Object& child : o.children) {
    if (has_nan(child)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  (void)parse_control_rules(input);

  Object design;
  try {
    design = read_form(input);
  } catch (const FormError&) {
    return 0;
  }

  // The tree nodes a design streams are decoded from whatever bytes it holds.
  design.walk([](const Object& object, int) { (void)read_tree_nodes(object); });

  // Everything either reader accepts fits the binary form.
  const std::string binary = write_form_binary(design);
  const Object again = read_form_binary(binary);
  // NaN never equals itself; such trees are only checked for crashes.
  if (!has_nan(design) && !(again == design)) std::abort();

  try {
    (void)read_form_text(write_form_text(design));
  } catch (const FormError&) {
    // Identifiers from the binary form need not be valid text identifiers.
  } catch (const FormWriteError&) {
    // Numbers that are not finite have no text form.
  }
  return 0;
}
