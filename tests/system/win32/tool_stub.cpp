// A stand-in for a framework tool: writes its command line and working folder to
// its own path + ".log" (one line each, appended) and exits with the number in its
// own path + ".code" (0 when there is none).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main() {
  char self[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  char path[MAX_PATH + 16];
  std::snprintf(path, sizeof path, "%s.log", self);
  if (FILE* log = std::fopen(path, "ab")) {
    char folder[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, folder);
    std::fprintf(log, "%s\n%s\n", ::GetCommandLineA(), folder);
    std::fclose(log);
  }
  std::snprintf(path, sizeof path, "%s.code", self);
  int code = 0;
  if (FILE* f = std::fopen(path, "rb")) {
    if (std::fscanf(f, "%d", &code) != 1) code = 0;
    std::fclose(f);
  }
  return code;
}
