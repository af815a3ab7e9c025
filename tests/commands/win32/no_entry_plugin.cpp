// A library without the plug-in entry point.
#include <cstdint>

extern "C" __declspec(dllexport) int32_t SomethingElse() { return 1; }
