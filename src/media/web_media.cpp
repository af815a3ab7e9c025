#include "media/web_media.h"

#include "media/scrambled_password.h"
#include "script/compiled_script.h"
#include "script/text.h"

namespace qm::media {

MediaRun::~MediaRun() {
  Wipe(block.password);
  Wipe(settings.proxyPassword);
}

void Wipe(std::string& secret) {
  volatile char* p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = '\0';
  secret.clear();
}

WebMediaBlock MakeWebMediaBlock(const CompiledScript& script, const std::string& name, std::string_view urlText,
                                const std::string& dataFolder) {
  WebMediaBlock block;
  block.name = name;
  for (std::string& line : SplitLines(urlText))
    if (!line.empty()) block.urls.push_back(std::move(line));
  block.archivePath = dataFolder + name + ".7zip";
  std::string scrambled = script.WebMediaPassword(name);
  if (scrambled.empty()) scrambled = script.WebMediaPassword("offline");
  block.password = Descramble(scrambled);
  block.digest = ToLower(script.WebMediaDigest(name));
  return block;
}

}  // namespace qm::media
