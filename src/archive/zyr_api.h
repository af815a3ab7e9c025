/* The calling contract of the archive library zyr.lib: its four exports, the
   callbacks the caller supplies and the records both sides share. Every function
   and callback uses the standard Windows calling convention; text is 8-bit in the
   ANSI code page. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define ZYR_CALL __stdcall
#else
#define ZYR_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes of GetLastArchiveError(). The caller turns 1001-1003 into texts. */
enum {
  ZYR_OK = 0,
  ZYR_ERROR_NOT_FOUND = 1001,          /* the archive file does not exist */
  ZYR_ERROR_ILLEGAL_PATH = 1002,       /* an entry or target name would leave the destination */
  ZYR_ERROR_CANNOT_OPEN = 1003,        /* not a 7z archive, damaged headers, or wrong password */
  ZYR_ERROR_CANCELLED = 1004,          /* the progress callback answered 0 */
  ZYR_ERROR_DATA = 1005,               /* packed data damaged (decoder error, CRC mismatch) */
  ZYR_ERROR_UNSUPPORTED_METHOD = 1006, /* a compression method this library lacks */
  ZYR_ERROR_WRITE = 1007,              /* a file or folder of the destination cannot be written */
  ZYR_ERROR_OUT_OF_MEMORY = 1008,      /* a dictionary or buffer larger than the process can hold */
  ZYR_ERROR_INVALID_ARGUMENT = 1009,   /* a null pointer, unknown handle or unknown mode */
  ZYR_ERROR_ENTRY_NOT_FOUND = 1010,    /* a target name is not in the archive */
  ZYR_ERROR_INTERNAL = 1011            /* anything else */
};

/* Second argument of ExtractArchive. */
enum {
  ZYR_EXTRACT_ALL = 0,     /* every entry; the target list is ignored */
  ZYR_EXTRACT_TARGETS = 1  /* the entries named in the target list */
};

/* Mode value of ExtractArchive. */
enum {
  ZYR_MODE_FULL_PATHS = 0, /* entries keep their folders below the destination */
  ZYR_MODE_NO_PATHS = 1    /* files land directly in the destination; folders are skipped */
};

/* Answers of the query callback, asked when a file to be extracted exists. */
enum {
  ZYR_QUERY_CANCEL = 0,    /* stop the extraction (ZYR_ERROR_CANCELLED) */
  ZYR_QUERY_KEEP = 1,      /* keep the existing file, skip this entry */
  ZYR_QUERY_OVERWRITE = 4  /* replace the existing file */
  /* other answers keep the existing file */
};

/* Flags of an entry record. */
enum {
  ZYR_ENTRY_DIRECTORY = 1,
  ZYR_ENTRY_ENCRYPTED = 2,
  ZYR_ENTRY_HAS_CRC = 4
};

/* The FILETIME layout: 100 ns intervals since 1601-01-01 UTC. */
typedef struct ZYR_FILETIME {
  uint32_t dwLowDateTime;
  uint32_t dwHighDateTime;
} ZYR_FILETIME;

/* One entry of a listing: 48 bytes on every platform. */
typedef struct ZYR_ENTRY {
  union {
    const char* name; /* 8-bit name, '\' between folders; valid until CloseListArchive */
    uint64_t nameSlot;
  };
  uint64_t size;         /* unpacked size */
  uint64_t packedSize;   /* packed size of the entry's block, counted at its first entry */
  uint32_t crc;          /* CRC-32 of the data when ZYR_ENTRY_HAS_CRC */
  uint32_t flags;        /* ZYR_ENTRY_* */
  ZYR_FILETIME modified; /* last write time (zero when unknown) */
  uint32_t attributes;   /* Windows file attributes */
  uint32_t reserved;
} ZYR_ENTRY;

/* The entries to extract: names as the listing gave them. */
typedef struct TSZW_TARGETFILES {
  const char* const* names; /* NUL-terminated names */
  uint32_t count;
} TSZW_TARGETFILES;

typedef void* ZYR_HANDLE;

/* Asked when the archive needs a password (again): copy a NUL-terminated
   password into buffer (bufferSize bytes) and answer 1, or answer 0 to give up. */
typedef int(ZYR_CALL* ZyrPasswordCallback)(char* buffer, uint32_t bufferSize);
/* Progress over all chosen files: the current file, bytes done, bytes in total.
   Answer non-zero to continue, 0 to stop. */
typedef int(ZYR_CALL* ZyrProgressCallback)(const char* fileName, uint64_t bytesDone, uint64_t bytesTotal);
/* Asked before an existing read-only, hidden or system file is replaced:
   non-zero replaces it, 0 keeps it. */
typedef int(ZYR_CALL* ZyrConfirmCallback)(const char* fileName, uint32_t attributes);
/* Asked when a file to be extracted already exists: ZYR_QUERY_*. */
typedef int(ZYR_CALL* ZyrQueryCallback)(const char* fileName);

/* Lists the archive. Returns a handle (non-zero) and the entry array, which
   stays valid until CloseListArchive; 0 on failure (see GetLastArchiveError).
   flags and the reserved arguments are 0. */
typedef ZYR_HANDLE(ZYR_CALL* OpenListArchiveFn)(const char* archivePath, uint32_t flags,
                                                ZyrPasswordCallback passwordCallback, void* reserved1,
                                                void* reserved2, void* reserved3, const char* password,
                                                ZYR_ENTRY** entries, uint32_t* entryCount);
/* Ends a listing and releases its entry array. Non-zero on success. */
typedef int(ZYR_CALL* CloseListArchiveFn)(ZYR_HANDLE handle);
/* Extracts entries below destination (created when missing). Non-zero on
   success. A file is either written completely or not at all. */
typedef int(ZYR_CALL* ExtractArchiveFn)(const char* archivePath, uint32_t operation, const char* destination,
                                        const TSZW_TARGETFILES* targets, uint32_t mode, const char* password,
                                        ZyrPasswordCallback passwordCallback, ZyrProgressCallback progressCallback,
                                        ZyrConfirmCallback confirmCallback, ZyrQueryCallback queryCallback);
/* The error code of the calling thread's last call (0 after a success). */
typedef uint32_t(ZYR_CALL* GetLastArchiveErrorFn)(void);

ZYR_HANDLE ZYR_CALL OpenListArchive(const char* archivePath, uint32_t flags, ZyrPasswordCallback passwordCallback,
                                    void* reserved1, void* reserved2, void* reserved3, const char* password,
                                    ZYR_ENTRY** entries, uint32_t* entryCount);
int ZYR_CALL CloseListArchive(ZYR_HANDLE handle);
int ZYR_CALL ExtractArchive(const char* archivePath, uint32_t operation, const char* destination,
                            const TSZW_TARGETFILES* targets, uint32_t mode, const char* password,
                            ZyrPasswordCallback passwordCallback, ZyrProgressCallback progressCallback,
                            ZyrConfirmCallback confirmCallback, ZyrQueryCallback queryCallback);
uint32_t ZYR_CALL GetLastArchiveError(void);

/* Size of the buffer handed to the password callback. */
#define ZYR_PASSWORD_BUFFER_SIZE 1024

#ifdef __cplusplus
}

static_assert(sizeof(ZYR_ENTRY) == 48, "an entry record is 48 bytes");
static_assert(offsetof(ZYR_ENTRY, name) == 0, "the name pointer comes first");
static_assert(offsetof(ZYR_ENTRY, size) == 8, "the unpacked size is at offset 8");
static_assert(offsetof(ZYR_ENTRY, packedSize) == 16, "the packed size is at offset 16");
static_assert(offsetof(ZYR_ENTRY, modified) == 32, "the FILETIME is at offset 32");
static_assert(offsetof(ZYR_ENTRY, attributes) == 40, "the attributes are at offset 40");
static_assert(sizeof(ZYR_FILETIME) == 8, "FILETIME layout");
#endif
