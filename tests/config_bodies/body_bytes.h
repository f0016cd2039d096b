#pragma once
// Hand-written byte images for the section body tests: a record or a reply is
// written as hex bytes and characters placed at explicit offsets, everything
// else zero. Legacy configuration files are built the same way.
#include "support/byte_image.h"

#include <QByteArray>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace bodytest {

using Image = testsupport::ByteImage;
using testsupport::vec;

// A byte at an offset: the in and out columns of the sanitize tables.
using Bytes = std::vector<std::pair<size_t, uint8_t>>;

inline void put(std::span<uint8_t> r, const Bytes& values)
{
    for (const auto& [off, v] : values)
        r[off] = v;
}

// An older named-section file: the identification, version 6.minor and the
// entries as given, after a "MAININFO" entry that carries the data version.
inline QByteArray legacyFile(std::vector<std::pair<QByteArray, QByteArray>> entries, uint16_t minor = 0x5A)
{
    auto le32 = [](QByteArray& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(char(v >> (8 * i)));
    };
    QByteArray mainInfo(269, '\0');
    mainInfo[0] = 6;
    mainInfo[2] = char(minor & 0xFF);
    mainInfo[3] = char(minor >> 8);
    entries.insert(entries.begin(), {"MAININFO", mainInfo});

    const QByteArray ident = "Tempesta MANAGEMENT SOFTWARE CONFIG";
    QByteArray f(48, '\0');
    f[0] = char(ident.size());
    f.replace(1, ident.size(), ident);
    f[40] = 6;
    f[42] = char(minor & 0xFF);
    f[43] = char(minor >> 8);
    const uint32_t count = uint32_t(entries.size());
    for (int i = 0; i < 4; ++i)
        f[44 + i] = char(count >> (8 * i));
    for (const auto& [name, data] : entries) {
        le32(f, uint32_t(data.size()));
        le32(f, 1);
        le32(f, uint32_t(name.size()));
        f.append(name);
        f.append(data);
    }
    return f;
}

}  // namespace bodytest
