// Late-bound automation over IDispatch: objects created by ProgID, properties
// and methods called by name, enumerations through the standard enumerator.
#pragma once

#include "system/iis_automation.h"

namespace qm {

class Win32Automation : public AutomationFactory {
 public:
  AutomationRef Create(const std::string& progId) override;
};

}  // namespace qm
