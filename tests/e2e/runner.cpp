// Starts a program, waits for it and prints its full 32-bit exit code: the Unix side
// of Wine sees only the low eight bits of a process's code (314 would read as 58).
#include <windows.h>

#include <cstdio>
#include <string>

static std::string Quote(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: e2e_runner PROGRAM [ARGS...]\n");
    return 2;
  }
  // The program is found relative to the current folder, not to this runner's folder
  // (which holds the bare engine stub).
  char program[MAX_PATH] = {};
  ::GetFullPathNameA(argv[1], MAX_PATH, program, nullptr);
  std::string commandLine = Quote(program);
  for (int i = 2; i < argc; ++i) commandLine += " " + Quote(argv[i]);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessA(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("exit=start-failed %lu\n", ::GetLastError());
    return 2;
  }
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  std::printf("exit=%lu\n", code);
  return 0;
}
