// Access lists of named objects (files, shares, registry keys, services, printers)
// read and written through the system's security calls, and trustees resolved to
// their identifiers.
#pragma once

#include "system/access_control.h"

namespace qm {

class Win32SecurityService : public SecurityService {
 public:
  bool IsNt() override;
  std::optional<AccessList> ReadList(SecurityObjectKind kind, const std::string& name) override;
  bool WriteList(SecurityObjectKind kind, const std::string& name, const AccessList& list) override;
  std::optional<SidBytes> Resolve(const Trustee& trustee) override;
};

// The identifier of the user the process runs as.
std::optional<SidBytes> ProcessUserSid();

}  // namespace qm
