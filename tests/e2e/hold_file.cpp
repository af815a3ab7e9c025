// Holds a file the way another program would while a setup runs:
//   hold_file lock PATH READY RELEASE   opens PATH with no sharing
//   hold_file load PATH READY RELEASE   loads PATH as a library
// creates READY once it holds the file, and lets go when RELEASE exists (or
// after two minutes).
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: hold_file lock|load PATH READY RELEASE\n");
    return 2;
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  HMODULE library = nullptr;
  if (std::strcmp(argv[1], "lock") == 0)
    file = ::CreateFileA(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  else
    library = ::LoadLibraryA(argv[2]);
  if (file == INVALID_HANDLE_VALUE && !library) {
    std::fprintf(stderr, "cannot hold %s: %lu\n", argv[2], ::GetLastError());
    return 1;
  }
  HANDLE ready = ::CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready != INVALID_HANDLE_VALUE) ::CloseHandle(ready);
  for (int i = 0; i < 1200 && ::GetFileAttributesA(argv[4]) == INVALID_FILE_ATTRIBUTES; ++i) ::Sleep(100);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (library) ::FreeLibrary(library);
  return 0;
}
