#include "media/scrambled_password.h"

#include <gtest/gtest.h>

#include "script/script_error.h"

namespace qm::media {
namespace {

TEST(ScrambledPasswordTest, Descrambles) {
  struct Case {
    std::string scrambled;
    std::string password;
  } cases[] = {
      {"", ""},
      // "06" after the XOR with the positions 0 and 1 is the character 0x60.
      {std::string("0") + static_cast<char>('6' ^ 1), "`"},
      // "ab": 0x61 0x62 written "16" "26", then XOR-ed with 0, 1, 2, 3.
      {"1705", "ab"},
      // Letters of either case: 0xFE written "EF" or "ef".
      {std::string("E") + static_cast<char>('F' ^ 1), "\xFE"},
      {std::string("e") + static_cast<char>('f' ^ 1), "\xFE"},
  };
  for (const Case& c : cases) EXPECT_EQ(Descramble(c.scrambled), c.password) << c.scrambled;
}

TEST(ScrambledPasswordTest, DamagedTextsFailWithoutShowingThePassword) {
  for (std::string damaged : {std::string("170"), std::string("1F"), std::string("\0\0", 2)}) {
    try {
      Descramble(damaged);
      ADD_FAILURE() << "accepted " << damaged;
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()).find(damaged), std::string::npos) << e.what();
    }
  }
}

TEST(ScrambledPasswordTest, ScrambleRoundTripsAndKeepsOneLine) {
  std::string allBytes;
  for (int c = 1; c < 256; ++c) allBytes += static_cast<char>(c);
  std::string passwords[] = {"", "secret", "p@ss:word/with%25", std::string(25, '0'), allBytes.substr(0, 25),
                             // A high digit "A" at position 75 would be a line feed: "a" is written.
                             std::string(37, '\xAA') + "\xA5"};
  for (const std::string& password : passwords) {
    std::optional<std::string> scrambled = Scramble(password);
    ASSERT_TRUE(scrambled) << password;
    EXPECT_EQ(scrambled->find_first_of("\r\n"), std::string::npos) << password;
    EXPECT_EQ(Descramble(*scrambled), password);
  }
}

TEST(ScrambledPasswordTest, ScrambleRefusesWhatWouldBreakTheLine) {
  // The low digit of the 30th character sits at position 58, where the digit
  // "0" would turn into a line feed.
  EXPECT_FALSE(Scramble(std::string(29, 'x') + "0"));
}

}  // namespace
}  // namespace qm::media
