/*
 * Turns the bytes of an older site database into records, checking title, version and size first
 * and returning an empty list when they do not fit.
 */
#include "app/core/site_database.h"

#include "common/bytes.h"
#include "common/text.h"

#include <algorithm>
#include <span>

namespace tempesta::app {

namespace {
constexpr qsizetype kRecordsOffset = 48;
constexpr qsizetype kRecordBytes = 128;
constexpr qsizetype kMinFileBytes = 176;
}  // namespace

std::vector<SiteDatabaseRecord> parseSiteDatabase(const QByteArray& data)
{
    std::vector<SiteDatabaseRecord> records;
    const std::span<const uint8_t> b(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    const bool titleOk = data.size() >= kMinFileBytes && b[0] == 34 &&
                         (data.mid(1, 34) == "Tempesta SITE INFORMATION DATABASE" ||
                          data.mid(1, 34) == "Aurorine SITE INFORMATION DATABASE");
    if (!titleOk || bytes::le16(b, 40) < 1 || bytes::le16(b, 40) > 4)
        return records;
    const qint64 k = (data.size() - kRecordsOffset) / kRecordBytes;
    // The last slot is left unread once there are two or more: 688 bytes give k = 5 and four
    // records. A 176-byte file gives k = 1 and still yields one; 127 is the cap.
    const qint64 limit = k <= 128 ? std::max<qint64>(1, k - 1) : 127;
    for (qint64 i = 0; i < limit; ++i) {
        const auto r = b.subspan(size_t(kRecordsOffset + i * kRecordBytes), kRecordBytes);
        SiteDatabaseRecord rec{bytes::le16(r, 0), bytes::le16(r, 2), bytes::le32(r, 4),
                               QByteArray::fromStdString(text::readShortString(r.subspan(72, 24))),
                               QByteArray::fromStdString(text::readShortString(r.subspan(96, 32)))};
        // The first record is kept whatever it holds; a later one without a valid number or name
        // ends the list.
        if (i > 0 && (rec.number == 0 || rec.number >= 256 || rec.name.isEmpty()))
            break;
        records.push_back(std::move(rec));
    }
    return records;
}

}  // namespace tempesta::app
