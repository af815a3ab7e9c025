// The receive time-out of the system's URL download functions is a value of the
// user's Internet settings ("ReceiveTimeout", milliseconds), shared by every
// program of the user. A download with the light transport sets it for its own
// duration only and then puts back what was there, or removes it again when
// there was nothing.
#pragma once

#include <cstdint>
#include <optional>

namespace qm::media {

// The registry value (the engine's is in receive_timeout_win32.cpp).
class ReceiveTimeoutValue {
 public:
  virtual ~ReceiveTimeoutValue() = default;
  // The value now: nothing inside when absent; false when the key cannot be
  // opened or created for reading and writing.
  virtual bool Read(std::optional<uint32_t>& value) = 0;
  virtual bool Write(uint32_t milliseconds) = 0;
  virtual void Delete() = 0;
};

class ReceiveTimeoutScope {
 public:
  // seconds 0 leaves the value alone.
  ReceiveTimeoutScope(ReceiveTimeoutValue& value, int seconds);
  ~ReceiveTimeoutScope();
  ReceiveTimeoutScope(const ReceiveTimeoutScope&) = delete;
  ReceiveTimeoutScope& operator=(const ReceiveTimeoutScope&) = delete;

 private:
  ReceiveTimeoutValue& value_;
  bool changed_ = false;
  std::optional<uint32_t> previous_;
};

}  // namespace qm::media
