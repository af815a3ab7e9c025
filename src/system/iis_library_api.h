// The exports of the setup's IIS 7 administration libraries, as both the libraries
// and the engine declare them. Every function is stdcall with an undecorated name;
// texts are 8-bit ANSI; a text result goes into the caller's buffer (NUL-terminated,
// cut to the buffer's size) of kIisBufferSize bytes; flags are one byte (0 or 1).
// The plain library exports all but the two "Ex" functions, the extended library
// all of them.
#pragma once

#include <cstdint>

namespace qm {

inline constexpr int32_t kIisBufferSize = 102400;

// File names of the two libraries, and the program's data resources they travel in.
inline constexpr const char* kIisLibraryFile = "ahadmin_wrapper.dll";
inline constexpr const char* kIisExtendedLibraryFile = "ahadmin_wrapper_ex.dll";
inline constexpr const char* kIisLibraryResource = "DLL";
inline constexpr const char* kIisExtendedLibraryResource = "DLLEX";

using IisFlag = uint8_t;

namespace iis_exports {
using GetIISSiteList = int32_t(__stdcall*)(char* buffer, int32_t size);
using GetIISSiteIndex = int32_t(__stdcall*)(const char* description, int32_t* siteIndex);
using GetIISProperty = IisFlag(__stdcall*)(int32_t siteIndex, const char* folder, const char* name,
                                                  char* buffer, int32_t size);
using SetIISProperty = IisFlag(__stdcall*)(int32_t siteIndex, const char* folder, const char* name,
                                                  const char* value);
using CreateIISSite = IisFlag(__stdcall*)(const char* description, const char* siteIndex, const char* ip,
                                                 const char* hostHeader, const char* port, const char* sslPort,
                                                 int32_t connectionTimeout, IisFlag keepAlive, IisFlag logging,
                                                 IisFlag asp, IisFlag executables, IisFlag unlimited,
                                                 IisFlag parameter13, int32_t maxConnections, int32_t serverSize);
using CreateIISSiteFolder = IisFlag(__stdcall*)(
    const char* folder, int32_t siteIndex, const char* physicalPath, IisFlag readSource, IisFlag read, IisFlag write,
    IisFlag browse, IisFlag log, IisFlag index, int32_t applicationMode, int32_t executePermission,
    IisFlag defaultDocument, const char* defaultDocuments, const char* footer, IisFlag anonymous, IisFlag windows,
    IisFlag basic, const char* mimeMap, const char* applicationPool, int32_t runtime);
using DeleteIISSiteFolder = IisFlag(__stdcall*)(int32_t siteIndex, const char* folder);
using DeleteIISSite = IisFlag(__stdcall*)(int32_t siteIndex);
using ControlIISSite = IisFlag(__stdcall*)(int32_t siteIndex, int32_t action);
using GetIISAnonUser = int32_t(__stdcall*)(char* buffer, int32_t size);
using GetIISSiteState = int32_t(__stdcall*)(int32_t siteIndex);
using GetIISUniqueAccountID = int32_t(__stdcall*)(char* buffer, int32_t size);
}  // namespace iis_exports

}  // namespace qm
