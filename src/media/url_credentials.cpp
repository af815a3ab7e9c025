#include "media/url_credentials.h"

#include "script/text.h"

namespace qm::media {

UrlCredentials SplitCredentials(std::string_view url) {
  UrlCredentials result;
  result.url = std::string(url);
  if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return result;
  size_t schemeEnd = url.find("://");
  std::string_view rest = url.substr(schemeEnd + 3);
  size_t colon = rest.find(':'), at = rest.find('@'), slash = rest.find('/');
  if (colon == std::string_view::npos || at == std::string_view::npos || slash == std::string_view::npos) return result;
  if (!(colon < at && at < slash)) return result;
  result.user = std::string(rest.substr(0, colon));
  result.password = std::string(rest.substr(colon + 1, at - colon - 1));
  result.url = std::string(url.substr(0, schemeEnd + 3)) + std::string(rest.substr(at + 1));
  result.present = true;
  return result;
}

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = HexDigitValue(text[i + 1]), low = HexDigitValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    decoded += text[i];
  }
  return decoded;
}

std::string WithoutCredentials(std::string_view text, const UrlCredentials& credentials) {
  if (!credentials.present) return std::string(text);
  std::string result = ReplaceAll(text, credentials.user + ":" + credentials.password + "@", "");
  for (const std::string& secret : {credentials.password, PercentDecoded(credentials.password)})
    if (!secret.empty()) result = ReplaceAll(result, secret, "*****");
  return result;
}

}  // namespace qm::media
