#include "media/url_credentials.h"

#include <gtest/gtest.h>

namespace qm::media {
namespace {

TEST(UrlCredentialsTest, SplitsUserAndPasswordBeforeTheHost) {
  struct Case {
    std::string url, bare, user, password;
    bool present;
  } cases[] = {
      {"http://ann:s3cret@example.com/media/a.7zip", "http://example.com/media/a.7zip", "ann", "s3cret", true},
      {"HTTPS://ann:pw@example.com:8443/a", "HTTPS://example.com:8443/a", "ann", "pw", true},
      {"http://ann:p%40ss@host/a", "http://host/a", "ann", "p%40ss", true},
      // A port without a user part, another scheme, no path: unchanged.
      {"http://example.com:8080/a.7zip", "http://example.com:8080/a.7zip", "", "", false},
      {"ftp://ann:pw@example.com/a", "ftp://ann:pw@example.com/a", "", "", false},
      {"http://ann:pw@example.com", "http://ann:pw@example.com", "", "", false},
      // "@" in the path followed by a ":": the first ":" comes after the first "@".
      {"http://example.com/a@b:c", "http://example.com/a@b:c", "", "", false},
      {"http://host/path/x@y:z/", "http://host/path/x@y:z/", "", "", false},
  };
  for (const Case& c : cases) {
    UrlCredentials split = SplitCredentials(c.url);
    EXPECT_EQ(split.url, c.bare) << c.url;
    EXPECT_EQ(split.user, c.user) << c.url;
    EXPECT_EQ(split.password, c.password) << c.url;
    EXPECT_EQ(split.present, c.present) << c.url;
  }
}

TEST(UrlCredentialsTest, PercentEscapesDecode) {
  EXPECT_EQ(PercentDecoded("p%40ss%3Aw%2f"), "p@ss:w/");
  EXPECT_EQ(PercentDecoded("100%"), "100%");
  EXPECT_EQ(PercentDecoded("%zz%4"), "%zz%4");
}

TEST(UrlCredentialsTest, TextsShownOrTracedLoseTheCredentials) {
  UrlCredentials split = SplitCredentials("http://ann:p%40ss@host/a.7zip");
  EXPECT_EQ(WithoutCredentials("Connecting to http://ann:p%40ss@host/a.7zip", split), "Connecting to http://host/a.7zip");
  EXPECT_EQ(WithoutCredentials("password p@ss rejected", split), "password ***** rejected");
  EXPECT_EQ(WithoutCredentials("nothing to hide", SplitCredentials("http://host/a")), "nothing to hide");
}

}  // namespace
}  // namespace qm::media
