#pragma once
// Hand-written byte images for record and reply tests: hex bytes, record
// words, characters and short strings placed at explicit offsets; everything
// else zero (or a given fill byte).
#include <QByteArray>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace testsupport {

class ByteImage {
public:
    explicit ByteImage(size_t size, uint8_t fill = 0) : b_(size, fill) {}

    // Hex bytes ("0F 00 3C"), spaces ignored.
    ByteImage& at(size_t offset, std::string_view hex)
    {
        const QByteArray bytes = QByteArray::fromHex(QByteArray(hex.data(), qsizetype(hex.size())));
        for (qsizetype i = 0; i < bytes.size(); ++i)
            b_.at(offset + size_t(i)) = uint8_t(bytes[i]);
        return *this;
    }
    // Characters as they are.
    ByteImage& chars(size_t offset, std::string_view s)
    {
        for (size_t i = 0; i < s.size(); ++i)
            b_.at(offset + i) = uint8_t(s[i]);
        return *this;
    }
    // A short string: length byte, then the characters.
    ByteImage& shortString(size_t offset, std::string_view s)
    {
        b_.at(offset) = uint8_t(s.size());
        return chars(offset + 1, s);
    }
    ByteImage& fill(size_t offset, size_t n, uint8_t v)
    {
        for (size_t i = 0; i < n; ++i)
            b_.at(offset + i) = v;
        return *this;
    }
    // Record words as they lie in memory (little-endian).
    ByteImage& le32(size_t offset, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b_.at(offset + size_t(i)) = uint8_t(v >> (8 * i));
        return *this;
    }
    ByteImage& le16(size_t offset, uint16_t v)
    {
        b_.at(offset) = uint8_t(v);
        b_.at(offset + 1) = uint8_t(v >> 8);
        return *this;
    }
    ByteImage& byte(size_t offset, uint8_t v)
    {
        b_.at(offset) = v;
        return *this;
    }
    // Places another image inside this one.
    ByteImage& put(size_t offset, const ByteImage& other)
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

inline QByteArray hexBytes(std::string_view h)
{
    return QByteArray::fromHex(QByteArray(h.data(), qsizetype(h.size())));
}

}  // namespace testsupport
