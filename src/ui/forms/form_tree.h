// The tree a dialog design is read into: objects (the form and its controls)
// with typed property values. Both encodings of a design give the same tree, so
// the dialog host and the builder never need to know which one a file used.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::forms {

enum class ValueKind {
  Null,  // an explicit null (a variant property left empty)
  Integer,
  Float,
  String,      // 8-bit ANSI text, whatever the encoding in the file was
  Identifier,  // enumeration values, colours, event handler and component names
  Boolean,
  Set,
  List,
  Collection,
  Binary,
  Nil,  // an object reference that points nowhere
};

// The floating-point flavours a design can store. A currency keeps four
// decimal places; a date is a day count with the time as fraction.
enum class FloatKind { Extended, Single, Double, Currency, Date };

struct Property;

// One item of a collection property (for example a list view column). The
// order index is present when the design recorded one.
struct CollectionItem {
  std::optional<std::int64_t> order;
  std::vector<Property> properties;

  bool operator==(const CollectionItem&) const;
};

// Only the members that belong to the kind are meaningful; the rest stay
// empty, so that two equal values compare equal member by member.
struct Value {
  ValueKind kind = ValueKind::Null;
  FloatKind float_kind = FloatKind::Extended;  // Float only
  std::int64_t integer = 0;                    // Integer; a currency's exact count of 1/10000
  double number = 0.0;                         // Float (a currency: that count / 10000)
  bool boolean = false;                        // Boolean
  std::string text;                            // String, Identifier
  std::vector<std::string> members;            // Set: the identifiers in it
  std::vector<Value> list;                     // List
  std::vector<CollectionItem> items;           // Collection
  std::vector<std::uint8_t> bytes;             // Binary

  static Value null();
  static Value nil();
  static Value of_int(std::int64_t v);
  // A currency is kept exactly, as a count of 1/10000: of_float rounds to it
  // (saturating at the ends of the 64-bit range), of_currency takes it as is.
  static Value of_float(double v, FloatKind kind = FloatKind::Extended);
  static Value of_currency(std::int64_t units);
  static Value of_string(std::string v);
  static Value of_ident(std::string v);
  static Value of_bool(bool v);
  static Value of_set(std::vector<std::string> members);
  static Value of_list(std::vector<Value> list);
  static Value of_collection(std::vector<CollectionItem> items);
  static Value of_binary(std::vector<std::uint8_t> bytes);

  bool operator==(const Value&) const;
};

// A property as the design names it: dotted paths such as "Font.Name" stay
// one name, exactly as written.
struct Property {
  std::string name;
  Value value;

  bool operator==(const Property&) const;
};

// An object of the design: the form at the root, its controls below it.
struct Object {
  std::string name;  // may be empty
  std::string class_name;
  bool inherited = false;  // declared with "inherited": properties override an ancestor
  bool is_inline = false;  // declared with "inline": an embedded frame
  std::optional<std::int64_t> child_position;  // creation order, when recorded
  std::vector<Property> properties;
  std::vector<Object> children;

  bool operator==(const Object&) const;

  // Property lookups compare names without regard to case, as the form
  // library does.
  const Property* find_property(std::string_view property_name) const;
  const Value* value_of(std::string_view property_name) const;

  // Typed reads: the default comes back when the property is missing or of
  // another kind.
  std::int64_t get_int(std::string_view property_name, std::int64_t fallback = 0) const;
  std::string get_string(std::string_view property_name, std::string_view fallback = {}) const;
  std::string get_ident(std::string_view property_name, std::string_view fallback = {}) const;
  bool get_bool(std::string_view property_name, bool fallback = false) const;
  // A list of strings (a memo's "Lines.Strings", a list box's "Items.Strings").
  std::vector<std::string> get_strings(std::string_view property_name) const;

  // This object or the first descendant (depth first, in design order) with
  // the name, compared without regard to case.
  const Object* find_object(std::string_view object_name) const;

  // Calls visit for this object and every descendant, parents before their
  // children, with the depth below this object (0 for this object).
  void walk(const std::function<void(const Object&, int depth)>& visit) const;
};

// Case-insensitive comparison of ASCII names (component, property and class
// names are ASCII identifiers).
bool same_name(std::string_view a, std::string_view b);

}  // namespace qm::forms
