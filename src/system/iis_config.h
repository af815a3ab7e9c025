// The IIS 7 configuration system as the administration library sees it: sections
// at configuration paths, elements with text attributes, child elements and
// collections of items. The library's Windows build reaches it through the
// administration COM objects (iis_config_com_win32.cpp); tests use an in-memory tree.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm {

class IisConfigElement;
using IisElementPtr = std::unique_ptr<IisConfigElement>;
using IisAttributes = std::vector<std::pair<std::string, std::string>>;

class IisConfigElement {
 public:
  virtual ~IisConfigElement() = default;

  virtual std::string Name() = 0;
  // An attribute's value as text; nothing when the element has no such attribute.
  virtual std::optional<std::string> Attribute(const std::string& name) = 0;
  // Converts the text to the attribute's type; false when it has no such attribute
  // or the text does not convert.
  virtual bool SetAttribute(const std::string& name, const std::string& value) = 0;
  // Every attribute with its value, in the element's order.
  virtual IisAttributes Attributes() = 0;

  virtual IisElementPtr Child(const std::string& name) = 0;
  virtual std::vector<std::string> ChildNames() = 0;

  // The items of the element's collection; nothing when it has no collection.
  virtual std::optional<std::vector<IisElementPtr>> Items() = 0;
  // A new item of the collection, with its attributes set before it is added (the
  // collection checks its keys when it takes it). Null when that fails.
  virtual IisElementPtr AddItem(const std::string& elementName, const IisAttributes& attributes) = 0;
  virtual bool RemoveItem(size_t index) = 0;
  virtual bool ClearItems() = 0;
};

class IisConfigSystem {
 public:
  virtual ~IisConfigSystem() = default;
  // A section at a configuration path ("MACHINE/WEBROOT/APPHOST" or below); null
  // when the path or section does not exist.
  virtual IisElementPtr Section(const std::string& section, const std::string& path) = 0;
  // Writes the changes made so far.
  virtual bool Commit() = 0;
};

// Runs a command line and answers its exit code (-1 when it cannot start).
class IisCommandRunner {
 public:
  virtual ~IisCommandRunner() = default;
  virtual int Run(const std::string& program, const std::string& commandLine) = 0;
};

}  // namespace qm
