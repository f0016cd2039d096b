#pragma once
// The older site database ("AUsites.dat"): a title, a version and 128-byte
// site records. Read only; converted into sites once.
#include <QByteArray>
#include <cstdint>
#include <vector>

namespace tempesta::app {

inline constexpr char kSiteDatabaseFileName[] = "AUsites.dat";

struct SiteDatabaseRecord {
    uint16_t number = 0;
    uint16_t tcpPort = 0;
    uint32_t ip = 0;
    QByteArray phone;
    QByteArray name;
};

// The records a database holds under the reader's count rules; empty for a
// wrong title, a version outside 1-4 or a file shorter than 176 bytes.
std::vector<SiteDatabaseRecord> parseSiteDatabase(const QByteArray& data);

}  // namespace tempesta::app
