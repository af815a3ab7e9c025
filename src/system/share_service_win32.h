// Shares through the system: disk shares by the network-management functions,
// printer shares by the printer's own settings.
#pragma once

#include "system/shares.h"

namespace qm {

class Win32ShareService : public ShareService {
 public:
  uint32_t AddDiskShare(const std::string& server, const DiskShare& share) override;
  uint32_t SharePrinter(const std::string& server, const std::string& printer, const std::string& shareName) override;
  ShareType FindShare(const std::string& server, const std::string& name) override;
  uint32_t DeleteShare(const std::string& server, const std::string& name) override;
  uint32_t UnsharePrinter(const std::string& server, const std::string& shareName) override;
};

}  // namespace qm
