// Late-bound automation as the metabase back end uses it: objects reached by
// ProgID, whose properties and methods are called by name. The Windows build goes
// through IDispatch (iis_automation_win32.cpp); tests use recording fakes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qm {

class AutomationObject;
using AutomationRef = std::shared_ptr<AutomationObject>;

// A value passed to or returned by an automation call.
struct AutomationValue {
  std::variant<std::monostate, std::string, int32_t, bool, AutomationRef, std::vector<AutomationValue>> value;

  AutomationValue() = default;
  AutomationValue(std::string text) : value(std::move(text)) {}
  AutomationValue(const char* text) : value(std::string(text)) {}
  AutomationValue(int32_t number) : value(number) {}
  AutomationValue(bool flag) : value(flag) {}
  AutomationValue(AutomationRef object) : value(std::move(object)) {}
  AutomationValue(std::vector<AutomationValue> array) : value(std::move(array)) {}

  const std::string* Text() const { return std::get_if<std::string>(&value); }
  const AutomationRef* Object() const { return std::get_if<AutomationRef>(&value); }
  const std::vector<AutomationValue>* Array() const { return std::get_if<std::vector<AutomationValue>>(&value); }
  // The value as the automation conversion to text gives it: numbers in decimal,
  // flags as "True"/"False"; nothing for objects and arrays.
  std::optional<std::string> AsText() const;
};

class AutomationObject {
 public:
  virtual ~AutomationObject() = default;
  // Property get and put by name; nothing or false when the call fails.
  virtual std::optional<AutomationValue> Property(const std::string& name) = 0;
  virtual bool SetProperty(const std::string& name, const AutomationValue& value) = 0;
  // A method call by name; nothing when it fails.
  virtual std::optional<AutomationValue> Call(const std::string& method, const std::vector<AutomationValue>& args) = 0;
  // The objects of the object's enumeration (a container's children).
  virtual std::optional<std::vector<AutomationRef>> Items() = 0;
};

class AutomationFactory {
 public:
  virtual ~AutomationFactory() = default;
  // A new object of a ProgID; null when there is none.
  virtual AutomationRef Create(const std::string& progId) = 0;
};

}  // namespace qm
