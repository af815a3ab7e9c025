// The properties file the package's custom action reads: its triples in order,
// the Windows Installer names that script variables never take, a removal's
// vanished paths, and values that never span lines.
#include "msi/properties_file.h"

#include <gtest/gtest.h>

#include "script/text.h"

namespace qm::msi {
namespace {

// Splits on line ends so whole files compare as vectors of lines.
std::vector<std::string> Lines(const std::string& text) { return SplitLines(text); }

TEST(PropertiesFile, TriplesOfTheSourcesThePropertiesAndTheVariables) {
  PropertiesFileInput in;
  in.dataFolder = "C:\\Setup\\data\\";
  in.mediaPath = "\\Setup\\";
  in.properties = {{"AH0000001", "TRUE"}, {"PH0000001_1", "C:\\App\\"}};
  in.variables = {{"TARGETDIR", "C:\\App\\"}, {"ALLUSERS", "TRUE"}, {"MyVar", "x"}};
  std::string text = PropertiesFileText(in);
  // Each entry is a triple of name, value and a $ex line. The two source triples come first, then
  // the properties, then the variables in their order without installer names.
  EXPECT_EQ(Lines(text), (std::vector<std::string>{
                             "SourceDir", "C:\\Setup\\data\\", "$ex", "MEDIAPACKAGEPATH", "\\Setup\\", "$ex",
                             "AH0000001", "TRUE", "$ex", "PH0000001_1", "C:\\App\\", "$ex", "TARGETDIR", "C:\\App\\",
                             "$ex", "MyVar", "x", "$ex"}))
      << "ALLUSERS is Windows Installer's own and is not copied";
  // Nine letters plus CR LF make the first eleven characters, which shows lines end in CR LF
  // rather than LF alone.
  EXPECT_EQ(text.substr(0, 11), "SourceDir\r\n") << "CR LF lines";
}

TEST(PropertiesFile, APatchNamesItsSetupFolder) {
  PropertiesFileInput in;
  in.patch = true;
  in.setupFolder = "C:\\Cache\\{R}\\";
  in.dataFolder = "C:\\unused\\";
  // For a patch both SourceDir and SRCDIREX take the setup folder, and the data folder is not
  // written.
  EXPECT_EQ(Lines(PropertiesFileText(in)),
            (std::vector<std::string>{"SourceDir", "C:\\Cache\\{R}\\", "$ex", "SRCDIREX", "C:\\Cache\\{R}\\", "$ex"}));
}

TEST(PropertiesFile, TheInstallerNamesAreNeverCopiedFromVariablesWhateverTheirCase) {
  // The count pins the list, so adding or removing a name means changing this number.
  EXPECT_EQ(InstallerPropertyNames().size(), 207u);
  for (const char* name : {"ALLUSERS", "allusers", "SourceDir", "SOURCEDIR", "MsiHiddenProperties", "PRODUCTCODE",
                           "ProductLanguage", "REDIRECTEDDLLSUPORT", "VersionNT64", "TempFolder"})
    EXPECT_TRUE(IsInstallerPropertyName(name)) << name;
  // Near misses such as ALLUSER and SourceDir2 show the match is on the whole name, and an empty
  // name matches nothing.
  for (const char* name : {"TARGETDIR", "MSINTEMP", "REBOOTCOMPUTER", "ALLUSER", "", "SourceDir2"})
    EXPECT_FALSE(IsInstallerPropertyName(name)) << name;
  PropertiesFileInput in;
  for (std::string_view name : InstallerPropertyNames()) in.variables.emplace_back(ToLower(name), "v");
  // Six lines are the two source triples; every lower-cased installer name was dropped.
  EXPECT_EQ(Lines(PropertiesFileText(in)).size(), 6u) << "only the two source triples";
}

TEST(PropertiesFile, ARemovalTakesTheDataFolderForPathsThatAreGone) {
  PropertiesFileInput in;
  in.uninstall = true;
  in.dataFolder = "C:\\Setup\\data\\";
  in.pathExists = [](const std::string& path) { return path == "C:\\Kept\\"; };
  in.properties = {{"P1", "C:\\Gone\\"}, {"P2", "C:\\Kept\\"}, {"P3", "\\\\server\\share\\gone\\"}, {"P4", "text"}};
  std::vector<std::string> lines = Lines(PropertiesFileText(in));
  EXPECT_EQ(lines[7], "C:\\Setup\\data\\");
  EXPECT_EQ(lines[10], "C:\\Kept\\");
  EXPECT_EQ(lines[13], "\\\\server\\share\\gone\\") << "not a path on a drive";
  EXPECT_EQ(lines[16], "text");
  in.uninstall = false;
  EXPECT_EQ(Lines(PropertiesFileText(in))[7], "C:\\Gone\\") << "an installation keeps its paths";
}

TEST(PropertiesFile, AValueWithLineBreaksStaysOnItsLine) {
  PropertiesFileInput in;
  in.variables = {{"NEWLINE", "\r\n"}, {"NOTE", "one\r\ntwo\nthree"}, {"AFTER", "x"}};
  std::vector<std::string> lines = Lines(PropertiesFileText(in));
  // Two source triples plus three variable triples give fifteen lines, which holds only if no
  // value added a line.
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[7], "$NEWLINE$");
  // A lone LF becomes the same marker as CR LF.
  EXPECT_EQ(lines[10], "one$NEWLINE$two$NEWLINE$three");
  EXPECT_EQ(lines[12], "AFTER") << "the triples stay in step";
}

}  // namespace
}  // namespace qm::msi
