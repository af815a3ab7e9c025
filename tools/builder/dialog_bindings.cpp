#include "builder/dialog_bindings.h"

#include "ui/forms/form_reader.h"

namespace qm::builder {

std::vector<std::string> DialogBindings(const std::vector<std::filesystem::path>& designs) {
  std::vector<std::string> hints;
  for (const std::filesystem::path& design : designs) {
    try {
      qm::forms::load_form_file(design.string()).walk([&](const qm::forms::Object& object, int) {
        std::string hint = object.get_string("Hint");
        if (!hint.empty()) hints.push_back(std::move(hint));
      });
    } catch (const std::exception&) {
      // Not this check's concern: the setup stops with its own message.
    }
  }
  return hints;
}

}  // namespace qm::builder
