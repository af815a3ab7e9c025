#include "bootstrap/stub_size.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qm {
namespace {

// A minimal image: DOS header pointing at a PE header with the given sections
// (raw offset, raw size), the section table after a 224-byte optional header.
std::string Image(std::initializer_list<std::pair<uint32_t, uint32_t>> sections) {
  std::string image(0x400, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  uint32_t pe = 0x80;
  std::memcpy(&image[0x3C], &pe, 4);
  std::memcpy(&image[pe], "PE\0\0", 4);
  uint16_t count = static_cast<uint16_t>(sections.size());
  std::memcpy(&image[pe + 6], &count, 2);
  size_t at = pe + 4 + 20 + 224;
  for (auto [offset, size] : sections) {
    std::memcpy(&image[at + 16], &size, 4);
    std::memcpy(&image[at + 20], &offset, 4);
    at += 40;
  }
  return image;
}

TEST(StubSizeTest, LargestSectionEnd) {
  EXPECT_EQ(StubSize(Image({{0x400, 0x200}, {0x1000, 0x800}, {0x600, 0x100}})), 0x1800u);
  EXPECT_EQ(StubSize(Image({})), 0u);
}

TEST(StubSizeTest, RejectsWhatIsNoImage) {
  EXPECT_EQ(StubSize(""), std::nullopt);
  EXPECT_EQ(StubSize(std::string(0x400, 'x')), std::nullopt);
  std::string image = Image({{0x400, 0x200}});
  image[0x81] = 'X';  // broken PE signature
  EXPECT_EQ(StubSize(image), std::nullopt);
  std::string far = Image({{0x400, 0x200}});
  uint32_t pe = 0x7FFFFFFF;
  std::memcpy(&far[0x3C], &pe, 4);
  EXPECT_EQ(StubSize(far), std::nullopt);
  // A section count that runs past the given bytes.
  std::string many = Image({{0x400, 0x200}});
  uint16_t count = 0xFFFF;
  std::memcpy(&many[0x86], &count, 2);
  EXPECT_EQ(StubSize(many), std::nullopt);
}

}  // namespace
}  // namespace qm
