#pragma once
// Hand-rolled byte builders for test fixtures. They know the file formats
// only as the tests spell them out, independently of the code under test.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace testsupport {

class Bytes {
public:
    Bytes& u8(uint8_t v)
    {
        d.append(char(v));
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Bytes& text(const std::string& s)
    {
        d.append(s.data(), qsizetype(s.size()));
        return *this;
    }
    Bytes& fill(size_t n, uint8_t v = 0)
    {
        d.append(qsizetype(n), char(v));
        return *this;
    }
    Bytes& raw(const QByteArray& b)
    {
        d.append(b);
        return *this;
    }
    // A length byte, the text, zeros up to n + 1 bytes.
    Bytes& shortString(const std::string& s, size_t n)
    {
        u8(uint8_t(s.size())).text(s);
        return fill(n - s.size());
    }
    QByteArray d;
};

// Current-format header: length 23, identification, version, block limit.
inline Bytes currentHeader(uint32_t version = 0x00060060, uint32_t blockLimit = 17)
{
    Bytes b;
    b.u8(23).text("GaleEncDecConfiguration").u32(version).u32(blockLimit);
    return b;
}

inline Bytes& block(Bytes& b, uint32_t tag1, uint32_t tag2, uint32_t version, const QByteArray& record)
{
    return b.u32(tag1).u32(tag2).u32(version).u32(uint32_t(record.size())).raw(record);
}

// Older named-section format: header then entries (length, kind, name, data).
inline Bytes legacyHeader(const std::string& ident, uint16_t major, uint16_t minor, uint32_t entries)
{
    Bytes b;
    b.u8(uint8_t(ident.size())).text(ident).fill(39 - ident.size()).u16(major).u16(minor).u32(entries);
    return b;
}
inline Bytes& legacyEntry(Bytes& b, const std::string& name, const QByteArray& data, uint32_t kind = 1)
{
    return b.u32(uint32_t(data.size())).u32(kind).u32(uint32_t(name.size())).text(name).raw(data);
}

bool writeFile(const QString& path, const QByteArray& data);
QByteArray readFile(const QString& path);

// One Motorola S-record line, written out by hand: "S", the type digit, the
// count (address + data + checksum bytes), the address (2, 3 or 4 bytes by
// type), the data, and the ones' complement of the byte sum; upper-case hex.
QByteArray SRecordLine(int type, uint32_t address, std::span<const uint8_t> data = {});

}  // namespace testsupport
