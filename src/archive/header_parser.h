// Reader of the 7z header structures (signature header, header, streams info).
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/archive_database.h"

namespace qm::archive {

constexpr size_t kSignatureHeaderSize = 32;

struct SignatureHeader {
  uint64_t nextHeaderOffset = 0;  // from the end of the signature header
  uint64_t nextHeaderSize = 0;
  uint32_t nextHeaderCrc = 0;
};

// Checks the signature and the start header's CRC. Fails with BadArchive.
SignatureHeader ParseSignatureHeader(const uint8_t* data, size_t size);

enum class HeaderKind { Plain, Encoded };

// The first byte of a next header says which kind it is.
HeaderKind HeaderKindOf(const uint8_t* data, size_t size);

// Parses a plain header (starting with its kHeader byte) into a database; the
// packed stream offsets are left for the caller, who knows the file size.
Database ParseHeader(const uint8_t* data, size_t size);

// Parses an encoded header: the streams info of the folder that holds the real
// header.
StreamsInfo ParseEncodedHeader(const uint8_t* data, size_t size);

}  // namespace qm::archive
