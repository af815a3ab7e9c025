// The small fixed forms that ask what to do after a web download or an
// extraction of downloaded data failed. Each is modal to the dialog window,
// shows the taskbar button paused while it is open, and takes its texts from
// the engine's translatable texts. Callers do not show them in a silent run.
// From a worker thread they are shown through a synchronous call.
#pragma once

#include <string>

namespace qm::ui {

// "Retry Download?" with proxy settings. The caller fills the four values,
// shows the form, and on Yes reads them back.
struct ProxySettings {
  std::string server;
  std::string port;
  std::string user;
  std::string password;  // the caller clears it once it is used
};
// True on Yes (try again), false on No (give up).
bool AskRetryDownloadWithProxy(ProxySettings& proxy);

// "Retry Download?" with the choice to resume or to download a new copy.
enum class DownloadRetry { Resume, NewCopy, GiveUp };
DownloadRetry AskRetryDownload();

// "Retry Extraction?": download a fresh copy, or extract the data again.
enum class ExtractionRetry { Download, Extract, GiveUp };
ExtractionRetry AskRetryExtraction();

// The two choice forms answer themselves after a minute without an answer
// (resume; download a fresh copy), a few times in a row at most, and then
// give up (see unattended_answers.h). Tests shorten the minute.
inline constexpr unsigned kRetryFormTimeoutMs = 60000;
void SetRetryFormTimeout(unsigned ms);
// Forgets the answers the forms gave themselves (a new run, or a test).
void ResetUnattendedRetries();

}  // namespace qm::ui
