/*
 * Pumps messages until the form's window procedure sets a nonzero result.
 */
#include "win32/modal_loop.h"

namespace qm::win32 {

void RunModalLoop(HWND form, int& result, int cancelResult) {
  while (result == 0) {
    MSG msg;
    BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
    // On WM_QUIT (0) or an error (-1) the loop ends as cancelled; only the quit is posted again,
    // with its exit code.
    if (got == 0 || got == -1) {
      if (got == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
      result = cancelResult;
      return;
    }
    if (!::IsDialogMessageA(form, &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
}

}  // namespace qm::win32
