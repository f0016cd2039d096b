#pragma once
// Hand-written byte images for the recipient section tests: bytes are placed
// at explicit offsets as hex text, little-endian record words, characters or
// short strings; everything else is zero (or a given fill byte).
#include "support/byte_image.h"

#include <QByteArray>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace reciptest {

using Image = testsupport::ByteImage;
using testsupport::vec;

inline std::vector<uint8_t> slice(std::span<const uint8_t> b, size_t offset, size_t n)
{
    return std::vector<uint8_t>(b.begin() + std::ptrdiff_t(offset), b.begin() + std::ptrdiff_t(offset + n));
}
inline uint32_t le32(std::span<const uint8_t> b, size_t off)
{
    return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 | uint32_t(b[off + 3]) << 24;
}
inline uint16_t le16(std::span<const uint8_t> b, size_t off) { return uint16_t(b[off] | b[off + 1] << 8); }

// 10.1.2.3 as a record stores it: first octet in the lowest byte.
constexpr uint32_t ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
}

}  // namespace reciptest
