// One provisioning of a web media block under Wine, timed inside the program:
// the download from a web server, the check of its SHA-256 and the extraction
// into a fresh installer cache, through the engine's own services. Run by
// bench/media_bench.sh, which compares it with curl + 7zz x of the same archive.
//
// Usage: media_bench.exe URL SHA256 PASSWORD light|http
// Prints the seconds it took, or an error, on standard output.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "media/media_services_win32.h"
#include "media/provision.h"
#include "media/scrambled_password.h"
#include "script/script_loader.h"
#include "script/variables.h"
#include "win32/files.h"

namespace {

// The smallest compiled script of a layout-2 setup with the block BENCH.
std::string Script(const std::string& password, const std::string& digest) {
  std::string s;
  auto line = [&](const std::string& text) { s += text + "\r\n"; };
  for (int i = 0; i < 4; ++i) line("$");                          // 1-4: no commands
  line("{11111111-2222-3333-4444-555555555555}");                 // 5
  line("Media Bench");                                            // 6
  line("$");                                                      // 7
  for (int i = 0; i < 6; ++i) line("");                           // 8-13
  line("BENCH"), line(*qm::media::Scramble(password)), line("$");  // 14
  line("$"), line("2"), line("$");                                // 15-17
  line("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");                 // 18
  line("$"), line("FALSE"), line("English"), line("$"), line("$"), line("1252"), line("$"), line("0"), line("$");
  line(qm::kWebMediaDigestsMarker), line("BENCH"), line(digest), line("$");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::printf("usage: media_bench URL SHA256 PASSWORD light|http\n");
    return 2;
  }
  using namespace qm;
  std::string url = argv[1], root = "C:\\media-bench\\";
  win32::DeleteTree(root);
  win32::ForceDirectories(root + "setup");
  CompiledScript script = ParseScript(Script(argv[3], argv[2]));
  TVariableManager vars;
  for (auto [name, value] : {std::pair<const char*, std::string>{"REVISIONCODE", script.revisionCode},
                             {"ALLUSERS", "TRUE"}, {"EXEDIR", root + "setup\\"}, {"REMOVE", "FALSE"},
                             {"KUVO_COMPRESS_INSTALLER_CACHE", "TRUE"}, {"KUVO_IsCancelled", "FALSE"}})
    vars.Put(name, value);
  media::MediaRun run;
  run.block = media::MakeWebMediaBlock(script, "BENCH", url, root + "cache\\" + script.revisionCode + "\\");
  media::MediaContext context(vars, script);
  context.silent = true;
  context.cacheBase = [&](bool) { return root + "cache\\"; };
  media::MediaServices services = media::EngineMediaServices();
  if (std::string(argv[4]) == "http")
    media::ProcessTransportMode().SwitchToHttpClient();
  else
    media::ForgetLightDownload(url);  // a download, not the system's cached copy

  auto start = std::chrono::steady_clock::now();
  std::optional<std::string> error = media::Provision(context, run, services, "BENCH\\");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  win32::DeleteTree(root);
  if (error) {
    std::printf("error: %s\n", error->c_str());
    return 1;
  }
  std::printf("%.3f\n", seconds);
  return 0;
}
