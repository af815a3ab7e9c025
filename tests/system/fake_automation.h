// A metabase of plain objects behind the automation interface, for tests: objects
// with a class, a name, properties and children, the container methods
// (GetObject, Create, Delete), Get/Put, and every other method call recorded in a
// log ("object.Method(args)") that tests read in order.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/text.h"
#include "system/iis_automation.h"

namespace qm::testing {

// Declared ahead because each FakeObject keeps a reference back to its metabase, through which
// Call reaches the shared log, the host, the namespace and the web service.
class FakeMetabase;

// One node of the fake metabase: Class and Name always answer from cls and name, other properties
// come from the map, and children are what GetObject, Create and Delete search.
class FakeObject : public AutomationObject {
 public:
  FakeObject(FakeMetabase& world, std::string cls, std::string name)
      : world_(world), cls(std::move(cls)), name(std::move(name)) {}

  std::optional<AutomationValue> Property(const std::string& property) override;
  bool SetProperty(const std::string& property, const AutomationValue& value) override;
  std::optional<AutomationValue> Call(const std::string& method, const std::vector<AutomationValue>& args) override;
  // Children come back in the order they were added, as references to the same objects, so changes
  // made through an item show in the tree.
  std::optional<std::vector<AutomationRef>> Items() override {
    return std::vector<AutomationRef>(children.begin(), children.end());
  }

  // Duplicates are allowed: a second child with the same class and name is appended, and Find then
  // returns the first one.
  std::shared_ptr<FakeObject> Add(const std::string& childClass, const std::string& childName) {
    children.push_back(std::make_shared<FakeObject>(world_, childClass, childName));
    return children.back();
  }
  // The class is compared without case and the name exactly, so a lookup for "iiswebserver" "1"
  // finds a child made as "IIsWebServer" "1"; null when none matches.
  std::shared_ptr<FakeObject> Find(const std::string& childClass, const std::string& childName) {
    for (auto& child : children)
      if (EqualsNoCase(child->cls, childClass) && child->name == childName) return child;
    return nullptr;
  }
  // Gives "(unset)" for a property never set and "(object)" for a value with no text form, so
  // tests can compare plain strings.
  std::string Text(const std::string& property) {
    auto it = properties.find(property);
    return it == properties.end() ? "(unset)" : it->second.AsText().value_or("(object)");
  }

  FakeMetabase& world_;
  std::string cls;
  std::string name;
  std::map<std::string, AutomationValue> properties;
  std::vector<std::shared_ptr<FakeObject>> children;
  // Matched exactly against the property name in Property and SetProperty and against the method
  // name in Call; a listed method fails before it is logged.
  std::vector<std::string> failing;  // methods and properties that fail on this object
};

// Holds the web service root and the namespace object; Create hands out the same namespace each
// time, or a new MimeMap that belongs to no tree.
class FakeMetabase : public AutomationFactory {
 public:
  FakeMetabase() {
    service = std::make_shared<FakeObject>(*this, "IIsWebService", "w3svc");
    space = std::make_shared<FakeObject>(*this, "Namespace", "IIS:");
  }
  AutomationRef Create(const std::string& progId) override {
    // With installed false every progId gives null, as though the automation library could not be
    // created.
    if (!installed) return nullptr;
    if (progId == "IISNamespace") return space;
    if (progId == "MimeMap") return std::make_shared<FakeObject>(*this, "MimeMap", "");
    return nullptr;
  }
  // Puts a server named by its index under the web service, with a comment, the anonymous user and
  // a Root virtual directory, the shape site code expects to find.
  std::shared_ptr<FakeObject> AddSite(const std::string& index, const std::string& comment) {
    auto site = service->Add("IIsWebServer", index);
    site->properties["ServerComment"] = comment;
    site->properties["AnonymousUserName"] = std::string("IUSR_BOX");
    site->Add("IIsWebVirtualDir", "Root");
    return site;
  }
  // GetObject on the namespace accepts only "<host>/w3svc"; changing host makes the old path miss.
  std::string host = "localhost";
  bool installed = true;
  std::shared_ptr<FakeObject> service;
  std::shared_ptr<FakeObject> space;
  // One entry per Call except GetObject, written before the method runs, so a Delete that finds
  // nothing is still logged.
  std::vector<std::string> log;
};

// Arrays are shown by their length, for example "[3 items]", objects as "(object)", and any other
// value as its text, or "?" when it has none.
inline std::string Describe(const AutomationValue& value) {
  if (const auto* array = value.Array()) return "[" + std::to_string(array->size()) + " items]";
  if (value.Object()) return "(object)";
  return value.AsText().value_or("?");
}

// The failing list is checked first, so even Class and Name can be made to fail.
inline std::optional<AutomationValue> FakeObject::Property(const std::string& property) {
  for (const std::string& f : failing)
    if (f == property) return std::nullopt;
  if (property == "Class") return AutomationValue(cls);
  if (property == "Name") return AutomationValue(name);
  auto it = properties.find(property);
  if (it == properties.end()) return std::nullopt;
  return it->second;
}

// A value stored under "Class" or "Name" lands in the map, but Property still answers those two
// from cls and name.
inline bool FakeObject::SetProperty(const std::string& property, const AutomationValue& value) {
  for (const std::string& f : failing)
    if (f == property) return false;
  properties[property] = value;
  return true;
}

inline std::optional<AutomationValue> FakeObject::Call(const std::string& method,
                                                      const std::vector<AutomationValue>& args) {
  for (const std::string& f : failing)
    if (f == method) return std::nullopt;
  // Gives "" for an argument past the end or one without a text form, so short calls look up empty
  // names instead of failing.
  auto text = [&](size_t i) { return i < args.size() ? args[i].AsText().value_or("") : std::string(); };
  // GetObject is never logged; on the namespace it resolves only the web service, elsewhere it
  // looks among this object's children.
  if (method == "GetObject") {
    if (this == world_.space.get())
      return text(0) == "IIsWebService" && text(1) == world_.host + "/w3svc" ? std::optional(AutomationValue(AutomationRef(world_.service)))
                                                                            : std::nullopt;
    auto child = Find(text(0), text(1));
    return child ? std::optional(AutomationValue(AutomationRef(child))) : std::nullopt;
  }
  // For example Create("IIsWebVirtualDir", "shop") called on site "1" is logged as
  // "1.Create(IIsWebVirtualDir, shop)".
  std::string entry = name + "." + method + "(";
  for (size_t i = 0; i < args.size(); ++i) entry += (i ? ", " : "") + Describe(args[i]);
  world_.log.push_back(entry + ")");
  if (method == "Create") {
    // A child is added even when one with the same class and name already exists.
    auto made = Add(text(0), text(1));
    // A new web server inherits the server's anonymous user.
    if (EqualsNoCase(text(0), "IIsWebServer")) made->properties["AnonymousUserName"] = std::string("IUSR_BOX");
    return AutomationValue(AutomationRef(made));
  }
  // Only the first match is removed; with no match the call fails after it has been logged.
  if (method == "Delete") {
    for (size_t i = 0; i < children.size(); ++i) {
      if (EqualsNoCase(children[i]->cls, text(0)) && children[i]->name == text(1)) {
        children.erase(children.begin() + static_cast<long>(i));
        return AutomationValue();
      }
    }
    return std::nullopt;
  }
  if (method == "Get") {
    auto it = properties.find(text(0));
    return it == properties.end() ? std::nullopt : std::optional(it->second);
  }
  if (method == "Put") {
    // args.at throws std::out_of_range when Put gets fewer than two arguments.
    properties[text(0)] = args.at(1);
    return AutomationValue();
  }
  // Any other method succeeds with an empty value; only the log shows it was called.
  return AutomationValue();
}

}  // namespace qm::testing
