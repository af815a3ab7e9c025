#include "media/receive_timeout.h"

#include <algorithm>

namespace qm::media {

ReceiveTimeoutScope::ReceiveTimeoutScope(ReceiveTimeoutValue& value, int seconds) : value_(value) {
  if (seconds <= 0) return;
  if (!value_.Read(previous_)) return;
  uint32_t limited = std::min<uint32_t>(static_cast<uint32_t>(seconds), UINT32_MAX / 1000u);
  changed_ = value_.Write(limited * 1000u);
}

ReceiveTimeoutScope::~ReceiveTimeoutScope() {
  if (!changed_) return;
  // Failures are ignored: the download is over either way.
  if (previous_)
    value_.Write(*previous_);
  else
    value_.Delete();
}

}  // namespace qm::media
