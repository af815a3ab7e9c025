// The functions the setup program uses from system libraries that are not among
// the system's known ones, bound late from the system folder (see
// win32/late_binding.h). Linked into the program only.
#include <windows.h>
#include <objidl.h>

#include "win32/late_binding.h"

namespace {
// The value each gdiplus.dll entry below is given in the QM_LATE argument where the other
// libraries' entries give FALSE, 0 or nullptr. Since the flat interface reports success as 0, this
// nonzero status (GenericError in the GDI+ Status enumeration) reads as a failure to any caller
// that checks it.
constexpr int kGdiplusGenericError = 1;
}

// version.dll
QM_LATE(BOOL, GetFileVersionInfoA, 16, "version.dll", FALSE, (LPCSTR a, DWORD b, DWORD c, LPVOID d), (a, b, c, d))
QM_LATE(DWORD, GetFileVersionInfoSizeA, 8, "version.dll", 0, (LPCSTR a, LPDWORD b), (a, b))
QM_LATE(DWORD, VerLanguageNameA, 12, "version.dll", 0, (DWORD a, LPSTR b, DWORD c), (a, b, c))
QM_LATE(BOOL, VerQueryValueA, 16, "version.dll", FALSE, (LPCVOID a, LPCSTR b, LPVOID* c, PUINT d), (a, b, c, d))

// winmm.dll
QM_LATE(BOOL, sndPlaySoundA, 8, "winmm.dll", FALSE, (LPCSTR a, UINT b), (a, b))

// msimg32.dll
QM_LATE(BOOL, AlphaBlend, 44, "msimg32.dll", FALSE,
        (HDC a, int b, int c, int d, int e, HDC f, int g, int h, int i, int j, BLENDFUNCTION k),
        (a, b, c, d, e, f, g, h, i, j, k))

// gdiplus.dll (its flat interface; the status is an int, 0 for success)
QM_LATE(int, GdiplusStartup, 12, "gdiplus.dll", kGdiplusGenericError, (ULONG_PTR* a, const void* b, void* c), (a, b, c))
QM_LATE_VOID(GdiplusShutdown, 4, "gdiplus.dll", (ULONG_PTR a), (a))
QM_LATE(void*, GdipAlloc, 4, "gdiplus.dll", nullptr, (size_t a), (a))
QM_LATE_VOID(GdipFree, 4, "gdiplus.dll", (void* a), (a))
QM_LATE(int, GdipCloneImage, 8, "gdiplus.dll", kGdiplusGenericError, (void* a, void** b), (a, b))
QM_LATE(int, GdipCreateBitmapFromScan0, 24, "gdiplus.dll", kGdiplusGenericError,
        (INT a, INT b, INT c, INT d, BYTE* e, void** f), (a, b, c, d, e, f))
QM_LATE(int, GdipCreateBitmapFromStream, 8, "gdiplus.dll", kGdiplusGenericError, (IStream* a, void** b), (a, b))
QM_LATE(int, GdipCreateFromHDC, 8, "gdiplus.dll", kGdiplusGenericError, (HDC a, void** b), (a, b))
QM_LATE(int, GdipDeleteGraphics, 4, "gdiplus.dll", kGdiplusGenericError, (void* a), (a))
QM_LATE(int, GdipDisposeImage, 4, "gdiplus.dll", kGdiplusGenericError, (void* a), (a))
QM_LATE(int, GdipDrawImageRectI, 24, "gdiplus.dll", kGdiplusGenericError, (void* a, void* b, INT c, INT d, INT e, INT f),
        (a, b, c, d, e, f))
QM_LATE(int, GdipGetImageGraphicsContext, 8, "gdiplus.dll", kGdiplusGenericError, (void* a, void** b), (a, b))
QM_LATE(int, GdipGetImageHeight, 8, "gdiplus.dll", kGdiplusGenericError, (void* a, UINT* b), (a, b))
QM_LATE(int, GdipGetImageWidth, 8, "gdiplus.dll", kGdiplusGenericError, (void* a, UINT* b), (a, b))
QM_LATE(int, GdipGraphicsClear, 8, "gdiplus.dll", kGdiplusGenericError, (void* a, DWORD b), (a, b))
QM_LATE(int, GdipLoadImageFromStream, 8, "gdiplus.dll", kGdiplusGenericError, (IStream* a, void** b), (a, b))

// winspool.drv
QM_LATE(BOOL, OpenPrinterA, 12, "winspool.drv", FALSE, (LPSTR a, LPHANDLE b, void* c), (a, b, c))
QM_LATE(BOOL, ClosePrinter, 4, "winspool.drv", FALSE, (HANDLE a), (a))
QM_LATE(BOOL, GetPrinterA, 20, "winspool.drv", FALSE, (HANDLE a, DWORD b, LPBYTE c, DWORD d, LPDWORD e),
        (a, b, c, d, e))
QM_LATE(BOOL, SetPrinterA, 16, "winspool.drv", FALSE, (HANDLE a, DWORD b, LPBYTE c, DWORD d), (a, b, c, d))
QM_LATE(BOOL, EnumPrintersA, 28, "winspool.drv", FALSE,
        (DWORD a, LPSTR b, DWORD c, LPBYTE d, DWORD e, LPDWORD f, LPDWORD g), (a, b, c, d, e, f, g))
