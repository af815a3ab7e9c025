// A program for the HTML view's program links to run in the tests. It leaves a
// marker beside itself, named after its first argument plus ".ran", holding
// its arguments joined by "|": the test sees that it ran, and that its own
// path reached it whole rather than split into arguments. A window-less
// program, so that no console window of its own covers the page under test.
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc < 2) return 2;
  char self[MAX_PATH] = {};
  DWORD length = ::GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length >= sizeof self) return 3;
  std::string folder(self, length);
  folder.erase(folder.find_last_of('\\') + 1);
  std::string arguments;
  for (int i = 1; i < __argc; ++i) arguments += (i > 1 ? "|" : "") + std::string(__argv[i]);
  // Written under another name first, so the test never reads half a marker.
  std::string marker = folder + __argv[1] + ".ran";
  std::string partial = marker + ".part";
  {
    std::ofstream out(partial, std::ios::binary);
    out << arguments;
    if (!out) return 4;
  }
  return ::MoveFileExA(partial.c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 5;
}
