// A small program that the process tests run: it ends with a chosen code,
// sleeps, crashes, prints a lot, or reports what it was started with.
//   exit N            ends with exit code N
//   sleep MS          sleeps, then ends with 0
//   crash             writes through a null pointer
//   print BYTES       writes that many bytes to its output, then ends with 3
//   report FILE       writes its folder, command line and QM_PROBE to FILE, ends with 0
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

LONG WINAPI EndWithTheException(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  std::string what = argv[1];
  if (what == "exit" && argc > 2) return std::atoi(argv[2]);
  if (what == "sleep" && argc > 2) {
    ::Sleep(static_cast<DWORD>(std::atoi(argv[2])));
    return 0;
  }
  if (what == "crash") {
    // Ends with the exception's code, as a crash does, without asking for a
    // debugger (Wine would start one and wait for it).
    ::SetUnhandledExceptionFilter(EndWithTheException);
    volatile int* nothing = nullptr;
    *nothing = 1;
    return 101;
  }
  if (what == "print" && argc > 2) {
    std::string chunk(4096, 'x');
    for (long left = std::atol(argv[2]); left > 0; left -= static_cast<long>(chunk.size()))
      std::fwrite(chunk.data(), 1, std::min<size_t>(chunk.size(), static_cast<size_t>(left)), stdout);
    return 3;
  }
  if (what == "report" && argc > 2) {
    char folder[MAX_PATH] = {}, probe[256] = {};
    ::GetCurrentDirectoryA(sizeof folder, folder);
    ::GetEnvironmentVariableA("QM_PROBE", probe, sizeof probe);
    FILE* file = std::fopen(argv[2], "wb");
    if (!file) return 102;
    std::fprintf(file, "%s\n%s\n%s\n", folder, ::GetCommandLineA(), probe);
    std::fclose(file);
    return 0;
  }
  return 100;
}
