// The media commands of the engine, over its own services.
#include "media/media_commands.h"
#include "media/media_services_win32.h"
#include "ui/workers/command_workers.h"

namespace qm::media {

namespace {

// Adapts the free transport functions to the Transports interface; each method forwards its
// arguments unchanged.
class SystemTransportPair : public Transports {
 public:
  bool Light(const DownloadRequest& request, const DownloadProgress& progress, bool& available) override {
    return LightDownload(request, progress, available);
  }
  bool HttpClient(const DownloadRequest& request, const DownloadProgress& progress) override {
    return HttpClientDownload(request, progress);
  }
  void ForgetCachedCopy(const std::string& url) override { ForgetLightDownload(url); }
};

}  // namespace

Transports& SystemTransports() {
  // A function-local static is built on first use, so every table registered in the process shares
  // this one instance.
  static SystemTransportPair transports;
  return transports;
}

MediaServices& EngineMediaServices() {
  // Built once from the other engine singletons; every later registration reuses this same set of
  // services.
  static MediaServices services{SystemMediaFilesInstance(), LibraryArchiveAccess(), SystemTransports(),
                                ProcessTransportMode(), WizardPrompts(), ui::CommandWorkers()};
  return services;
}

CommandMediaProvider RegisterMediaCommands(CommandTable& table) {
  return RegisterMediaCommands(table, EngineMediaServices());
}

}  // namespace qm::media
