// The engine's implementations of what media provisioning works through:
// the file system, the archive library, the two transports, the wizard's forms
// and boxes, and the command workers.
#pragma once

#include <string>

#include "media/archive_access.h"
#include "media/download.h"
#include "media/media_files_win32.h"
#include "media/provision.h"
#include "media/receive_timeout.h"

namespace qm::media {

ArchiveAccess& LibraryArchiveAccess();
MediaPrompts& WizardPrompts();
ReceiveTimeoutValue& InternetSettingsTimeout();

// The transports: the system's URL download functions and the HTTP client.
bool LightDownload(const DownloadRequest& request, const DownloadProgress& progress, bool& available);
void ForgetLightDownload(const std::string& url);
bool HttpClientDownload(const DownloadRequest& request, const DownloadProgress& progress);
// The HTTP client's time-outs on a WinINet handle (its session, each request):
// the receive time-out when one is set (0 keeps the system's), and a bound on
// connection attempts, which report no progress a cancel could stop: the same
// time-out, or 20 s when the system's receive time-out is kept.
void SetHttpTimeouts(void* handle, int timeoutSeconds);
Transports& SystemTransports();

// All of them together, with the command workers of the wizard.
MediaServices& EngineMediaServices();

}  // namespace qm::media
