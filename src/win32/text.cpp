/*
 * Converts between the ANSI code page and UTF-16 with the two-pass Win32 calls (measure first,
 * then fill), turns error codes into message text, and formats new GUIDs. ErrorText builds on
 * SystemText, and NewGuid on Narrow.
 */
#include "win32/text.h"

#include <windows.h>
#include <objbase.h>

namespace qm::win32 {

std::wstring Widen(std::string_view ansi) {
  if (ansi.empty()) return {};
  // The first call, with no buffer, returns the needed count; the input length is given
  // explicitly, so no terminator is counted and the string is sized exactly.
  int n = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  // "?" stands in for each unmappable character.
  int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr,
                                0, "?", nullptr);
  std::string ansi(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), ansi.data(), n,
                        "?", nullptr);
  return ansi;
}

std::string SystemText(unsigned long code) {
  char* buffer = nullptr;
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  // n counts the characters written without the terminator; system messages keep their trailing
  // line break, which ErrorText trims.
  std::string text = n ? std::string(buffer, n) : std::string();
  // The system allocates the buffer, so it is freed with LocalFree.
  if (buffer) ::LocalFree(buffer);
  return text;
}

std::string ErrorText(unsigned long code) {
  std::string text = SystemText(code);
  // A code without a message, e.g. 12345, becomes "Error 12345".
  if (text.empty()) text = "Error " + std::to_string(code);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string NewGuid() {
  GUID guid;
  if (FAILED(::CoCreateGuid(&guid))) return {};
  // The braced GUID form takes 38 characters plus the terminator, well within 64.
  wchar_t text[64] = {};
  ::StringFromGUID2(guid, text, 64);
  return Narrow(text);
}

}  // namespace qm::win32
