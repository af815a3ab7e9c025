// What the wizard pages need of the component store: the components to show in
// a component tree or list, their descriptions and sizes, the selection total,
// and a way to change a selection. The store itself belongs to the component
// commands; the engine plugs it in here. The default knows no components.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm::ui {

struct ComponentEntry {
  std::string name;       // backslash-separated levels ("Program\Help")
  bool selected = false;  // selected for installation
  bool hidden = false;    // hidden itself or by an ancestor
  bool locked = false;    // the user may not change it (itself or an ancestor)
  bool deleted = false;
};

class ComponentSource {
 public:
  virtual ~ComponentSource() = default;
  // Every component in definition order (the predefined one included).
  virtual std::vector<ComponentEntry> List() { return {}; }
  virtual std::string Description(const std::string& name) {
    (void)name;
    return {};
  }
  virtual std::int64_t Size(const std::string& name) {
    (void)name;
    return 0;
  }
  // The total size of the components selected for installation.
  virtual std::int64_t TotalSelected() { return 0; }
  virtual void SetSelected(const std::string& name, bool selected) { (void)name, (void)selected; }
};

// The component every store holds and no tree shows.
inline constexpr const char* kPredefinedComponent = "KUVO-PREDEF-COMPONENT";

}  // namespace qm::ui
