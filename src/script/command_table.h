// The dispatch table: built-in command names, compared case-sensitively, each with
// its handler. Every name the engine knows is registered; a family that is not part
// of this build registers a handler that ends the run with a clear message instead
// of silently doing nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm {

class Interpreter;
using CommandHandler = std::function<void(Interpreter&)>;

// What a command can change besides variables. The loop head computes some values
// from the machine (the installer cache folders): after a command that may have
// changed the machine they are computed again, after one that only works on
// variables they are not. A family that is not sure says System.
enum class CommandEffect { System, VariablesOnly };

class CommandTable {
 public:
  // Adds or replaces the handler of a built-in name.
  void Add(std::string name, CommandHandler handler, CommandEffect effect = CommandEffect::System);
  const CommandHandler* Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  // System for a name the table does not hold.
  CommandEffect EffectOf(std::string_view name) const;
  // Every name the table holds, in no particular order.
  std::vector<std::string> Names() const;

 private:
  struct Entry {
    CommandHandler handler;
    CommandEffect effect;
  };
  std::unordered_map<std::string, Entry> handlers_;
};

// Every built-in command name, in the order of the dispatch table.
const std::vector<std::string_view>& BuiltinCommandNames();

// A table holding every built-in name: the control-flow commands and the names that
// have no run-time action with their handlers, all others with the "not available"
// handler. Command families replace their entries afterwards.
CommandTable MakeBaseCommandTable();

// The handler of a command whose family this build does not contain.
void CommandNotAvailable(Interpreter& interpreter);

}  // namespace qm
