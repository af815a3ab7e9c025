/*
 * Generates the Markdown command reference from the engine's command tables.
 * CommandReferenceMarkdown writes a fixed introduction, a contents list grouped by family, and one
 * section per family in which WriteCommand renders each command, followed by a table of predefined
 * variables. CommandSpecs and CommandReferences are read in parallel, so entry i of each describes
 * the same command. The contents links depend on Anchor producing the same ids a renderer gives
 * the headings.
 */
#include "builder/command_reference_doc.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "script/command_parameters.h"
#include "script/command_reference.h"
#include "script/text.h"

namespace qm::builder {

namespace {

using K = ParameterKind;

// The anchor a Markdown renderer gives a heading: lower case, letters, digits,
// blanks (as "-"), "-" and "_" kept, everything else dropped.
std::string Anchor(std::string_view heading) {
  std::string out;
  for (char c : heading) {
    unsigned char u = static_cast<unsigned char>(c);
    // Example: "Run / wait" gives "run--wait": the "/" is dropped and both blanks become "-".
    // Letters and digits are lower-cased, and other punctuation vanishes.
    if (std::isalnum(u) || c == '-' || c == '_')
      out += static_cast<char>(std::tolower(u));
    else if (c == ' ')
      out += '-';
  }
  return out;
}

// A table cell: "|" would end it.
std::string Cell(std::string_view text) { return ReplaceAll(text, "|", "\\|"); }

// "enumeration (0-4)", "variable (set, as written)", "boolean (exactly TRUE)".
std::string KindText(K kind, std::string_view values, const ParameterSpec* p) {
  std::string text(KindName(kind));
  std::vector<std::string> notes;
  if (!values.empty()) notes.push_back(ValuesText(values, "-"));
  // For a variable parameter, the note says whether the command sets, changes or tests it; any use
  // other than Sets or Changes is shown as "tested".
  if (p && kind == K::Variable) {
    notes.push_back(p->use == VariableUse::Sets ? "set" : p->use == VariableUse::Changes ? "changed" : "tested");
    if (p->naming == VariableNaming::AsWritten) notes.push_back("as written");
  }
  // exactTrue and lenient come only from a full spec. The further parts of a parameter pass no
  // spec, so they show just their kind and values.
  if (p && p->exactTrue) notes.push_back("exactly TRUE");
  if (p && p->lenient) notes.push_back("others: the default");
  // Example: a variable parameter that is set and taken as written gives "variable (set, as
  // written)".
  if (!notes.empty()) {
    text += " (";
    for (size_t i = 0; i < notes.size(); ++i) text += (i ? ", " : "") + notes[i];
    text += ")";
  }
  return text;
}

std::string ParameterKindCell(const ParameterSpec& p) {
  std::string text = KindText(p.kind, p.values, &p);
  // Each further part is appended after an escaped "\|", so the separator stays inside the table
  // cell.
  for (const ParameterPart& part : p.parts) text += " \\| " + KindText(part.kind, part.values, nullptr);
  // An unused place is meant to stay empty, so "may be empty" is not added to it.
  if (p.optional && p.kind != K::Unused) text += ", may be empty";
  return text;
}

std::string SetsLine(const CommandSpec& spec) {
  std::vector<std::string> sets;
  // SetVariableParameters yields 1-based parameter numbers, hence k - 1 to reach the parameter's
  // name.
  for (size_t k : SetVariableParameters(spec))
    sets.push_back("the variable of parameter " + std::to_string(k) + " (" + std::string(spec.parameters[k - 1].name) +
                   ")");
  for (std::string_view name : spec.alsoSets) sets.push_back("`" + std::string(name) + "`");
  // With no set parameter and no alsoSets entry, the line reads "Sets: nothing."
  if (sets.empty()) return "nothing";
  std::string out;
  for (size_t i = 0; i < sets.size(); ++i) out += (i ? ", " : "") + sets[i];
  return out;
}

void WriteCommand(std::ostringstream& out, const CommandSpec& spec, const CommandReference& ref) {
  out << "### " << spec.name << "\n\n" << ref.summary << "\n\n";
  // anyParameters is checked before the empty list, so such a command is described that way even
  // when it declares no parameters.
  if (spec.anyParameters) {
    out << "Takes any parameters and does nothing with them.\n\n";
  } else if (spec.parameters.empty()) {
    out << "No parameters.\n\n";
  } else {
    out << "| # | Parameter | Kind | Meaning |\n|---|---|---|---|\n";
    for (size_t k = 1; k <= spec.parameters.size(); ++k) {
      const ParameterSpec& p = spec.parameters[k - 1];
      // ref.meanings is indexed with the same k - 1 as spec.parameters, so each reference needs
      // one meaning for every parameter.
      out << "| " << k << " | " << Cell(p.name) << " | " << ParameterKindCell(p) << " | " << Cell(ref.meanings[k - 1])
          << " |\n";
    }
    out << "\n";
  }
  out << "Sets: " << SetsLine(spec) << ".\n\n";
  out << "On failure: " << ref.failure << "\n\n";
  out << "```\n" << ref.example << "\n```\n\n";
}

}  // namespace

std::string CommandReferenceMarkdown() {
  std::ostringstream out;
  out << "# Command reference\n\n"
         "<!-- Written by the build from src/script/command_parameters.cpp and command_reference.cpp;\n"
         "     change those and run: cmake --build --preset host --target update_commands_md -->\n\n"
         "Every command a setup script can use, by family: its parameters in order, what it sets, what\n"
         "happens when it fails, and an example. A command is written `Name: first | second | ...`\n"
         "(see [the setup source format](source-format.md)); parameter k is the k-th value. The builder\n"
         "checks every command line against this description before it writes a setup.\n\n"
         "| Kind | Written as |\n|---|---|\n"
         "| text | any text; `$NAME$` is replaced by the variable's value |\n"
         "| path | a file or folder; expanded, doubled backslashes folded (`\\\\server` keeps its pair) |\n"
         "| number | a whole number (digits, an optional sign) |\n"
         "| boolean | `TRUE` or `FALSE` (`TRUE` in any case and `-1` are true; *exactly TRUE*: only `TRUE`) |\n"
         "| variable | a variable's name, or the name between two `$` (*as written*: the `$` are part of the "
         "name) |\n"
         "| comparison | `0` equal, `1` contains, `2` greater, `3` contains ignoring case, `4` equal ignoring case, "
         "`5` exists, `6` greater version |\n"
         "| enumeration | one of the codes or words listed |\n"
         "| comma list | items separated by commas; an item with a blank, comma or quote is written in double "
         "quotes, its quotes doubled |\n"
         "| password | a secret text: never written to the trace or shown |\n"
         "| unused | a place the engine does not read; leave it empty |\n\n"
         "`A | B` in the Kind column: the value may carry a second part after a `|` in the same parameter.\n"
         "Where a value holds a `$NAME$` reference or a `#NAME#` compiler variable, the builder leaves its\n"
         "check to the run. A parameter that may not be empty is one the command cannot do without.\n\n";
  const std::vector<CommandSpec>& specs = CommandSpecs();
  const std::vector<CommandReference>& refs = CommandReferences();
  // The families in the order they first appear in the table.
  std::vector<CommandFamily> families;
  // The linear search keeps each family once, in the order it first appears in the specs.
  for (const CommandSpec& spec : specs)
    if (std::find(families.begin(), families.end(), spec.family) == families.end()) families.push_back(spec.family);
  out << "## Contents\n\n";
  for (CommandFamily family : families) {
    out << "- [" << FamilyName(family) << "](#" << Anchor(FamilyName(family)) << "):";
    bool first = true;
    for (const CommandSpec& spec : specs) {
      if (spec.family != family) continue;
      // A comma goes before every command name except the first of its family.
      out << (first ? " " : ", ") << "[" << spec.name << "](#" << Anchor(spec.name) << ")";
      first = false;
    }
    out << "\n";
  }
  // Links to the heading "## Predefined variables" written at the end, whose anchor is
  // "predefined-variables".
  out << "- [Predefined variables](#predefined-variables)\n\n";
  for (CommandFamily family : families) {
    out << "## " << FamilyName(family) << "\n\n";
    // Loops by index so that refs[i] is taken together with specs[i].
    for (size_t i = 0; i < specs.size(); ++i)
      if (specs[i].family == family) WriteCommand(out, specs[i], refs[i]);
  }
  out << "## Predefined variables\n\n"
         "The engine sets these before the first command; a script reads them like its own and may\n"
         "set most of them (the engine settings take effect from the next command on).\n\n"
         "| Variable | Meaning |\n|---|---|\n";
  for (const PredefinedVariable& v : PredefinedVariables())
    out << "| `" << v.name << "` | " << Cell(v.meaning) << " |\n";
  return out.str();
}

}  // namespace qm::builder
