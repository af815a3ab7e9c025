#include "commands/component_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "commands/component_data.h"
#include "commands/component_file_io.h"
#include "commands/variable_commands.h"
#include "fake_variable_platform.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script_text.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TestCommand;
using testing::TestScript;

// The run services the component commands rely on: the store's initialisation, the
// data file load of the bootstrap, translations and the installed state.
struct ComponentServices : RunServices {
  TComponentStore* store = nullptr;
  Interpreter* run = nullptr;
  std::string cacheBase;
  bool installed = false;
  std::map<std::string, std::string> translations;  // "<text number>:<text>" -> translation

  std::string Translate(std::string_view, int n, const std::string& text) override {
    auto it = translations.find(std::to_string(n) + ":" + text);
    return it == translations.end() ? text : it->second;
  }
  std::string CacheBase(bool) override { return cacheBase; }
  bool NativelyInstalled() override { return installed; }
  void DefinePredefinedComponent() override { store->Define(std::string(TComponentStore::kPredefined), true, ""); }
  void LoadDataFile(const std::string& path) override {
    std::optional<std::string> text = ReadComponentFile(path, run->bitnessMode);
    if (!text) return;
    LoadComponentData(ParseComponentData(*text), *store, run->Vars(), {run->persistedVariables, run->bitnessMode},
                      IsTrue(run->Vars().Get("MAINTENANCE")));
  }
};

struct ErrorHost : EngineHost {
  std::vector<std::string> errors;
  void ShowError(const std::string&, const std::string& text) override { errors.push_back(text); }
};

TestCommand Cmd(std::string name, std::vector<std::string> params) { return {std::move(name), std::move(params)}; }
TestCommand Set(const std::string& name, const std::string& value) { return {"Set Variable", {name, value}}; }

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

class ComponentCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::path(::testing::TempDir()) /
             ("qm-components-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    session.silent = true;
    session.msiPath = (folder / "setup.msi").string();
    services.store = &store;
    services.cacheBase = (folder / "cache").string() + "/";
  }
  void TearDown() override { fs::remove_all(folder); }

  // The data file the bootstrap reads for this product.
  fs::path CacheDataFile() {
    fs::create_directories(folder / "cache" / TestScript().revisionCode);
    return services.cacheBase + TestScript().revisionCode + "\\setup.dat";
  }

  void Run(std::vector<TestCommand> commands, std::vector<std::string> builtSizes = {}) {
    TestScript source;
    source.commands = std::move(commands);
    source.components = std::move(builtSizes);
    script = ParseScript(source.Text());
    vars.Clear();
    host.errors.clear();
    CommandTable table = MakeBaseCommandTable();
    RegisterComponentCommands(table, store);
    RegisterVariableCommands(table, platform);
    Interpreter interpreter(script, vars, session, host, services, std::move(table));
    services.run = &interpreter;
    store.Initialise(script.componentSizes);  // as the engine does when a run starts
    interpreter.Run();
    persisted = interpreter.persistedVariables;
    bitness = interpreter.bitnessMode;
    services.run = nullptr;
  }

  fs::path folder;
  CompiledScript script;
  TVariableManager vars;
  Session session;
  ErrorHost host;
  ComponentServices services;
  testing::FakeVariablePlatform platform;
  TComponentStore store;
  std::vector<std::string> persisted;
  std::string bitness;
};

TEST_F(ComponentCommandsTest, DefineComponent) {
  Run({
      Set("DOC", "Manual"),
      Cmd("Define Component", {"Program", "TRUE", "First"}),
      Cmd("Define Component", {"program", "FALSE", "Second"}),  // state kept, description taken
      Cmd("Define Component", {"Tools", "-1", ""}),
      Cmd("Define Component", {"Extras", "yes", ""}),
      Cmd("Define Component", {"Program\\$DOC$", "$SELECTED$", "$DOC$ pages"}),  // flags are not expanded
  });
  EXPECT_EQ(store.Names(),
            (std::vector<std::string>{"KUVO-PREDEF-COMPONENT", "Program", "Tools", "Extras", "Program\\Manual"}));
  EXPECT_EQ(store.States(), (std::vector<std::string>{"TRUE", "TRUE", "TRUE", "FALSE", "FALSE"}));
  EXPECT_EQ(store.Description("Program"), "Second");
  EXPECT_EQ(store.Description("Program\\Manual"), "Manual pages");
  EXPECT_TRUE(host.errors.empty()) << host.errors[0];
}

TEST_F(ComponentCommandsTest, StateCommands) {
  struct Case {
    const char* what;
    std::vector<TestCommand> commands;
    const char* state;  // of Program, read by Get Component State into RESULT
  } cases[] = {
      {"selected", {Cmd("Define Component", {"Program", "TRUE", ""})}, "TRUE"},
      {"set off", {Cmd("Define Component", {"Program", "TRUE", ""}), Cmd("Set Component State", {"PROGRAM", "false"})},
       "FALSE"},
      {"set on", {Cmd("Define Component", {"Program", "FALSE", ""}), Cmd("Set Component State", {"Program", "-1"})},
       "TRUE"},
      {"missing component", {Cmd("Set Component State", {"Program", "TRUE"})}, "FALSE"},
      {"deleted", {Cmd("Define Component", {"Program", "TRUE", ""}), Cmd("Delete Component", {"Program"})}, "FALSE"},
      {"defined again after delete",
       {Cmd("Define Component", {"Program", "TRUE", ""}), Cmd("Delete Component", {"Program"}),
        Cmd("Define Component", {"Program", "FALSE", ""})},
       "TRUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TestCommand> commands = c.commands;
    commands.push_back(Cmd("Get Component State", {"Program", "result"}));
    Run(commands);
    EXPECT_EQ(vars.Get("RESULT"), c.state);
    EXPECT_TRUE(vars.Exists("RESULT"));
  }
  // An empty target stores nothing; the name is expanded.
  Run({Set("NAME", "Program"), Cmd("Define Component", {"Program", "TRUE", ""}),
       Cmd("Get Component State", {"$NAME$", ""}), Cmd("Get Component State", {"$NAME$", "$OUT$"})});
  EXPECT_EQ(vars.Get("$OUT$"), "TRUE");  // the target is taken as written
}

TEST_F(ComponentCommandsTest, SpaceCommands) {
  Run({
      Set("SIZE", "250"),
      Cmd("Define Component", {"A", "TRUE", ""}),
      Cmd("Define Component", {"B", "TRUE", ""}),
      Cmd("Define Component", {"C", "FALSE", ""}),
      Cmd("Set Component Space", {"A", "100"}),
      Cmd("Set Component Space", {"B", "$SIZE$"}),
      Cmd("Set Component Space", {"C", "1000"}),
      Cmd("Set Component Space", {"A", "lots"}),    // not a number: nothing changes
      Cmd("Set Component Space", {"Missing", "5"}),  // no such component
      Cmd("Get Component Space", {"", "TOTAL"}),
      Cmd("Get Component Space", {"b", "B_SIZE"}),
      Cmd("Get Component Space", {"Missing", "NONE"}),
      Cmd("Get Component Space", {"A", ""}),
      Cmd("Get Component Space", {"Built", "BUILT"}),
  }, {"Built", "4096"});
  EXPECT_EQ(vars.Get("TOTAL"), "350");
  EXPECT_EQ(vars.Get("B_SIZE"), "250");
  EXPECT_EQ(vars.Get("NONE"), "0");
  EXPECT_EQ(vars.Get("BUILT"), "4096");  // the size the setup was built with
  EXPECT_FALSE(store.HasSpaceEntry("Missing"));
}

TEST_F(ComponentCommandsTest, ChoiceAndVisibility) {
  Run({
      Cmd("Define Component", {"Program", "TRUE", ""}),
      Cmd("Define Component", {"Program\\Help", "TRUE", ""}),
      Cmd("Define Component", {"Tools", "TRUE", ""}),
      Cmd("Set Component Visibility", {"Program", "FALSE"}),
      Cmd("Set Component Choice", {"Tools", "FALSE"}),
      Cmd("Set Component Choice", {"Tools", "FALSE"}),
      Cmd("Set Component Choice", {"Program\\Help", "FALSE"}),
      Cmd("Set Component Choice", {"program\\help", "TRUE"}),
  });
  EXPECT_FALSE(store.IsShownInTree("Program\\Help"));
  EXPECT_TRUE(store.IsShownInTree("Tools"));
  EXPECT_EQ(store.Locked(), std::vector<std::string>{"Tools"});
  EXPECT_FALSE(store.IsLocked("Program\\Help"));
}

TEST_F(ComponentCommandsTest, TranslatedNamesAndDescriptions) {
  services.translations = {{"1:Program", "Programm"}, {"2:Main files", "Hauptdateien"}};
  Run({
      Cmd("Define Component", {"Program", "TRUE", "Main files"}),
      Cmd("Get Component Space", {"Program", "SIZE"}),  // translated too
      Cmd("Get Component State", {"Program", "STATE"}),
  }, {"Program", "2048"});
  EXPECT_TRUE(store.Exists("Programm"));
  EXPECT_FALSE(store.Exists("Program"));
  EXPECT_EQ(store.Description("Programm"), "Hauptdateien");
  EXPECT_EQ(vars.Get("SIZE"), "2048");
  EXPECT_EQ(vars.Get("STATE"), "TRUE");
}

TEST_F(ComponentCommandsTest, SaveAndLoadFeatureSelections) {
  fs::path saved = folder / "choice.sel";
  Run({
      Set("OUT", saved.string()),
      Set("COLOR$KUVO$KUVO$TRUE", "blue"),
      Cmd("Define Component", {"Program", "TRUE", ""}),
      Cmd("Define Component", {"Tools", "FALSE", ""}),
      Cmd("Define Component", {"Gone", "TRUE", ""}),
      Cmd("Set Component Space", {"Program", "100"}),
      Cmd("Set Component Visibility", {"Tools", "FALSE"}),
      Cmd("Save Feature Selections", {"$OUT$"}),
  });
  ASSERT_TRUE(host.errors.empty()) << host.errors[0];
  ComponentData file = ParseComponentData(ReadText(saved));
  EXPECT_EQ(file.sourceFolder, "");  // a saved selection names no source folder
  EXPECT_EQ(file.settings.front(), (std::pair<std::string, std::string>{"COLOR", "blue"}));
  EXPECT_FALSE(fs::exists(saved.string() + ".dat"));

  // A setup without "Gone", whose user had other selections, loads the file.
  Run({
      Set("IN", saved.string()),
      Set("COLOR", "red"),
      Cmd("Define Component", {"Program", "FALSE", ""}),
      Cmd("Define Component", {"Tools", "TRUE", ""}),
      Cmd("Set Component Space", {"Program", "7"}),
      Cmd("Set Component Choice", {"Program", "FALSE"}),
      Cmd("Load Feature Selections", {"$IN$"}),
      Cmd("Load Feature Selections", {"$IN$.missing"}),  // nothing happens
  });
  ASSERT_TRUE(host.errors.empty()) << host.errors[0];
  EXPECT_EQ(store.State("Program"), "TRUE");
  EXPECT_EQ(store.State("Tools"), "FALSE");
  EXPECT_FALSE(store.Exists("Gone"));
  EXPECT_EQ(store.Hidden(), std::vector<std::string>{"Tools"});
  EXPECT_TRUE(store.Locked().empty());   // replaced by the file's list
  EXPECT_EQ(store.Size("Program"), 7);   // the running setup's sizes stay
  EXPECT_EQ(vars.Get("COLOR"), "red");   // and so do its variables
}

TEST_F(ComponentCommandsTest, SaveThatFailsLeavesTheOldFile) {
  fs::path saved = folder / "choice.sel";
  WriteText(saved, "old");
  fs::create_directories(saved.string() + ".dat");  // the temporary name cannot be written
  Run({Set("OUT", saved.string()), Cmd("Save Feature Selections", {"$OUT$"}), Set("AFTER", "x")});
  EXPECT_EQ(ReadText(saved), "old");
  EXPECT_FALSE(vars.Exists("AFTER")) << "a failed save must end the run with a run-time error";
  EXPECT_EQ(session.exitCode, 11);
  session.exitCode = 0;
}

// The bootstrap finds the product installed and reads its data file back: the
// components, the folders, the persisted variables and the bitness mode.
TEST_F(ComponentCommandsTest, MaintenanceRunReadsTheDataFileBack) {
  ComponentData data;
  data.lists[ComponentData::kComponents] = {"KUVO-PREDEF-COMPONENT", "Program", "Tools"};
  data.lists[ComponentData::kStates] = {"TRUE", "TRUE", "FALSE"};
  data.lists[ComponentData::kLocked] = {"Program"};
  data.lists[ComponentData::kSpace] = {"KUVO-PREDEF-COMPONENT", "0", "Program", "100", "Tools", "40"};
  data.folders = {"D:\\Apps\\Demo\\", "FALSE", "Demo Menu"};
  data.sourceFolder = "D:\\MEDIA\\";
  data.settings = {{"NOTE", "one\r\ntwo"}, {"KUVO64WOW", "x64"}, {"OVERRIDECACHE", ""}, {"NATIVE_ENGINE", "TRUE"}};
  WriteText(CacheDataFile(), FormatComponentData(data));
  services.installed = true;

  Run({
      Cmd("Define Component", {"Program", "FALSE", "Main"}),  // keeps the installed state
      Cmd("Define Component", {"Tools", "TRUE", ""}),
      Cmd("Get Component Space", {"", "BEFORE"}),
      Cmd("Set Component State", {"Tools", "TRUE"}),
      Cmd("Get Component Space", {"", "MORE"}),
  });
  ASSERT_TRUE(host.errors.empty()) << host.errors[0];
  EXPECT_EQ(vars.Get("MAINTENANCE"), "TRUE");
  EXPECT_EQ(store.State("Program"), "TRUE");
  EXPECT_TRUE(store.IsLocked("Program"));
  EXPECT_EQ(store.Description("Program"), "Main");
  EXPECT_EQ(vars.Get("BEFORE"), "0");
  EXPECT_EQ(vars.Get("MORE"), "40");  // only what the change adds
  EXPECT_EQ(vars.Get("TARGETDIR"), "D:\\Apps\\Demo\\");
  EXPECT_EQ(vars.Get("ALLUSERS"), "FALSE");
  EXPECT_EQ(vars.Get("STARTMENU"), "Demo Menu");
  EXPECT_EQ(vars.Get("NOTE"), "one$NEWLINE$two");
  EXPECT_EQ(vars.Expand(vars.Get("NOTE")), "one\r\ntwo");
  EXPECT_EQ(vars.Get("NATIVE_ENGINE"), "TRUE");
  EXPECT_EQ(bitness, "x64");
  EXPECT_EQ(store.SourceFolder(), "D:\\MEDIA\\");
  EXPECT_EQ(persisted, (std::vector<std::string>{"NOTE", "OVERRIDECACHE", "NATIVE_ENGINE"}));
}

TEST_F(ComponentCommandsTest, DataFileOfAFreshInstallIsReadButNothingCountsAsInstalled) {
  ComponentData data;
  data.lists[ComponentData::kComponents] = {"Program"};
  data.lists[ComponentData::kStates] = {"TRUE"};
  data.lists[ComponentData::kSpace] = {"Program", "100"};
  data.folders = {"C:\\Demo\\", "TRUE", "Demo"};
  data.settings = {{"KUVO64WOW", "amd64"}};  // not a mode: ignored
  WriteText(CacheDataFile(), FormatComponentData(data));
  Run({Cmd("Get Component Space", {"", "TOTAL"})});
  EXPECT_EQ(vars.Get("MAINTENANCE"), "FALSE");
  EXPECT_EQ(vars.Get("TOTAL"), "100");
  EXPECT_EQ(bitness, "Win32");
  EXPECT_EQ(store.DiskSpaceTotal(), 0);  // the fake does not add built sizes
}

TEST_F(ComponentCommandsTest, TruncatedDataFileIsReadAsFarAsItIsValid) {
  ComponentData data;
  data.lists[ComponentData::kComponents] = {"Program", "Tools"};
  data.lists[ComponentData::kStates] = {"FALSE", "TRUE"};
  data.lists[ComponentData::kHidden] = {"Tools"};
  data.folders = {"X:\\Elsewhere\\", "FALSE", "Menu"};
  std::string text = FormatComponentData(data);
  // Cut inside the hidden list: components and states are read, the rest is not.
  WriteText(CacheDataFile(), text.substr(0, text.find("Tools\r\n$", text.find("$\r\n$\r\n"))));
  services.installed = true;
  Run({Cmd("Define Component", {"Program", "TRUE", ""}), Cmd("Define Component", {"Tools", "FALSE", ""})});
  ASSERT_TRUE(host.errors.empty()) << host.errors[0];
  EXPECT_EQ(store.State("Program"), "FALSE");
  EXPECT_EQ(store.State("Tools"), "TRUE");
  EXPECT_TRUE(store.Hidden().empty());
  EXPECT_NE(vars.Get("TARGETDIR"), "X:\\Elsewhere\\");  // the folders were never reached
}

}  // namespace
}  // namespace qm
