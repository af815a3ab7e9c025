// bcrypt.dll, bound late (see late_binding.h): linked into the setup program and
// into zyr.lib, which the program imports from its own folder at load time.
#include "win32/late_binding.h"

namespace {
constexpr LONG kStatusProcedureNotFound = static_cast<LONG>(0xC000007A);
}

// Handles as void*; the status is an NTSTATUS.
QM_LATE(LONG, BCryptOpenAlgorithmProvider, 16, "bcrypt.dll", kStatusProcedureNotFound,
        (void** a, LPCWSTR b, LPCWSTR c, ULONG d), (a, b, c, d))
QM_LATE(LONG, BCryptCloseAlgorithmProvider, 8, "bcrypt.dll", kStatusProcedureNotFound, (void* a, ULONG b), (a, b))
QM_LATE(LONG, BCryptCreateHash, 28, "bcrypt.dll", kStatusProcedureNotFound,
        (void* a, void** b, PUCHAR c, ULONG d, PUCHAR e, ULONG f, ULONG g), (a, b, c, d, e, f, g))
QM_LATE(LONG, BCryptHashData, 16, "bcrypt.dll", kStatusProcedureNotFound, (void* a, PUCHAR b, ULONG c, ULONG d),
        (a, b, c, d))
QM_LATE(LONG, BCryptFinishHash, 16, "bcrypt.dll", kStatusProcedureNotFound, (void* a, PUCHAR b, ULONG c, ULONG d),
        (a, b, c, d))
QM_LATE(LONG, BCryptDestroyHash, 4, "bcrypt.dll", kStatusProcedureNotFound, (void* a), (a))
QM_LATE(LONG, BCryptGenerateSymmetricKey, 28, "bcrypt.dll", kStatusProcedureNotFound,
        (void* a, void** b, PUCHAR c, ULONG d, PUCHAR e, ULONG f, ULONG g), (a, b, c, d, e, f, g))
QM_LATE(LONG, BCryptSetProperty, 20, "bcrypt.dll", kStatusProcedureNotFound,
        (void* a, LPCWSTR b, PUCHAR c, ULONG d, ULONG e), (a, b, c, d, e))
QM_LATE(LONG, BCryptDecrypt, 40, "bcrypt.dll", kStatusProcedureNotFound,
        (void* a, PUCHAR b, ULONG c, void* d, PUCHAR e, ULONG f, PUCHAR g, ULONG h, ULONG* i, ULONG j),
        (a, b, c, d, e, f, g, h, i, j))
QM_LATE(LONG, BCryptDestroyKey, 4, "bcrypt.dll", kStatusProcedureNotFound, (void* a), (a))

