// The retry forms, the error box and the progress display of media
// provisioning, as the wizard shows them.
#include "media/media_services_win32.h"

#include "ui/host/wizard_dialogs.h"
#include "ui/messages/error_box.h"
#include "ui/retry/retry_forms.h"

namespace qm::media {

namespace {

class WizardMediaPrompts : public MediaPrompts {
 public:
  Retry AskRetryDownload() override {
    // Any value outside the listed cases falls through to GiveUp, as GiveUp itself does.
    switch (ui::AskRetryDownload()) {
      case ui::DownloadRetry::Resume: return Retry::Resume;
      case ui::DownloadRetry::NewCopy: return Retry::NewCopy;
      case ui::DownloadRetry::GiveUp: break;
    }
    return Retry::GiveUp;
  }

  bool AskRetryDownloadWithProxy(DownloadSettings& settings) override {
    ui::ProxySettings proxy{settings.proxyServer, settings.proxyPort, settings.proxyUser, settings.proxyPassword};
    bool retry = ui::AskRetryDownloadWithProxy(proxy);
    // The settings change only when the user retries. The old password is wiped before it is
    // replaced, and the form's copy is wiped in either case.
    if (retry) {
      settings.proxyServer = proxy.server;
      settings.proxyPort = proxy.port;
      settings.proxyUser = proxy.user;
      Wipe(settings.proxyPassword);
      settings.proxyPassword = proxy.password;
    }
    Wipe(proxy.password);
    return retry;
  }

  ExtractionRetry AskRetryExtraction() override {
    // The same mapping as for downloads; any unlisted value becomes GiveUp.
    switch (ui::AskRetryExtraction()) {
      case ui::ExtractionRetry::Download: return ExtractionRetry::Download;
      case ui::ExtractionRetry::Extract: return ExtractionRetry::Extract;
      case ui::ExtractionRetry::GiveUp: break;
    }
    return ExtractionRetry::GiveUp;
  }

  // Both calls forward unchanged to the wizard's error box and progress display.
  void ShowError(const std::string& caption, const std::string& text) override { ui::ShowErrorBox(caption, text); }

  void SetProgressDisplay(bool on) override { ui::SetProgressDisplay(on); }
};

}  // namespace

MediaPrompts& WizardPrompts() {
  // One instance per process, built on first use and shared by every caller.
  static WizardMediaPrompts prompts;
  return prompts;
}

}  // namespace qm::media
