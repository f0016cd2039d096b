#pragma once
// Bounds-checked little- and big-endian field access over byte images. Records
// are byte images; their fields are read and written through these helpers so
// that bytes a module does not understand survive untouched.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace tempesta::bytes {

inline void check(std::span<const uint8_t> b, size_t off, size_t n)
{
    if (off > b.size() || n > b.size() - off)
        throw std::out_of_range("field outside record");
}

// A bounds-checked slice: an index or a count that came in wrong throws
// instead of reaching past the bytes.
template <typename T>
std::span<T> field(std::span<T> s, size_t offset, size_t n)
{
    check(s, offset, n);
    return s.subspan(offset, n);
}

inline uint16_t le16(std::span<const uint8_t> b, size_t off)
{
    check(b, off, 2);
    return uint16_t(b[off] | (b[off + 1] << 8));
}
inline uint32_t le32(std::span<const uint8_t> b, size_t off)
{
    check(b, off, 4);
    return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 | uint32_t(b[off + 3]) << 24;
}
inline uint16_t be16(std::span<const uint8_t> b, size_t off)
{
    check(b, off, 2);
    return uint16_t((b[off] << 8) | b[off + 1]);
}
inline uint32_t be32(std::span<const uint8_t> b, size_t off)
{
    check(b, off, 4);
    return uint32_t(b[off]) << 24 | uint32_t(b[off + 1]) << 16 | uint32_t(b[off + 2]) << 8 | uint32_t(b[off + 3]);
}
inline void setLe16(std::span<uint8_t> b, size_t off, uint16_t v)
{
    check(b, off, 2);
    b[off] = uint8_t(v);
    b[off + 1] = uint8_t(v >> 8);
}
inline void setLe32(std::span<uint8_t> b, size_t off, uint32_t v)
{
    check(b, off, 4);
    for (int i = 0; i < 4; ++i)
        b[off + size_t(i)] = uint8_t(v >> (8 * i));
}
inline void setBe16(std::span<uint8_t> b, size_t off, uint16_t v)
{
    check(b, off, 2);
    b[off] = uint8_t(v >> 8);
    b[off + 1] = uint8_t(v);
}
inline void setBe32(std::span<uint8_t> b, size_t off, uint32_t v)
{
    check(b, off, 4);
    for (int i = 0; i < 4; ++i)
        b[off + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

}  // namespace tempesta::bytes
