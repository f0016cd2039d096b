/*
 * Keeps the table of counties as a fixed array of entries inside a raw record and converts it to
 * and from the units' data, the older file format and JSON. An entry is in use when its location
 * number is valid, and entry 0 is the county of license. Code that writes entries sets only
 * location and parts, then relies on sanitizing to derive the state and clear the rest. Removing a
 * location leaves a gap, so positions stay stable in the record, while encode and decode pack the
 * used entries together.
 */
#include "config/county_config.h"

#include "alerts/eas_fips.h"
#include "common/bytes.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/record_fields.h"

#include <QJsonArray>

#include <algorithm>
#include <vector>

namespace tempesta::config::county_table {

using namespace record_fields;

namespace {

using bytes::field;

constexpr uint16_t kPartsMask = kAllParts;
// The state is the location number without its last three digits: 48201 / 1000 gives 48.
constexpr uint32_t kStateDivisor = 1000;

// Slot fields of the current units' data beyond number, state and parts: the
// reserved words travel as the record holds them (always zero).
constexpr size_t kSlotWord8 = 8;
constexpr size_t kSlotWord12 = 12;
constexpr size_t kSlotByte16 = 16;

// Older file format.
constexpr size_t kLegacyRowBytes = 98;
// 64 rows of 98 bytes each. A shorter COUNTIES entry is not read at all.
constexpr size_t kLegacyBytes = kEntryCount * kLegacyRowBytes;  // 6272
constexpr size_t kLegacyLocation = 0;                           // u32
constexpr size_t kLegacyParts = 8;                              // u16
constexpr size_t kLegacyLicense = 96;                           // u8, non-zero on the county of license
constexpr size_t kSideWordBytes = 4;

// Exchanges whole entries, so parts and state move along with the location.
void swapEntries(std::span<uint8_t> table, size_t a, size_t b)
{
    auto ea = entry(table, a);
    auto eb = entry(table, b);
    std::swap_ranges(ea.begin(), ea.end(), eb.begin());
}

// Leaves the state at zero. A caller must sanitize afterwards, which fills in the state and drops
// an invalid location.
void setEntry(std::span<uint8_t> table, size_t index, uint32_t location, uint16_t p)
{
    auto e = entry(table, index);
    std::fill(e.begin(), e.end(), uint8_t(0));
    bytes::setLe32(e, kLocation, location);
    bytes::setLe16(e, kParts, p);
}

// Empty for a number that is not in the location table; locationListText then shows the number
// instead.
std::string_view locationName(uint32_t location)
{
    const int row = alerts::FindLocationIndex({}, location);
    return row < 0 ? std::string_view() : alerts::kLocationTable[size_t(row)].name;
}

}  // namespace

std::span<uint8_t> entry(std::span<uint8_t> t, size_t i) { return field(t, i * kEntryBytes, kEntryBytes); }
std::span<const uint8_t> entry(std::span<const uint8_t> t, size_t i) { return field(t, i * kEntryBytes, kEntryBytes); }
uint32_t locationNumber(std::span<const uint8_t> t, size_t i) { return bytes::le32(entry(t, i), kLocation); }
uint16_t parts(std::span<const uint8_t> t, size_t i) { return bytes::le16(entry(t, i), kParts); }
// There is no separate flag for use, so a zeroed entry is a free one.
bool inUse(std::span<const uint8_t> t, size_t i) { return validLocation(locationNumber(t, i)); }

size_t countInUse(std::span<const uint8_t> t)
{
    size_t n = 0;
    for (size_t i = 0; i < kEntryCount; ++i)
        n += inUse(t, i) ? 1 : 0;
    return n;
}

void defaults(std::span<uint8_t> t) { std::fill(t.begin(), t.end(), uint8_t(0)); }

void defaultEntry(std::span<uint8_t> t, size_t i)
{
    auto e = entry(t, i);
    std::fill(e.begin(), e.end(), uint8_t(0));
}

// An invalid location clears the entry where it stands and the following entries do not move up.
// The state is always worked out again from the location, so a stored state that disagrees is
// overwritten.
void sanitizeEntry(std::span<uint8_t> t, size_t i)
{
    auto e = entry(t, i);
    const uint32_t location = bytes::le32(e, kLocation);
    if (!validLocation(location)) {
        std::fill(e.begin(), e.end(), uint8_t(0));
        return;
    }
    bytes::setLe16(e, kState, uint16_t(location / kStateDivisor));
    bytes::setLe16(e, kParts, bytes::le16(e, kParts) & kPartsMask);
    std::fill_n(e.begin() + kReserved8, kReserved8Bytes, uint8_t(0));
}

void sanitize(std::span<uint8_t> t)
{
    for (size_t i = 0; i < kEntryCount; ++i)
        sanitizeEntry(t, i);
}

int find(std::span<const uint8_t> t, uint32_t location)
{
    // Without this test a search for 0 would match the first empty entry.
    if (!validLocation(location))
        return -1;
    for (size_t i = 0; i < kEntryCount; ++i)
        if (locationNumber(t, i) == location)
            return int(i);
    return -1;
}

int find(std::span<const uint8_t> t, std::string_view locationText)
{
    const alerts::LocationRow row = alerts::FindLocation(locationText, 0);
    return find(t, row.number);
}

// A location already in the table keeps its position and has its parts replaced, not merged, so no
// duplicate arises here. A new one takes the first free entry, or gives -1 when the table is full.
// Entry 0 counts as free when empty, so the first location put into an empty table becomes the
// county of license.
int put(std::span<uint8_t> t, uint32_t location, uint16_t p)
{
    if (!validLocation(location))
        return -1;
    int index = find(t, location);
    if (index < 0) {
        for (size_t i = 0; i < kEntryCount && index < 0; ++i)
            if (!inUse(t, i))
                index = int(i);
    }
    if (index < 0)
        return -1;
    setEntry(t, size_t(index), location, p);
    sanitizeEntry(t, size_t(index));
    return index;
}

// The freed entry stays as a gap until put fills it, so the indexes of other entries remain valid.
bool remove(std::span<uint8_t> t, uint32_t location)
{
    const int index = find(t, location);
    if (index < 0)
        return false;
    defaultEntry(t, size_t(index));
    return true;
}

// The former county of license moves to the given index and is not lost. Index 0 gives false,
// since there is nothing to exchange.
bool setCountyOfLicense(std::span<uint8_t> t, size_t index)
{
    if (index == 0 || index >= kEntryCount || !inUse(t, index))
        return false;
    swapEntries(t, 0, index);
    return true;
}

// Invalid numbers are skipped. A list with no valid number, and so also an empty one, reads as
// "All Locations".
std::string locationListText(std::span<const uint32_t> locations)
{
    std::string out;
    for (uint32_t n : locations) {
        if (!validLocation(n))
            continue;
        const std::string_view name = locationName(n);
        if (!out.empty())
            out += ", ";
        out += name.empty() ? text::dec(n) : std::string(name);
    }
    return out.empty() ? std::string("All Locations") : out;
}

// An empty text means the location is not in the table.
std::string partsText(std::span<const uint8_t> t, uint32_t location)
{
    const int index = find(t, location);
    if (index < 0)
        return {};
    return alerts::SubdivisionMaskText(parts(t, size_t(index)));
}

QByteArray encode(std::span<const uint8_t> table)
{
    // Works on a sanitized copy, so the caller's record is not changed.
    std::vector<uint8_t> r = recordCopy(table, kLength);
    sanitize(r);
    std::vector<uint8_t> out(kUnitLength, 0);
    const std::span<uint8_t> o(out);
    size_t slot = 0;
    // Used entries are packed without gaps: entries 0, 2 and 5 go out as slots 0, 1 and 2. Numbers
    // are little-endian in the record and big-endian in the unit's data.
    for (size_t i = 0; i < kEntryCount; ++i) {
        if (!inUse(r, i))
            continue;
        const auto e = entry(std::span<const uint8_t>(r), i);
        auto s = field(o, kUnitSlots + slot * kEntryBytes, kEntryBytes);
        bytes::setBe32(s, kLocation, bytes::le32(e, kLocation));
        bytes::setBe16(s, kState, bytes::le16(e, kState));
        bytes::setBe16(s, kParts, bytes::le16(e, kParts));
        bytes::setBe32(s, kSlotWord8, bytes::le32(e, kSlotWord8));
        bytes::setBe32(s, kSlotWord12, bytes::le32(e, kSlotWord12));
        s[kSlotByte16] = e[kSlotByte16];
        ++slot;
    }
    // The unit expects at least one slot, even an empty one.
    out[kUnitCount] = uint8_t(std::max<size_t>(slot, 1));
    // The county of license sits in entry 0 and, when set, goes out in slot 0.
    out[kUnitLicense] = 0;
    return toByteArray(out);
}

bool decode(std::span<uint8_t> t, const QByteArray& data)
{
    // Checked before the table is cleared, so data that is too short leaves the old table in
    // place.
    if (size_t(data.size()) < kUnitLength)
        return false;
    const auto in = bytesOf(data);
    defaults(t);
    size_t next = 0;
    // Every slot is looked at, without regard to the unit's count, and valid ones are packed to
    // the front.
    for (size_t slot = 0; slot < kEntryCount; ++slot) {
        const auto s = field(in, kUnitSlots + slot * kEntryBytes, kEntryBytes);
        const uint32_t location = bytes::be32(s, kLocation);
        if (!validLocation(location))
            continue;
        setEntry(t, next++, location, bytes::be16(s, kParts));
    }
    const size_t license = in[kUnitLicense];
    // License 0 needs no exchange. An index past the table or on an empty entry is ignored, and
    // entry 0 stays as it is.
    if (license != 0 && license < kEntryCount && inUse(t, license))
        swapEntries(t, 0, license);
    sanitize(t);
    return true;
}

// Fills one entry per reply, so a full table needs a call for each index. A bad index or short
// reply changes nothing.
bool decodeOlderEntry(std::span<uint8_t> t, size_t index, const QByteArray& reply)
{
    if (index >= kEntryCount || size_t(reply.size()) < kOlderReplyMin)
        return false;
    // The reply for index 0 has other data in front, so its entry starts further in than in later
    // replies.
    const auto d = bytesOf(reply).subspan(index == 0 ? kOlderFirstEntryStart : 0);
    setEntry(t, index, bytes::be32(d, kLocation), bytes::be16(d, kOlderParts));
    sanitizeEntry(t, index);
    return true;
}

// A missing or short COUNTIES entry leaves the table all zero.
void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t, LegacySideData& side)
{
    auto t = image.record(Section::CountyTable);
    defaults(t);
    std::vector<uint8_t> rows(kLegacyBytes);
    if (!file.readEntry("COUNTIES", rows))
        return;
    const std::span<const uint8_t> all(rows);
    int license = -1;
    for (size_t i = 0; i < kEntryCount; ++i) {
        const auto row = field(all, i * kLegacyRowBytes, kLegacyRowBytes);
        const uint32_t location = bytes::le32(row, kLegacyLocation);
        setEntry(t, i, location, bytes::le16(row, kLegacyParts));
        // Kept by original row number, before the exchange below. If row 3 is the county of
        // license, table entries 0 and 3 trade places, but legacyRowLocation still finds each
        // location under its old row.
        bytes::setLe32(side.fromCounties, i * kSideWordBytes, location);
        // The first flagged row wins; flags on later rows are ignored.
        if (license < 0 && row[kLegacyLicense] != 0)
            license = int(i);
    }
    // Here -1 means no row was flagged, and row 0 is already in its place.
    if (license > 0)
        swapEntries(t, 0, size_t(license));
    sanitize(t);
}

// Returns the number as the old file held it, not checked for validity, and 0 for a row outside
// the table.
uint32_t legacyRowLocation(const LegacySideData& side, size_t row)
{
    if (row >= kEntryCount)
        return 0;
    return bytes::le32(side.fromCounties, row * kSideWordBytes);
}

// Unused entries are left out, so "index" gives the position in the table, which may differ from
// the position in the array. A countyOfLicense of 0 means entry 0 is not in use.
QJsonObject fields(std::span<const uint8_t> t)
{
    QJsonArray counties;
    for (size_t i = 0; i < kEntryCount; ++i) {
        if (!inUse(t, i))
            continue;
        const uint32_t location = locationNumber(t, i);
        QJsonObject x;
        x["index"] = int(i);
        x["locationNumber"] = qint64(location);
        x["stateNumber"] = bytes::le16(entry(t, i), kState);
        x["name"] = QString::fromUtf8(locationName(location).data(), qsizetype(locationName(location).size()));
        x["parts"] = parts(t, i);
        x["partsText"] = QString::fromStdString(alerts::SubdivisionMaskText(parts(t, i)));
        counties.append(x);
    }
    QJsonObject o;
    o["countyOfLicense"] = qint64(inUse(t, 0) ? locationNumber(t, 0) : 0);
    o["counties"] = counties;
    return o;
}

}  // namespace tempesta::config::county_table
