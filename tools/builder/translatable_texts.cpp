#include "builder/translatable_texts.h"

#include <algorithm>
#include <cctype>

#include "bootstrap/translations.h"
#include "script/text.h"
#include "script/variables.h"
#include "ui/forms/form_reader.h"

namespace qm::builder {

namespace {

using Use = TranslatableText::Use;

// The texts a command hands to its translation hook: text number n is parameter
// `param`, taking part as `use`. Numbers a command skips get the parameter of that
// number, never translated, so that text n stays on the n-th line of the key.
struct TranslatedText {
  int number;
  size_t param;
  Use use;
};
struct TranslatedParameters {
  std::string_view command;
  std::vector<TranslatedText> texts;
};

const std::vector<TranslatedParameters>& Table() {
  static const std::vector<TranslatedParameters> table = {
      // A condition's variable name is text 1 of its command, but a name is no text
      // to translate: only the value it is compared with is.
      {"If", {{1, 1, Use::Kept}, {2, 3, Use::OnRequest}}},
      {"Else If", {{1, 1, Use::Kept}, {2, 3, Use::OnRequest}}},
      {"While", {{1, 1, Use::Kept}, {2, 3, Use::OnRequest}}},
      {"Until", {{1, 1, Use::Kept}, {2, 3, Use::OnRequest}}},
      {"Set Variable", {{1, 2, Use::OnRequest}}},
      {"Localization Variable", {{1, 2, Use::Shown}}},
      {"MessageBox", {{1, 1, Use::Shown}, {2, 2, Use::Shown}}},
      {"MessageBalloon", {{1, 1, Use::Shown}, {2, 2, Use::Shown}}},
      {"Define Component", {{1, 1, Use::Shown}, {2, 3, Use::Shown}}},
      {"Delete Component", {{1, 1, Use::LikeShown}}},
      {"Set Component State", {{1, 1, Use::LikeShown}}},
      {"Get Component State", {{1, 1, Use::LikeShown}}},
      {"Set Component Choice", {{1, 1, Use::LikeShown}}},
      {"Set Component Space", {{1, 1, Use::LikeShown}}},
      {"Get Component Space", {{1, 1, Use::LikeShown}}},
      {"Set Component Visibility", {{1, 1, Use::LikeShown}}},
      {"Schedule Task", {{1, 1, Use::OnRequest}}},
      {"Delete Scheduled Task", {{1, 1, Use::OnRequest}}},
      // The native engine's operations number their texts by parameter.
      {"Install Service",
       {{4, 4, Use::OnRequest}, {5, 5, Use::OnRequest}, {6, 6, Use::OnRequest}, {9, 9, Use::OnRequest},
        {10, 10, Use::OnRequest}}},
      {"Create Shortcut", {{2, 2, Use::OnRequest}, {4, 4, Use::OnRequest}}},
      {"Create File Type", {{1, 1, Use::OnRequest}, {3, 3, Use::OnRequest}}},
      {"Control Service", {{1, 1, Use::OnRequest}}},
      {"Create User", {{1, 2, Use::OnRequest}, {2, 3, Use::OnRequest}, {3, 9, Use::OnRequest}}},
      {"Create Group", {{1, 2, Use::OnRequest}}},
      {"Create Share", {{1, 2, Use::OnRequest}, {2, 3, Use::OnRequest}}},
      {"Delete Share", {{1, 1, Use::OnRequest}}},
      {"Set Access Control", {{1, 1, Use::OnRequest}, {2, 6, Use::OnRequest}}},
      {"Get IIS Site Index", {{1, 1, Use::OnRequest}}},
      {"Create IIS Site", {{1, 1, Use::OnRequest}}},
      {"Create Virtual Folder", {{1, 1, Use::OnRequest}, {2, 12, Use::OnRequest}, {3, 13, Use::OnRequest}}},
      {"Create Media Center", {{1, 5, Use::OnRequest}}},
      {"System Restore", {{1, 4, Use::OnRequest}}},
  };
  return table;
}

const TranslatedParameters* RowOf(std::string_view command) {
  for (const TranslatedParameters& row : Table())
    if (row.command == command) return &row;
  return nullptr;
}

// Line breaks of a design text as the setup writes them in one line.
std::string OneLine(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "$NEWLINE$";
    } else {
      out += text[i];
    }
  }
  return out;
}

// The text a control's design gives it, in the order the binding looks for one.
std::string DesignText(const forms::Object& object) {
  std::string text = object.get_string("Caption");
  if (!text.empty()) return text;
  text = object.get_string("Text");
  if (!text.empty()) return text;
  for (const char* list : {"Items.Strings", "Lines.Strings"}) {
    std::vector<std::string> lines = object.get_strings(list);
    if (lines.empty()) continue;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
  }
  return {};
}

}  // namespace

bool HoldsWords(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '$' || c == '#') {
      // A reference runs to the next sign of its kind on the same line.
      size_t close = text.find(c, i + 1);
      if (close != std::string_view::npos && close > i + 1) {
        i = close;
        continue;
      }
    }
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u) || u >= 0x80) return true;
  }
  return false;
}

std::vector<TranslatableText> CommandTexts(const SetupSource& source, const ScriptSections& sections) {
  std::vector<TranslatableText> texts;
  size_t block = 0;  // where command i's GUID line stands in the parameter section
  for (size_t i = 0; i < source.commands.size(); ++i) {
    const Command& command = source.commands[i];
    size_t count = command.parameters.size();
    auto parameter = [&](size_t k) {
      if (k == 0 || k > count) return std::string();
      const std::string& line = sections.parameterLines[block + k];
      return line == "$DOLLAR$" ? std::string("$") : line;
    };
    if (const TranslatedParameters* row = RowOf(command.name)) {
      bool variable = command.name == "Localization Variable";
      std::string key = variable ? LocalizationVariableKey(ToUpper(NameOrAsWritten(parameter(1)))) : sections.commandGuids[i];
      int last = 0;
      for (const TranslatedText& text : row->texts) last = std::max(last, text.number);
      for (int number = 1; number <= last; ++number) {
        TranslatedText text{number, static_cast<size_t>(number), Use::Kept};
        for (const TranslatedText& listed : row->texts)
          if (listed.number == number) text = listed;
        size_t k = text.param;
        TranslatableText t;
        t.key = key;
        t.text = parameter(k);
        t.written = k <= count ? command.parameters[k - 1] : std::string();
        t.use = text.use;
        t.group = i;
        t.disabled = command.disabled;
        t.pos = command.pos;
        t.place = "\"" + command.name + "\"";
        texts.push_back(std::move(t));
      }
    }
    block += 1 + count;
  }
  return texts;
}

std::vector<TranslatableText> DialogTexts(const std::vector<ShownDesign>& designs, size_t firstGroup) {
  std::vector<TranslatableText> texts;
  size_t group = firstGroup;
  for (const ShownDesign& design : designs) {
    forms::Object form;
    try {
      form = forms::load_form_file(design.path.string());
    } catch (const std::exception&) {
      continue;
    }
    form.walk([&](const forms::Object& object, int depth) {
      if (EqualsNoCase(object.name, "cmpFormDesigner")) return;
      std::string text = OneLine(DesignText(object));
      if (!HoldsWords(text)) return;
      TranslatableText t;
      t.key = depth == 0 ? design.identifier : object.name;
      t.dialog = design.identifier;
      t.text = std::move(text);
      t.written = t.text;
      t.origin = design.origin;
      t.group = group++;
      t.pos = design.pos;
      t.place = "page " + design.name + (depth == 0 ? std::string(", its caption") : ", control " + object.name);
      texts.push_back(std::move(t));
    });
  }
  return texts;
}

}  // namespace qm::builder
