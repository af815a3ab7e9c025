// An in-memory IIS 7 configuration for tests: sections keyed by name and path, each
// a tree of nodes with ordered attributes, named children (made on first use, as the
// schema would offer them) and a collection of items. Every node keeps the
// attributes its schema knows; setting an unknown one fails, as it does on a server.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "system/iis_config.h"

namespace qm::testing {

struct ConfigNode {
  std::string name;
  IisAttributes attributes;
  std::map<std::string, std::shared_ptr<ConfigNode>> children;
  std::vector<std::shared_ptr<ConfigNode>> items;
  bool hasCollection = false;
  bool open = false;  // accepts attributes it does not have yet (collection items)

  std::string* Find(const std::string& attribute) {
    for (auto& [n, v] : attributes)
      if (n == attribute) return &v;
    return nullptr;
  }
  std::shared_ptr<ConfigNode> ChildNode(const std::string& child) {
    auto& slot = children[child];
    if (!slot) {
      slot = std::make_shared<ConfigNode>();
      slot->name = child;
    }
    return slot;
  }
};

class FakeElement : public IisConfigElement {
 public:
  explicit FakeElement(std::shared_ptr<ConfigNode> node) : node_(std::move(node)) {}
  std::string Name() override { return node_->name; }
  std::optional<std::string> Attribute(const std::string& name) override {
    std::string* value = node_->Find(name);
    return value ? std::optional<std::string>(*value) : std::nullopt;
  }
  bool SetAttribute(const std::string& name, const std::string& value) override {
    if (std::string* have = node_->Find(name)) {
      *have = value;
      return true;
    }
    if (!node_->open) return false;
    node_->attributes.emplace_back(name, value);
    return true;
  }
  IisAttributes Attributes() override { return node_->attributes; }
  // A child the test did not define is made on first use, open and with a
  // collection, as the schema of most children would offer them.
  IisElementPtr Child(const std::string& name) override {
    bool made = node_->children.count(name) == 0;
    std::shared_ptr<ConfigNode> child = node_->ChildNode(name);
    if (made) child->open = child->hasCollection = true;
    return std::make_unique<FakeElement>(child);
  }
  std::vector<std::string> ChildNames() override {
    std::vector<std::string> names;
    for (const auto& [name, child] : node_->children) names.push_back(name);
    return names;
  }
  std::optional<std::vector<IisElementPtr>> Items() override {
    if (!node_->hasCollection) return std::nullopt;
    std::vector<IisElementPtr> items;
    for (const auto& item : node_->items) items.push_back(std::make_unique<FakeElement>(item));
    return items;
  }
  IisElementPtr AddItem(const std::string& elementName, const IisAttributes& attributes) override {
    if (!node_->hasCollection) return nullptr;
    auto item = std::make_shared<ConfigNode>();
    item->name = elementName;
    item->attributes = attributes;
    item->open = true;
    item->hasCollection = true;
    node_->items.push_back(item);
    return std::make_unique<FakeElement>(item);
  }
  bool RemoveItem(size_t index) override {
    if (index >= node_->items.size()) return false;
    node_->items.erase(node_->items.begin() + static_cast<long>(index));
    return true;
  }
  bool ClearItems() override {
    if (!node_->hasCollection) return false;
    node_->items.clear();
    return true;
  }

 private:
  std::shared_ptr<ConfigNode> node_;
};

class FakeIisConfig : public IisConfigSystem {
 public:
  // A section at a path, made on first use with the given attributes.
  std::shared_ptr<ConfigNode> Define(const std::string& section, const std::string& path,
                                     IisAttributes attributes = {}, bool collection = false) {
    auto node = std::make_shared<ConfigNode>();
    node->name = section.substr(section.rfind('/') + 1);
    node->attributes = std::move(attributes);
    node->hasCollection = collection;
    sections[section + "@" + path] = node;
    return node;
  }
  std::shared_ptr<ConfigNode> At(const std::string& section, const std::string& path) {
    auto it = sections.find(section + "@" + path);
    return it == sections.end() ? nullptr : it->second;
  }
  IisElementPtr Section(const std::string& section, const std::string& path) override {
    auto node = At(section, path);
    if (!node && open) node = Define(section, path, {}, true), node->open = true;
    return node ? std::make_unique<FakeElement>(node) : nullptr;
  }
  bool Commit() override {
    ++commits;
    return commitWorks;
  }

  std::map<std::string, std::shared_ptr<ConfigNode>> sections;
  bool open = false;  // sections not defined are made on first use, accepting any attribute
  bool commitWorks = true;
  int commits = 0;
};

}  // namespace qm::testing
