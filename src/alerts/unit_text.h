#pragma once
// The unit reads 8-bit text. Characters beyond that range become "?" before
// any length is taken, so a length field always counts the bytes that go out.
#include <QString>
#include <cstdint>
#include <vector>

namespace tempesta::alerts {

inline std::vector<uint8_t> UnitTextBytes(const QString& text)
{
    const QByteArray b = text.toLatin1();
    return std::vector<uint8_t>(b.begin(), b.end());
}

}  // namespace tempesta::alerts
