#include "ui/forms/form_tree.h"

#include <cmath>
#include <limits>

namespace qm::forms {

// Written out rather than defaulted: defaulted comparisons of these mutually
// recursive types crash one of the compilers we build the fuzz targets with.
bool CollectionItem::operator==(const CollectionItem& other) const {
  return order == other.order && properties == other.properties;
}

bool Value::operator==(const Value& other) const {
  return kind == other.kind && float_kind == other.float_kind && integer == other.integer &&
         number == other.number && boolean == other.boolean && text == other.text &&
         members == other.members && list == other.list && items == other.items &&
         bytes == other.bytes;
}

bool Property::operator==(const Property& other) const {
  return name == other.name && value == other.value;
}

bool Object::operator==(const Object& other) const {
  return name == other.name && class_name == other.class_name && inherited == other.inherited &&
         is_inline == other.is_inline && child_position == other.child_position &&
         properties == other.properties && children == other.children;
}

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void walk_from(const Object& object, int depth,
               const std::function<void(const Object&, int)>& visit) {
  visit(object, depth);
  for (const Object& child : object.children) walk_from(child, depth + 1, visit);
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

Value Value::null() { return Value{}; }

Value Value::nil() {
  Value v;
  v.kind = ValueKind::Nil;
  return v;
}

Value Value::of_int(std::int64_t i) {
  Value v;
  v.kind = ValueKind::Integer;
  v.integer = i;
  return v;
}

Value Value::of_float(double d, FloatKind kind) {
  if (kind == FloatKind::Currency) {
    const double units = std::nearbyint(d * 10000.0);
    constexpr double kLimit = 9223372036854775807.0;  // rounds to 2^63
    if (std::isnan(units)) return of_currency(0);
    if (units >= kLimit) return of_currency(std::numeric_limits<std::int64_t>::max());
    if (units <= -kLimit) return of_currency(std::numeric_limits<std::int64_t>::min());
    return of_currency(static_cast<std::int64_t>(units));
  }
  Value v;
  v.kind = ValueKind::Float;
  v.float_kind = kind;
  v.number = d;
  return v;
}

Value Value::of_currency(std::int64_t units) {
  Value v;
  v.kind = ValueKind::Float;
  v.float_kind = FloatKind::Currency;
  v.integer = units;
  v.number = static_cast<double>(units) / 10000.0;
  return v;
}

Value Value::of_string(std::string s) {
  Value v;
  v.kind = ValueKind::String;
  v.text = std::move(s);
  return v;
}

Value Value::of_ident(std::string s) {
  Value v;
  v.kind = ValueKind::Identifier;
  v.text = std::move(s);
  return v;
}

Value Value::of_bool(bool b) {
  Value v;
  v.kind = ValueKind::Boolean;
  v.boolean = b;
  return v;
}

Value Value::of_set(std::vector<std::string> members) {
  Value v;
  v.kind = ValueKind::Set;
  v.members = std::move(members);
  return v;
}

Value Value::of_list(std::vector<Value> list) {
  Value v;
  v.kind = ValueKind::List;
  v.list = std::move(list);
  return v;
}

Value Value::of_collection(std::vector<CollectionItem> items) {
  Value v;
  v.kind = ValueKind::Collection;
  v.items = std::move(items);
  return v;
}

Value Value::of_binary(std::vector<std::uint8_t> bytes) {
  Value v;
  v.kind = ValueKind::Binary;
  v.bytes = std::move(bytes);
  return v;
}

const Property* Object::find_property(std::string_view property_name) const {
  for (const Property& p : properties) {
    if (same_name(p.name, property_name)) return &p;
  }
  return nullptr;
}

const Value* Object::value_of(std::string_view property_name) const {
  const Property* p = find_property(property_name);
  return p ? &p->value : nullptr;
}

std::int64_t Object::get_int(std::string_view property_name, std::int64_t fallback) const {
  const Value* v = value_of(property_name);
  return (v && v->kind == ValueKind::Integer) ? v->integer : fallback;
}

std::string Object::get_string(std::string_view property_name, std::string_view fallback) const {
  const Value* v = value_of(property_name);
  return (v && v->kind == ValueKind::String) ? v->text : std::string(fallback);
}

std::string Object::get_ident(std::string_view property_name, std::string_view fallback) const {
  const Value* v = value_of(property_name);
  return (v && v->kind == ValueKind::Identifier) ? v->text : std::string(fallback);
}

bool Object::get_bool(std::string_view property_name, bool fallback) const {
  const Value* v = value_of(property_name);
  return (v && v->kind == ValueKind::Boolean) ? v->boolean : fallback;
}

std::vector<std::string> Object::get_strings(std::string_view property_name) const {
  std::vector<std::string> out;
  const Value* v = value_of(property_name);
  if (!v || v->kind != ValueKind::List) return out;
  for (const Value& item : v->list) {
    if (item.kind == ValueKind::String) out.push_back(item.text);
  }
  return out;
}

const Object* Object::find_object(std::string_view object_name) const {
  if (object_name.empty()) return nullptr;  // unnamed objects cannot be asked for
  if (same_name(name, object_name)) return this;
  for (const Object& child : children) {
    if (const Object* found = child.find_object(object_name)) return found;
  }
  return nullptr;
}

void Object::walk(const std::function<void(const Object&, int depth)>& visit) const {
  walk_from(*this, 0, visit);
}

}  // namespace qm::forms
