// A plug-in that breaks the plug-in protocol in the way its parameter text
// names, for the plug-in host's tests:
//   echo       returns the state it got (well behaved)
//   minus      returns -5 from the first call
//   huge       announces a result of almost 2 GiB
//   noterm     writes its whole buffer without a terminating NUL
//   overflow   writes far past the end of its buffer
//   av1, av2   an access violation in the first or the second call
//   odd        returns a name without its value
//   hang       never returns, without reporting progress
//   busy       reports progress until told to stop, then returns -1
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using Progress = int32_t(__stdcall*)(int32_t position, const char* text);

void Crash() {
  volatile int* nothing = nullptr;
  *nothing = 1;
}

std::string Answer(const std::string& mode, const char* state) {
  if (mode == "odd") return "A,1,B";
  return state;
}

}  // namespace

extern "C" int32_t __stdcall RunTimeExecute(uint32_t, const char* state, const char* parameters, Progress progress,
                                            uint32_t*, char* buffer) {
  std::string mode = parameters;
  if (mode == "minus") return -5;
  if (mode == "huge") return 0x7FFFFFF0;
  if (mode == "hang") {
    for (;;) ::Sleep(1000);
  }
  if (mode == "busy") {
    while (progress(50, "busy")) ::Sleep(50);
    return -1;
  }
  if (mode == "av1" && !buffer) Crash();
  if (mode == "av2" && buffer) Crash();
  if (mode == "noterm") {
    if (buffer) std::memset(buffer, 'x', 5);
    return 4;
  }
  if (mode == "overflow") {
    if (buffer) std::memset(buffer, 'x', 1 << 20);
    return 4;
  }
  std::string answer = Answer(mode, state);
  if (buffer) std::memcpy(buffer, answer.c_str(), answer.size() + 1);
  return static_cast<int32_t>(answer.size());
}
