// Where the IIS 7 configuration system keeps what the metabase called a property:
// the fixed table of the extended administration library, and the notation its
// locations are written in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// One step from an element to the next.
struct IisLocationStep {
  enum class Kind {
    Child,       // "(name)": the child element of that name
    List,        // "()": the first child that holds a collection, read as a list
    Item,        // "[element:key=value]", "[element]": one item of the collection
    Collection,  // "[]": the whole collection
  };
  Kind kind = Kind::Child;
  std::string element;  // Child: its name; Item: the items' element name
  std::string key;      // Item: the attribute compared; empty takes the first item of the name
  std::string value;

  bool operator==(const IisLocationStep&) const = default;
};

struct IisPropertyLocation {
  std::string section;  // "system.webServer/asp"
  std::vector<IisLocationStep> steps;
  std::string attribute;  // "->name"; empty: the element reached is read as a collection

  bool operator==(const IisPropertyLocation&) const = default;
};

// The location text of a metabase property name (letter case ignored) for a site:
// the table's entry, with the site's filter in front of the site-level ones.
// Nothing when the table has no entry for the name.
std::optional<std::string> IisLocationOf(std::string_view propertyName, int32_t siteIndex);

// Reads a location text; nothing when it does not follow the notation.
std::optional<IisPropertyLocation> ParseIisLocation(std::string_view text);

// Every property name of the table (for tests and documentation).
std::vector<std::string> IisLocationNames();

}  // namespace qm
