/*
 * Keeps two kinds of configuration record within their limits and converts them to and from
 * exchange bytes and JSON: a station message with its display settings, and a table of alert
 * events. For both, encode sanitizes a copy before producing bytes, while decode copies the bytes
 * in and then sanitizes the record in place. Event entries are tied by position to the rows of
 * alerts::kEventTable, which supply codes, classes and fallback values. Older replies and files
 * are mapped field by field into the same entries and then go through the same sanitizing.
 */
#include "config/eas_config.h"

#include "alerts/eas_events.h"
#include "common/bytes.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/record_fields.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <vector>

namespace tempesta::config::station_messages {

using namespace record_fields;

namespace {
constexpr uint8_t kMaxColour = 4;
constexpr uint8_t kMaxLine = 11;
// Lies one above kMaxLine on purpose of the check in sanitize: a stored 12 fails the 1-11 test and
// is set to 12 again, so sanitizing twice changes nothing.
constexpr uint8_t kDefaultLine = 12;
constexpr uint8_t kMaxJustification = 2;
constexpr uint8_t kMaxDuration = 240;
constexpr uint8_t kDefaultDuration = 30;
constexpr size_t kReservedBytes = 7;
}  // namespace

std::string text(std::span<const uint8_t> r) { return shortString(r, kText, kTextField); }
void setText(std::span<uint8_t> r, std::string_view t) { setShortString(r, kText, kTextField, t); }

void defaults(std::span<uint8_t> r)
{
    std::fill(r.begin(), r.end(), uint8_t(0));
    r[kLine] = kDefaultLine;
    r[kDuration] = kDefaultDuration;
}

// The mode is settled first because it decides the rest: an unknown mode becomes kDisabled, and a
// disabled message is reset completely, losing its text and display settings. The later checks
// therefore see only messages in use.
void sanitize(std::span<uint8_t> r)
{
    if (r[kMode] > kCrawl)
        r[kMode] = kDisabled;
    if (r[kMode] == kDisabled) {
        defaults(r);
        return;
    }
    if (r[kColour] > kMaxColour)
        r[kColour] = 0;
    if (r[kLine] < 1 || r[kLine] > kMaxLine)
        r[kLine] = kDefaultLine;
    if (r[kJustification] > kMaxJustification)
        r[kJustification] = 0;
    // Both 0 and 241 become 30; 1 and 240 are kept.
    if (r[kDuration] < 1 || r[kDuration] > kMaxDuration)
        r[kDuration] = kDefaultDuration;
    std::fill_n(r.begin() + kReserved5, kReservedBytes, uint8_t(0));
    // The length byte must be put in order before it is compared with the limit below, which
    // depends on the mode: switching a message between caption and crawl can shorten its text.
    normalizeShortString(r, kText, kTextField);
    const size_t limit = r[kMode] == kCaption ? kCaptionTextMax : kCrawlTextMax;
    if (r[kText] > limit)
        setText(r, text(r).substr(0, limit));
}

// Works on a copy, so the caller's record keeps its values even where the encoded bytes had to be
// corrected.
QByteArray encode(std::span<const uint8_t> record)
{
    std::vector<uint8_t> r = recordCopy(record, kLength);
    sanitize(r);
    return toByteArray(r);
}

bool decode(std::span<uint8_t> r, const QByteArray& data)
{
    // A short reply is refused before anything is written, leaving the record unchanged; bytes
    // beyond kLength are ignored.
    if (size_t(data.size()) < kLength)
        return false;
    std::copy_n(bytesOf(data).begin(), kLength, r.begin());
    sanitize(r);
    return true;
}

QJsonObject fields(std::span<const uint8_t> r)
{
    QJsonObject o;
    o["mode"] = r[kMode];
    o["colour"] = r[kColour];
    o["line"] = r[kLine];
    o["justification"] = r[kJustification];
    o["durationSeconds"] = r[kDuration];
    o["text"] = QString::fromStdString(text(r));
    return o;
}

}  // namespace tempesta::config::station_messages

namespace tempesta::config::event_table {

using namespace record_fields;

namespace {

constexpr uint8_t kFlagsMask = kEnabled | kSendAutomatically;
constexpr uint8_t kMaxDelay = 60;
constexpr uint8_t kDefaultDelay = 15;
constexpr uint8_t kEmergencyActionDelay = 1;  // EAN and EAT go out after one minute
constexpr size_t kEmergencyActionEntries = 2;
constexpr size_t kTestFlagEntries = 4;  // EAN, EAT, RMT and RWT start enabled and automatic
constexpr uint8_t kDefaultFlags = kSendAutomatically;
constexpr uint8_t kMaxLevel = 3;
constexpr uint8_t kByte9Mask = 0x0F;
constexpr uint8_t kMaxPriority = 15;
// Default bytes of an event row: class, unused, level, SCTE-18 priority.
constexpr size_t kDefaultClass = 0, kDefaultLevel = 2, kDefaultPriority = 3;

constexpr qsizetype kOlderReplyMin = 84;
constexpr size_t kOlderFlags = 46;
constexpr size_t kOlderDelay = 50;  // u16, low byte used
constexpr size_t kOlderPriority = 55;
constexpr uint8_t kOlderPriorityMin = 3;

constexpr size_t kLegacyRowBytes = 98;
constexpr size_t kLegacyBytes = kUsedEntries * kLegacyRowBytes;  // 6076
constexpr size_t kLegacyFlags = 48;
constexpr size_t kLegacyDelay = 52;
constexpr size_t kLegacyPriority = 57;

// Does no range check; callers pass only indexes below kUsedEntries.
const alerts::EventRow& rowOf(size_t index) { return alerts::kEventTable[index]; }

bool customCodeEntry(size_t index)
{
    return std::find(std::begin(kCustomCodeEntries), std::end(kCustomCodeEntries), index) !=
           std::end(kCustomCodeEntries);
}

// Older data says "enabled" and "automatic" in more than one bit.
uint8_t olderFlags(uint8_t v)
{
    // For example, 0x03 and 0x05 gain kSendAutomatically, while 0x01 alone does not. Surplus bits
    // may stay set here, since sanitizeEntry masks them with kFlagsMask.
    if ((v & 0x01) && (v & 0x06))
        v |= kSendAutomatically;
    return v;
}

}  // namespace

std::span<uint8_t> entry(std::span<uint8_t> r, size_t i) { return r.subspan(i * kEntryBytes, kEntryBytes); }
std::span<const uint8_t> entry(std::span<const uint8_t> r, size_t i) { return r.subspan(i * kEntryBytes, kEntryBytes); }
std::string code(std::span<const uint8_t> r, size_t i) { return shortString(entry(r, i), kCode, kCodeMax); }

void defaultEntry(std::span<uint8_t> r, size_t i)
{
    auto e = entry(r, i);
    std::fill(e.begin(), e.end(), uint8_t(0));
    if (i >= kUsedEntries)
        return;
    const auto& row = rowOf(i);
    setShortString(e, kCode, kCodeMax, row.code);
    e[kFlags] = i < kTestFlagEntries ? kFlagsMask : kDefaultFlags;
    e[kEventClass] = row.defaults[kDefaultClass];
    e[kDelay] = i < kEmergencyActionEntries ? kEmergencyActionDelay : kDefaultDelay;
    e[kLevel] = row.defaults[kDefaultLevel];
    e[kScte18Priority] = row.defaults[kDefaultPriority];
}

void defaults(std::span<uint8_t> r)
{
    for (size_t i = 0; i < kEntryCount; ++i)
        defaultEntry(r, i);
}

void sanitizeEntry(std::span<uint8_t> r, size_t i)
{
    auto e = entry(r, i);
    // Places past the used ones have no table row, so they are held at zero and must return before
    // rowOf is called.
    if (i >= kUsedEntries) {
        std::fill(e.begin(), e.end(), uint8_t(0));
        return;
    }
    const auto& row = rowOf(i);
    normalizeShortString(e, kCode, kCodeMax);
    const std::string c = shortString(e, kCode, kCodeMax);
    // A custom code survives only if its place allows one, the marker is exactly 1, and the text
    // is printable and of full length. Failing any of these restores the table's code and clears
    // the marker.
    const bool custom = customCodeEntry(i) && e[kCustomCode] == 1 && c.size() == kCodeMax && printable(c);
    if (!custom)
        setShortString(e, kCode, kCodeMax, row.code);
    e[kCustomCode] = custom ? 1 : 0;
    e[kFlags] &= kFlagsMask;
    // The class is not editable: whatever the record held is replaced from the table.
    e[kEventClass] = row.defaults[kDefaultClass];
    // There is no lower limit, so 0 stays and 61 becomes 15.
    if (e[kDelay] > kMaxDelay)
        e[kDelay] = kDefaultDelay;
    // Must follow the range check, as it overrides even a valid delay: an entry 0 set to 20 still
    // ends with 1.
    if (i < kEmergencyActionEntries)
        e[kDelay] = kEmergencyActionDelay;
    if (e[kLevel] > kMaxLevel)
        e[kLevel] = row.defaults[kDefaultLevel];
    e[kFixed8] = 0;
    e[kByte9] &= kByte9Mask;
    e[kFixed10] = 0;
    if (e[kScte18Priority] > kMaxPriority)
        e[kScte18Priority] = row.defaults[kDefaultPriority];
    std::fill(e.begin() + kFixedText, e.end(), uint8_t(0));
}

void sanitize(std::span<uint8_t> r)
{
    for (size_t i = 0; i < kEntryCount; ++i)
        sanitizeEntry(r, i);
}

QByteArray encode(std::span<const uint8_t> record)
{
    std::vector<uint8_t> r = recordCopy(record, kLength);
    sanitize(r);
    std::vector<uint8_t> out = r;
    for (size_t i = 0; i < kEntryCount; ++i) {
        auto o = entry(std::span<uint8_t>(out), i);
        // The code is read from r, where it is still a short string, and replaces the length byte
        // and characters in out with plain text.
        text::writePlainText(o.first(kCodeMax + 1), code(r, i));
    }
    return toByteArray(out);
}

bool decode(std::span<uint8_t> r, const QByteArray& data)
{
    if (size_t(data.size()) < kLength)
        return false;
    const auto in = bytesOf(data);
    std::copy_n(in.begin(), kLength, r.begin());
    // The raw copy holds the code as plain text, so it is rewritten from the input as a short
    // string. This has to happen before sanitize, which would otherwise take the first letter for
    // a length.
    for (size_t i = 0; i < kEntryCount; ++i)
        setShortString(entry(r, i), kCode, kCodeMax, text::readPlainText(entry(in, i).first(kCodeMax)));
    sanitize(r);
    return true;
}

bool decodeOlderEntry(std::span<uint8_t> r, size_t i, const QByteArray& reply)
{
    if (i >= kUsedEntries || reply.size() < kOlderReplyMin)
        return false;
    const auto& row = rowOf(i);
    const auto in = bytesOf(reply);
    // The reply must name the table's own code for this place; otherwise it is refused with the
    // entry untouched. The size check above makes this read safe to perform.
    if (std::string_view(reply.constData(), kCodeMax) != row.code)
        return false;
    auto e = entry(r, i);
    setShortString(e, kCode, kCodeMax, row.code);
    e[kCustomCode] = 0;
    e[kFlags] = olderFlags(in[kOlderFlags]);
    e[kEventClass] = row.defaults[kDefaultClass];
    e[kDelay] = uint8_t(bytes::be16(in, kOlderDelay));
    e[kLevel] = row.defaults[kDefaultLevel];
    e[kFixed8] = 0;
    e[kByte9] = 0;
    // A priority of 2 gives the table's default and 3 is kept; 16 passes here but sanitizeEntry
    // then replaces it with that default.
    e[kScte18Priority] = in[kOlderPriority] >= kOlderPriorityMin ? in[kOlderPriority] : row.defaults[kDefaultPriority];
    sanitizeEntry(r, i);
    return true;
}

void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t, LegacySideData&)
{
    auto r = image.record(Section::EventTable);
    // Set up first, so a file without a readable EVENTSDB entry leaves a complete default table.
    defaults(r);
    std::vector<uint8_t> rows(kLegacyBytes);
    if (!file.readEntry("EVENTSDB", rows))
        return;
    const std::span<const uint8_t> all(rows);
    for (size_t i = 0; i < kUsedEntries; ++i) {
        const auto row = all.subspan(i * kLegacyRowBytes, kLegacyRowBytes);
        auto e = entry(r, i);
        // Clearing also leaves the custom marker at 0, so the closing sanitize gives each row the
        // table's code for its position.
        std::fill(e.begin(), e.end(), uint8_t(0));
        setShortString(e, kCode, kCodeMax, text::readShortString(row.first(kCodeMax + 1)));
        e[kFlags] = olderFlags(row[kLegacyFlags]);
        e[kDelay] = row[kLegacyDelay];
        e[kScte18Priority] = row[kLegacyPriority];
        e[kEventClass] = rowOf(i).defaults[kDefaultClass];
        e[kLevel] = rowOf(i).defaults[kDefaultLevel];
    }
    for (size_t i = kUsedEntries; i < kEntryCount; ++i)
        std::fill(entry(r, i).begin(), entry(r, i).end(), uint8_t(0));
    sanitize(r);
}

// Reports the used entries as they stand, without sanitizing them.
QJsonObject fields(std::span<const uint8_t> r)
{
    QJsonArray events;
    for (size_t i = 0; i < kUsedEntries; ++i) {
        const auto e = entry(r, i);
        QJsonObject x;
        x["code"] = QString::fromStdString(code(r, i));
        x["enabled"] = (e[kFlags] & kEnabled) != 0;
        x["sendAutomatically"] = (e[kFlags] & kSendAutomatically) != 0;
        x["eventClass"] = e[kEventClass];
        x["delayMinutes"] = e[kDelay];
        x["level"] = e[kLevel];
        x["byte9"] = e[kByte9];
        x["scte18Priority"] = e[kScte18Priority];
        x["customCode"] = e[kCustomCode] == 1;
        events.append(x);
    }
    QJsonObject o;
    o["events"] = events;
    return o;
}

}  // namespace tempesta::config::event_table
