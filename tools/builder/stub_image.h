// The engine stub: the built setup program before a script is appended. At run time
// the engine finds its script right after the last byte of its sections, so the
// stub must end exactly there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm::builder {

// The size the engine computes for its own image: the largest raw data offset + raw
// data size over the section table, which it takes to follow a 224-byte optional
// header (a 32-bit image). Throws a BuildError when bytes are not such an image.
uint64_t StubImageSize(std::string_view bytes);

// Checks that bytes can serve as the stub: a 32-bit image that ends where its
// sections end. Anything after them (a symbol table left by an unstripped link, a
// script appended by an earlier build) would be read as part of the new script.
// Throws a BuildError saying what is wrong; name is used in the message.
void CheckStub(std::string_view bytes, const std::string& name);

}  // namespace qm::builder
