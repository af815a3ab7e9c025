#include "media/receive_timeout.h"

#include <gtest/gtest.h>

namespace qm::media {
namespace {

struct FakeValue : ReceiveTimeoutValue {
  bool reachable = true;
  std::optional<uint32_t> value;
  bool Read(std::optional<uint32_t>& out) override {
    out = value;
    return reachable;
  }
  bool Write(uint32_t ms) override {
    value = ms;
    return true;
  }
  void Delete() override { value.reset(); }
};

TEST(ReceiveTimeoutTest, SetForTheDownloadAndPutBackAfterIt) {
  struct Case {
    int seconds;
    std::optional<uint32_t> before;
    bool reachable;
    std::optional<uint32_t> during;
  } cases[] = {
      {0, 5000u, true, 5000u},               // 0 leaves the system's setting alone
      {0, std::nullopt, true, std::nullopt},
      {30, 5000u, true, 30000u},
      {30, std::nullopt, true, 30000u},
      {30, 5000u, false, 5000u},             // a key that cannot be opened stays as it is
      {5000000, std::nullopt, true, 4294967000u},
  };
  for (const Case& c : cases) {
    FakeValue value;
    value.value = c.before;
    value.reachable = c.reachable;
    {
      ReceiveTimeoutScope scope(value, c.seconds);
      EXPECT_EQ(value.value, c.during) << c.seconds;
    }
    EXPECT_EQ(value.value, c.before) << c.seconds;
  }
}

}  // namespace
}  // namespace qm::media
