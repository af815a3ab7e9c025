#include "commands/convert_path.h"

#include <gtest/gtest.h>

#include "fake_variable_platform.h"

namespace qm {
namespace {

using testing::FakeVariablePlatform;

class ConvertPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* path : {"C:\\Program Files", "C:\\Program Files\\Quill Tools", "C:\\Program Files\\Quill Tools\\Read Me.txt",
                             "C:\\Media", "C:\\Media\\setup.ini", "\\\\srv\\share\\Docs"})
      fs.AddPath(path);
    fs.shortNames["C:\\Program Files\\Quill Tools\\Read Me.txt"] = "C:\\PROGRA~1\\QUILLT~1\\README~1.TXT";
    fs.environment["APPDIR"] = "C:\\program files";
  }
  FakeVariablePlatform fs;
};

TEST_F(ConvertPathTest, LongFormTakesTheStoredNames) {
  struct Case {
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"c:\\program files\\quill tools\\read me.txt", "c:\\Program Files\\Quill Tools\\Read Me.txt"},
      {"C:\\PROGRAM FILES\\QUILL TOOLS\\", "C:\\Program Files\\Quill Tools\\"},
      {"%APPDIR%\\quill tools", "C:\\Program Files\\Quill Tools"},
      {"setup.ini", "C:\\Media\\setup.ini"},  // relative to the setup's folder
      {"..\\Program Files", "C:\\Program Files"},
      {"\\\\srv\\share\\docs", "\\\\srv\\share\\Docs"},
      {"C:\\", "C:\\"},
  };
  fs.AddPath("C:");
  for (const Case& c : cases) EXPECT_EQ(ConvertPath(c.value, "C:\\Media", false, fs), c.expected) << c.value;
}

TEST_F(ConvertPathTest, ShortForm) {
  EXPECT_EQ(ConvertPath("C:\\Program Files\\Quill Tools\\Read Me.txt", "C:\\Media\\", true, fs),
            "C:\\PROGRA~1\\QUILLT~1\\README~1.TXT");
}

TEST_F(ConvertPathTest, MissingPathGivesEmpty) {
  EXPECT_EQ(ConvertPath("C:\\Program Files\\Nothing", "C:\\Media\\", false, fs), "");
  EXPECT_EQ(ConvertPath("C:\\Program Files\\Nothing", "C:\\Media\\", true, fs), "");
  EXPECT_EQ(ConvertPath("%UNDEFINED%\\x", "C:\\Media\\", false, fs), "");
}

// A component the file system cannot list (no access to its folder) stays as
// written instead of losing the path.
TEST_F(ConvertPathTest, UnlistedComponentStaysAsWritten) {
  fs.files["C:\\HIDDEN\\FILE.TXT"] = "C:\\Hidden\\File.txt";
  EXPECT_EQ(LongPathForm("C:\\hidden\\file.txt", fs), "C:\\hidden\\File.txt");
}

}  // namespace
}  // namespace qm
