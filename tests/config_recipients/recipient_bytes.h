#pragma once
// Hand-written byte images for the recipient section tests: bytes are placed
// at explicit offsets as hex text, little-endian record words, characters or
// short strings; everything else is zero (or a given fill byte).
#include <QByteArray>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace reciptest {

class Image {
public:
    explicit Image(size_t size, uint8_t fill = 0) : b_(size, fill) {}

    // Hex bytes ("0F 00 3C"), spaces ignored.
    Image& at(size_t offset, std::string_view hex)
    {
        const QByteArray bytes = QByteArray::fromHex(QByteArray(hex.data(), qsizetype(hex.size())));
        for (qsizetype i = 0; i < bytes.size(); ++i)
            b_.at(offset + size_t(i)) = uint8_t(bytes[i]);
        return *this;
    }
    Image& chars(size_t offset, std::string_view s)
    {
        for (size_t i = 0; i < s.size(); ++i)
            b_.at(offset + i) = uint8_t(s[i]);
        return *this;
    }
    Image& shortString(size_t offset, std::string_view s)
    {
        b_.at(offset) = uint8_t(s.size());
        return chars(offset + 1, s);
    }
    Image& fill(size_t offset, size_t n, uint8_t v)
    {
        for (size_t i = 0; i < n; ++i)
            b_.at(offset + i) = v;
        return *this;
    }
    // A record word as it lies in memory (little-endian).
    Image& le32(size_t offset, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b_.at(offset + size_t(i)) = uint8_t(v >> (8 * i));
        return *this;
    }
    Image& le16(size_t offset, uint16_t v)
    {
        b_.at(offset) = uint8_t(v);
        b_.at(offset + 1) = uint8_t(v >> 8);
        return *this;
    }
    Image& byte(size_t offset, uint8_t v)
    {
        b_.at(offset) = v;
        return *this;
    }
    // Places another image inside this one.
    Image& put(size_t offset, const Image& other)
    {
        for (size_t i = 0; i < other.b_.size(); ++i)
            b_.at(offset + i) = other.b_[i];
        return *this;
    }

    std::vector<uint8_t>& bytes() { return b_; }
    const std::vector<uint8_t>& bytes() const { return b_; }
    QByteArray qbytes() const { return QByteArray(reinterpret_cast<const char*>(b_.data()), qsizetype(b_.size())); }
    std::span<uint8_t> span() { return b_; }
    std::span<uint8_t> span(size_t offset, size_t n) { return std::span<uint8_t>(b_).subspan(offset, n); }
    operator std::span<uint8_t>() { return b_; }
    operator std::span<const uint8_t>() const { return b_; }

private:
    std::vector<uint8_t> b_;
};

inline std::vector<uint8_t> vec(const QByteArray& a)
{
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(a.constData()),
                                reinterpret_cast<const uint8_t*>(a.constData()) + a.size());
}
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
