// Signing the built setup: what the builder hands osslsigncode (a stand-in that
// records it, here; the real tool signs and verifies in the end-to-end tests),
// and that the password reaches it only through its input, never its command line
// nor the builder's output.
#include "builder/code_signing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "builder/diagnostics.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace qm::builder {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

constexpr const char kPassword[] = "s3cret pass";

class CodeSigningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records its arguments (one a line) and its input, then "signs" by copying
    // -in to -out with a mark; with FAIL in the folder it fails instead.
    WriteFile(tool(),
              "#!/bin/sh\n"
              "d='" + tmp_.path().string() + "'\n"
              "printf '%s\\n' \"$@\" > \"$d/args\"\n"
              "cat > \"$d/input\"\n"
              "while [ $# -gt 0 ]; do case \"$1\" in -in) in=$2; shift;; -out) out=$2; shift;; esac; shift; done\n"
              "if [ -e \"$d/FAIL\" ]; then echo 'Failed to read private key'; exit 1; fi\n"
              "cp \"$in\" \"$out\" && printf SIGNED >> \"$out\"\n");
    ::chmod(tool().c_str(), 0755);
    WriteFile(tmp_ / "setup.exe", "program");
    WriteFile(tmp_ / "cert.p12", "certificate");
    WriteFile(tmp_ / "password.txt", std::string(kPassword) + "\r\n");
    ::unsetenv(kSignPasswordVariable);
  }
  void TearDown() override { ::unsetenv(kSignPasswordVariable); }

  fs::path tool() const { return tmp_ / "fake-osslsigncode"; }
  SigningOptions Options() const {
    SigningOptions o;
    o.certificate = (tmp_ / "cert.p12").string();
    o.passwordFile = (tmp_ / "password.txt").string();
    o.program = tool().string();
    return o;
  }
  std::string Arguments() const { return ReadFile(tmp_ / "args"); }

  TempFolder tmp_;
};

TEST_F(CodeSigningTest, HandsThePasswordThroughTheToolsInputOnly) {
  SignProgram((tmp_ / "setup.exe").string(), Options());
  EXPECT_EQ(ReadFile(tmp_ / "setup.exe"), "programSIGNED");
  EXPECT_EQ(ReadFile(tmp_ / "input"), kPassword);  // the line end of the file dropped
  std::string args = Arguments();
  EXPECT_EQ(args.find("s3cret"), std::string::npos) << args;
  EXPECT_NE(args.find("sign\n-pkcs12\n" + (tmp_ / "cert.p12").string() + "\n-readpass\n-\n"), std::string::npos) << args;
  EXPECT_EQ(args.find("-ts"), std::string::npos) << "no time stamp without a server";
  EXPECT_FALSE(fs::exists(tmp_ / "setup.exe.signed"));
}

TEST_F(CodeSigningTest, TakesThePasswordFromTheEnvironmentAndTimeStampsWhenAServerIsNamed) {
  SigningOptions o = Options();
  o.passwordFile.clear();
  o.timestampUrl = "http://timestamp.example.invalid";
  ::setenv(kSignPasswordVariable, kPassword, 1);
  SignProgram((tmp_ / "setup.exe").string(), o);
  EXPECT_EQ(ReadFile(tmp_ / "input"), kPassword);
  std::string args = Arguments();
  EXPECT_EQ(args.find("s3cret"), std::string::npos) << args;
  EXPECT_NE(args.find("-ts\nhttp://timestamp.example.invalid\n"), std::string::npos) << args;
}

TEST_F(CodeSigningTest, SignsWithAPemCertificateAndKeyWithoutAPassword) {
  WriteFile(tmp_ / "cert.pem", "certificate");
  WriteFile(tmp_ / "key.pem", "key");
  SigningOptions o = Options();
  o.certificate = (tmp_ / "cert.pem").string();
  o.key = (tmp_ / "key.pem").string();
  o.passwordFile.clear();
  SignProgram((tmp_ / "setup.exe").string(), o);
  std::string args = Arguments();
  EXPECT_NE(args.find("-certs\n" + o.certificate + "\n-key\n" + o.key + "\n"), std::string::npos) << args;
  EXPECT_EQ(args.find("-readpass"), std::string::npos) << args;
  // A PEM certificate without its key cannot sign.
  o.key.clear();
  EXPECT_THROW(SignProgram((tmp_ / "setup.exe").string(), o), BuildError);
}

TEST_F(CodeSigningTest, AFailureLeavesTheProgramAsItWasAndSaysWhy) {
  WriteFile(tmp_ / "FAIL", "");
  try {
    SignProgram((tmp_ / "setup.exe").string(), Options());
    FAIL() << "signing did not fail";
  } catch (const BuildError& e) {
    EXPECT_NE(std::string(e.what()).find("Failed to read private key"), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFile(tmp_ / "setup.exe"), "program");
  EXPECT_FALSE(fs::exists(tmp_ / "setup.exe.signed"));

  SigningOptions missing = Options();
  missing.program = (tmp_ / "no-such-tool").string();
  try {
    SignProgram((tmp_ / "setup.exe").string(), missing);
    FAIL() << "signing without the tool did not fail";
  } catch (const BuildError& e) {
    EXPECT_NE(std::string(e.what()).find("install osslsigncode"), std::string::npos) << e.what();
  }
}

// The whole build: signed before it is moved into place, and nothing of a
// failed signing reaches the output folder.
TEST_F(CodeSigningTest, TheBuildSignsTheSetupBeforeItIsMovedIntoPlace) {
  WriteFile(tmp_ / "setup.qms", test::kProjectHeader + "Comment: signed\n");
  BuildOptions o = test::FakeEngineOptions(tmp_.path(), tmp_ / "setup.qms");
  o.signing = Options();
  Build(o);
  std::string program = ReadFile(tmp_ / "out" / "setup.exe");
  EXPECT_EQ(program.substr(program.size() - 6), "SIGNED");
  EXPECT_NE(Arguments().find("-n\nTest\n"), std::string::npos) << "the product's title names the signed program";

  WriteFile(tmp_ / "FAIL", "");
  fs::remove_all(tmp_ / "out");
  EXPECT_THROW(Build(o), BuildError);
  EXPECT_FALSE(fs::exists(tmp_ / "out"));
}

}  // namespace
}  // namespace qm::builder
