#pragma once
// Hand-written byte images for the list section tests: hex bytes and
// characters placed at explicit offsets, everything else zero (or a fill).
#include <QByteArray>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace listtest {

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
    Image& byte(size_t offset, uint8_t v)
    {
        b_.at(offset) = v;
        return *this;
    }

    std::vector<uint8_t>& bytes() { return b_; }
    const std::vector<uint8_t>& bytes() const { return b_; }
    QByteArray qbytes() const { return QByteArray(reinterpret_cast<const char*>(b_.data()), qsizetype(b_.size())); }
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

inline QByteArray hex(std::string_view h) { return QByteArray::fromHex(QByteArray(h.data(), qsizetype(h.size()))); }

}  // namespace listtest
