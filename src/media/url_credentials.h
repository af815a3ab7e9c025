// A web media URL may carry a user name and password before its host
// ("http://user:password@host/path"). The two transports take them in
// different ways: the system's URL download functions read them from the URL
// itself, the HTTP client gets them for its connection. Wherever a URL or a
// text about it is shown or traced, they are left out.
#pragma once

#include <string>
#include <string_view>

namespace qm::media {

struct UrlCredentials {
  std::string url;       // the URL without "user:password@"
  std::string user;      // as written in the URL (percent escapes kept)
  std::string password;  // as written in the URL (percent escapes kept)
  bool present = false;
};

// Splits the credentials off an "http://" or "https://" URL (scheme in any
// case) when the text after "://" holds ":", "@" and "/" in that order of
// first occurrence; any other URL comes back unchanged without credentials.
UrlCredentials SplitCredentials(std::string_view url);

// "%XX" escapes replaced by the bytes they stand for; anything else kept.
std::string PercentDecoded(std::string_view text);

// A text fit to be shown or traced: every "user:password@" of the URL removed,
// and the password, where it still occurs, masked.
std::string WithoutCredentials(std::string_view text, const UrlCredentials& credentials);

}  // namespace qm::media
