// SHA-1 (FIPS 180-4), used only to derive stable identifiers from names: a build
// must give the same command GUIDs and header ids every time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qm::builder {

using Sha1Digest = std::array<uint8_t, 20>;

Sha1Digest Sha1(std::string_view data);

}  // namespace qm::builder
