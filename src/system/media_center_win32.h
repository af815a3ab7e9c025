// Media Center keys in the machine's registry, in the view of the bitness mode.
#pragma once

#include "system/media_center.h"

namespace qm {

class Win32MediaCenterRegistry : public MediaCenterRegistry {
 public:
  bool WriteKey(const std::string& bitnessMode, const std::string& key,
                const std::vector<MediaCenterValue>& values) override;
  bool KeyExists(const std::string& bitnessMode, const std::string& key) override;
  void DeleteKey(const std::string& bitnessMode, const std::string& key) override;
};

}  // namespace qm
