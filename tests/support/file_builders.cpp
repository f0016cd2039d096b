/*
 * Writes and reads whole fixture files and spells single S-record lines from their parts. The
 * functions keep no state; a record is first gathered as numbers, then printed and summed in one
 * pass, so the checksum covers just the bytes on the line.
 */
#include "support/file_builders.h"

#include <cstdio>
#include <vector>

#include <QFile>

namespace testsupport {

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray SRecordLine(int type, uint32_t address, std::span<const uint8_t> data)
{
    // S0-S9: 2, 2, 3, 4, 2 (reserved), 2 and 3 (record counts), 4, 3, 2.
    constexpr int kAddressBytes[10] = {2, 2, 3, 4, 2, 2, 3, 4, 3, 2};
    const int addressBytes = kAddressBytes[type >= 0 && type <= 9 ? type : 0];
    // The count includes the checksum byte: S1 with two data bytes gives 2 + 2 + 1 = 5.
    std::vector<unsigned> all{unsigned(addressBytes + data.size() + 1)};
    for (int i = addressBytes - 1; i >= 0; --i)
        all.push_back((address >> (8 * i)) & 0xFF);
    all.insert(all.end(), data.begin(), data.end());
    unsigned sum = 0;
    QByteArray line = "S" + QByteArray::number(type);
    char pair[3];
    for (const unsigned b : all) {
        std::snprintf(pair, sizeof pair, "%02X", b & 0xFF);
        line += pair;
        sum += b;
    }
    std::snprintf(pair, sizeof pair, "%02X", ~sum & 0xFF);
    return line + pair;
}

}  // namespace testsupport
