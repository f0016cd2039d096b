#include "config/system_config.h"

#include "common/bytes.h"
#include "common/text.h"
#include "common/time_zones.h"
#include "config/config_file.h"
#include "config/record_fields.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tempesta::config::system_info {

using namespace record_fields;

namespace {

constexpr uint16_t kDefaultTimeZone = 1;
constexpr int16_t kMaxClockCorrection = 900;
constexpr uint8_t kPrinterOn = 1;
constexpr uint8_t kPrinterMaxLines = 120;
constexpr uint8_t kPrinterMinLines = 60;
constexpr std::array<uint8_t, 4> kFixed15Bytes = {120, 8, 0, 0};
constexpr uint16_t kFixed32Value = 1;
constexpr uint8_t kDefaultLanguage = 1;  // English
constexpr uint8_t kMaxLanguage = 3;      // English and Spanish
constexpr uint8_t kMaxEanText = 2;
// Serves as the upper limit too: sanitize accepts channels 1 to 6.
constexpr uint8_t kDefaultEanChannel = 6;
constexpr std::array<uint8_t, 2> kReserved34Head = {3, 1};
constexpr char kDefaultUnitNumber[] = "0";
constexpr char kDefaultOriginator[] = "EAS";
constexpr char kDefaultStationId[] = "Tempesta";
constexpr std::array<std::string_view, 3> kOriginators = {"CIV", "EAS", "WXR"};

// Manned hours: first day, last day, first hour, last hour.
constexpr std::array<uint8_t, 4> kMannedDefaults = {0, 0, 0, 0};
// Automatic RWT window: earliest day, latest day, earliest hour, latest hour.
constexpr std::array<uint8_t, 4> kRwtDefaults = {1, 7, 0, 23};
constexpr uint8_t kRwtEarliestDayMax = 5, kRwtLatestDayMin = 3, kRwtLatestDayMax = 7;
constexpr uint8_t kRwtEarliestHourMax = 20, kRwtLatestHourMin = 3, kRwtLatestHourMax = 23;
// The spans fit the limits above: 5 + 2 = 7 and 20 + 3 = 23 at the top, 3 - 2 = 1 and 3 - 3 = 0 at
// the bottom. Moving one end of a window by the span therefore cannot push it out of its own
// range; keep this true when changing one of these numbers.
constexpr uint8_t kRwtMinDaySpan = 2, kRwtMinHourSpan = 3;

// The u16 fields that travel big-endian.
constexpr std::array<size_t, 5> kWire16 = {kOperatingMode, kTimeZone, kClockCorrection, kLogOptions, kFixed32};

// The rows of kTexts drive the clean-up and both conversions, so a text field missing there would
// travel as a short string.
struct TextField {
    size_t offset;
    size_t max;
};
constexpr std::array<TextField, 5> kTexts = {{
    {kUnitNumber, kUnitNumberMax},
    {kOriginator, kOriginatorMax},
    {kStationId, kStationIdMax},
    {kLocalArea, kLocalAreaMax},
    {kSiteName, kSiteNameMax},
}};

// Older file format entries.
constexpr size_t kLegacySystemBytes = 57;
constexpr size_t kLegacySystemUnitNumber = 10;       // u16
constexpr size_t kLegacySystemTimeZone = 24;         // u16
constexpr size_t kLegacySystemClockCorrection = 26;  // i16
constexpr size_t kLegacyEasBytes = 33;
constexpr size_t kLegacyEasOriginator = 8;  // short string, first 3 characters
constexpr size_t kLegacyEasOriginatorField = 5;
constexpr size_t kLegacyEasStationId = 13;  // short string, at most 8 characters
constexpr size_t kLegacyEasStationIdField = 15;

// Older units' replies.
constexpr qsizetype kOlderSystemMin = 16;
// The last byte used is latestHour at offset 31, hence 32.
constexpr qsizetype kOlderStationMin = 32;

// Bytes shared by the older station reply and the older file's EAS entry.
struct StationBytes {
    // Offsets into the source, not into the record. One copy routine can so serve both layouts,
    // whose RWT bytes lie one place apart.
    size_t mode, delay, reserved24, rwt, earliestDay, earliestHour, latestDay, latestHour;
};
constexpr StationBytes kOlderStation = {0, 6, 7, 27, 28, 29, 30, 31};
constexpr StationBytes kLegacyEas = {0, 6, 7, 28, 29, 30, 31, 32};

// Copies without a bounds check. The four-byte defaults written through it rely on the manned
// fields, and likewise the RWT fields, lying side by side in the order of their arrays.
void setBytes(std::span<uint8_t> r, size_t offset, std::span<const uint8_t> values)
{
    std::copy(values.begin(), values.end(), r.begin() + std::ptrdiff_t(offset));
}

// The two modes that depend on manned hours survive only with a valid range of days; otherwise the
// mode falls back to always manual. In the remaining modes the hours have no use and are set to
// zero, and an unknown mode becomes always automatic.
void sanitizeMannedHours(std::span<uint8_t> r)
{
    uint16_t mode = bytes::le16(r, kOperatingMode);
    if (mode > kAutomaticWhenUnmanned)
        mode = kAlwaysAutomatic;
    if (mode == kManualWhenManned || mode == kAutomaticWhenUnmanned) {
        const uint8_t first = r[kFirstMannedDay];
        // Cut to 7 before the comparison: days 2 to 9 become 2 to 7. A last day of 0 fails the
        // test below, since the first day is at least 1.
        uint8_t last = std::min<uint8_t>(r[kLastMannedDay], 7);
        if (first < 1 || first > 7 || first > last) {
            setBytes(r, kFirstMannedDay, kMannedDefaults);
            mode = kAlwaysManual;
        } else {
            r[kLastMannedDay] = last;
            uint8_t firstHour = r[kFirstMannedHour] > 23 ? 0 : r[kFirstMannedHour];
            const uint8_t lastHour = r[kLastMannedHour] > 23 ? 0 : r[kLastMannedHour];
            // Hours do not run past midnight: 22 to 6 becomes 6 to 6. Because an hour above 23 has
            // already turned into 0, 8 to 24 ends as 0 to 0.
            if (firstHour > lastHour)
                firstHour = lastHour;
            r[kFirstMannedHour] = firstHour;
            r[kLastMannedHour] = lastHour;
        }
    } else {
        setBytes(r, kFirstMannedDay, kMannedDefaults);
    }
    bytes::setLe16(r, kOperatingMode, mode);
}

// Keeps `latest - earliest >= span`: the earliest value moves down, unless the
// latest value is below its own minimum, then the latest moves up.
void keepSpan(uint8_t& earliest, uint8_t& latest, uint8_t span, uint8_t latestMin)
{
    // The sum is computed as int, so it cannot wrap at 255.
    if (latest >= earliest + span)
        return;
    if (latest < latestMin)
        latest = uint8_t(earliest + span);
    else
        earliest = uint8_t(latest - span);
}

void sanitizeRwt(std::span<uint8_t> r)
{
    if (r[kAutomaticRwt] > kRwtSelectedCounties)
        r[kAutomaticRwt] = kRwtDisabled;
    // Switching the automatic RWT off also drops its window, so turning it on again starts from
    // day 1 to 7, hour 0 to 23.
    if (r[kAutomaticRwt] == kRwtDisabled) {
        setBytes(r, kRwtEarliestDay, kRwtDefaults);
        return;
    }
    uint8_t earliestDay = r[kRwtEarliestDay], latestDay = r[kRwtLatestDay];
    uint8_t earliestHour = r[kRwtEarliestHour], latestHour = r[kRwtLatestHour];
    // A value out of range is replaced by its default and not by the nearest limit: an earliest
    // day of 6 becomes 1, a latest day of 2 becomes 7.
    if (earliestDay < 1 || earliestDay > kRwtEarliestDayMax)
        earliestDay = kRwtDefaults[0];
    if (latestDay < kRwtLatestDayMin || latestDay > kRwtLatestDayMax)
        latestDay = kRwtDefaults[1];
    if (earliestHour > kRwtEarliestHourMax)
        earliestHour = kRwtDefaults[2];
    if (latestHour < kRwtLatestHourMin || latestHour > kRwtLatestHourMax)
        latestHour = kRwtDefaults[3];
    // Needs the range checks above, which leave the latest day and hour at 3 or more, so the
    // subtraction cannot go below zero. Days 5 to 6 become 4 to 6, hours 20 to 21 become 18 to 21.
    keepSpan(earliestDay, latestDay, kRwtMinDaySpan, kRwtLatestDayMin);
    keepSpan(earliestHour, latestHour, kRwtMinHourSpan, kRwtLatestHourMin);
    r[kRwtEarliestDay] = earliestDay;
    r[kRwtLatestDay] = latestDay;
    r[kRwtEarliestHour] = earliestHour;
    r[kRwtLatestHour] = latestHour;
}

// A text ends at its first character outside 32-126, as the unit reads it.
std::string cutAtUnprintable(std::string s)
{
    const auto it = std::find_if(s.begin(), s.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 32 || b > 126;
    });
    // Without such a character the iterator is the end and nothing is erased.
    s.erase(it, s.end());
    return s;
}

void sanitizeTexts(std::span<uint8_t> r)
{
    // Done for the five texts before the first one is read back below. The local area and the site
    // name get no further treatment.
    for (const TextField& t : kTexts)
        normalizeShortString(r, t.offset, t.max);

    // A text that starts with an unprintable character is cut to nothing and so becomes "0" as
    // well.
    std::string unit = cutAtUnprintable(unitNumber(r));
    setShortString(r, kUnitNumber, kUnitNumberMax, unit.empty() ? kDefaultUnitNumber : unit);

    // Must equal one of the three codes exactly; lower case or an extra character leads to "EAS".
    const std::string orig = originator(r);
    if (std::find(kOriginators.begin(), kOriginators.end(), orig) == kOriginators.end())
        setShortString(r, kOriginator, kOriginatorMax, kDefaultOriginator);

    // The station identifier goes into every EAS header: always 8 characters,
    // and none of the header's punctuation (double quote through full stop).
    std::string id = cutAtUnprintable(stationId(r));
    id.resize(kStationIdMax, ' ');
    // Codes 34 to 46 include the plus and the hyphen, which separate the parts of an EAS header,
    // so one inside the identifier would shift what follows. "KABC-FM" becomes "KABC FM" and a
    // trailing space.
    for (char& c : id)
        if (c >= 34 && c <= 46)
            c = ' ';
    setShortString(r, kStationId, kStationIdMax, id);
}

// Shortens to the field sizes but checks no characters; that is left to the sanitize that both
// callers run afterwards.
void setOriginatorAndStation(std::span<uint8_t> r, std::string_view orig, std::string_view id)
{
    setShortString(r, kOriginator, kOriginatorMax, orig.substr(0, kOriginatorMax));
    setShortString(r, kStationId, kStationIdMax, id.substr(0, kStationIdMax));
}

// The mode is one byte in the source and two in the record. Nothing is range-checked, and `src`
// must reach past the highest offset in `at`, which the callers see to through their minimum
// lengths and buffer sizes.
void takeStationBytes(std::span<uint8_t> r, std::span<const uint8_t> src, const StationBytes& at)
{
    bytes::setLe16(r, kOperatingMode, src[at.mode]);
    r[kAnalogDelay] = src[at.delay];
    r[kReserved24] = src[at.reserved24];
    r[kAutomaticRwt] = src[at.rwt];
    r[kRwtEarliestDay] = src[at.earliestDay];
    r[kRwtEarliestHour] = src[at.earliestHour];
    r[kRwtLatestDay] = src[at.latestDay];
    r[kRwtLatestHour] = src[at.latestHour];
}

}  // namespace

std::string siteName(std::span<const uint8_t> r) { return shortString(r, kSiteName, kSiteNameMax); }
void setSiteName(std::span<uint8_t> r, std::string_view n) { setShortString(r, kSiteName, kSiteNameMax, n); }
std::string unitNumber(std::span<const uint8_t> r) { return shortString(r, kUnitNumber, kUnitNumberMax); }
std::string originator(std::span<const uint8_t> r) { return shortString(r, kOriginator, kOriginatorMax); }
std::string stationId(std::span<const uint8_t> r) { return shortString(r, kStationId, kStationIdMax); }
std::string localArea(std::span<const uint8_t> r) { return shortString(r, kLocalArea, kLocalAreaMax); }

void defaults(std::span<uint8_t> r)
{
    std::fill(r.begin(), r.end(), uint8_t(0));
    bytes::setLe16(r, kTimeZone, kDefaultTimeZone);
    setBytes(r, kFixed15, kFixed15Bytes);
    setBytes(r, kRwtEarliestDay, kRwtDefaults);
    r[kLanguage] = kDefaultLanguage;
    r[kEanChannel] = kDefaultEanChannel;
    bytes::setLe16(r, kFixed32, kFixed32Value);
    // Sets the first two bytes and leaves the rest zero. sanitize does not touch this field, so
    // values received from a unit are kept.
    setBytes(r, kReserved34, kReserved34Head);
    setShortString(r, kUnitNumber, kUnitNumberMax, kDefaultUnitNumber);
    setShortString(r, kOriginator, kOriginatorMax, kDefaultOriginator);
    setShortString(r, kStationId, kStationIdMax, kDefaultStationId);
}

// Works on the little-endian layout, so it has to run before the swap in encode and after the one
// in decode.
void sanitize(std::span<uint8_t> r)
{
    sanitizeMannedHours(r);
    if (bytes::le16(r, kTimeZone) >= unit_time::kTimeZoneCount)
        bytes::setLe16(r, kTimeZone, kDefaultTimeZone);
    // Stored as u16 but meant as signed: 0xFFFF is -1 and stays. A value past the limit becomes 0,
    // not 900.
    if (const auto c = int16_t(bytes::le16(r, kClockCorrection)); c < -kMaxClockCorrection || c > kMaxClockCorrection)
        bytes::setLe16(r, kClockCorrection, 0);
    bytes::setLe16(r, kReserved10, 0);
    // Keeps the two known options and drops the other bits.
    bytes::setLe16(r, kLogOptions, bytes::le16(r, kLogOptions) & (kLogUserActivity | kLogNetworkDevices));
    // Accepted are 0, 1 and 60 to 120; 30 or 121, for example, becomes 1.
    if (const uint8_t p = r[kPrinterMode]; (p >= 1 && p < kPrinterMinLines) || p > kPrinterMaxLines)
        r[kPrinterMode] = kPrinterOn;
    setBytes(r, kFixed15, kFixed15Bytes);
    sanitizeRwt(r);
    r[kReserved27] = 0;
    if (r[kLanguage] == 0 || r[kLanguage] > kMaxLanguage)
        r[kLanguage] = kDefaultLanguage;
    if (r[kEanText] > kMaxEanText)
        r[kEanText] = 0;
    if (r[kEanChannel] == 0 || r[kEanChannel] > kDefaultEanChannel)
        r[kEanChannel] = kDefaultEanChannel;
    bytes::setLe16(r, kFixed32, kFixed32Value);
    sanitizeTexts(r);
}

QByteArray encode(std::span<const uint8_t> record)
{
    std::vector<uint8_t> r = recordCopy(record, kLength);
    sanitize(r);
    // Starts as a full copy, so single-byte fields travel unchanged and just the 16-bit numbers
    // and the texts need converting.
    std::vector<uint8_t> out = r;
    for (size_t off : kWire16)
        swap16(out, off);
    // Reads from `r` and writes to `out`, so a conversion cannot read bytes it has already
    // replaced.
    for (const TextField& t : kTexts)
        shortToPlain(r, out, t.offset, t.max);
    return toByteArray(out);
}

bool decode(std::span<uint8_t> r, const QByteArray& data)
{
    // Tested before the first write, so a short reply leaves the record untouched. Extra bytes at
    // the end are ignored.
    if (size_t(data.size()) < kLength)
        return false;
    const auto in = bytesOf(data).first(kLength);
    std::copy(in.begin(), in.end(), r.begin());
    for (size_t off : kWire16)
        swap16(r, off);
    // The texts come from the reply itself, since `r` is being rewritten in place.
    for (const TextField& t : kTexts)
        plainToShort(in, r, t.offset, t.max);
    sanitize(r);
    return true;
}

bool decodeOlder(std::span<uint8_t> r, const QByteArray& systemReply, const QByteArray& stationReply)
{
    if (systemReply.size() < kOlderSystemMin || stationReply.size() < kOlderStationMin)
        return false;
    const auto sys = bytesOf(systemReply);
    const auto st = bytesOf(stationReply);
    // The older replies lack fields such as language and EAN settings, which keep their defaults.
    defaults(r);
    setShortString(r, kUnitNumber, kUnitNumberMax, text::dec(bytes::be16(sys, 5)));
    // Zone and correction occupy bytes 16 to 18, so 19 bytes are needed. A shorter reply of at
    // least 16 is still accepted and leaves zone 1 and correction 0.
    if (systemReply.size() > 18) {
        bytes::setLe16(r, kTimeZone, sys[16]);
        bytes::setLe16(r, kClockCorrection, bytes::be16(sys, 17));
    }
    takeStationBytes(r, st, kOlderStation);
    // Fixed-width texts: the originator in bytes 8 to 10, the station identifier in bytes 12 to
    // 19.
    setOriginatorAndStation(r, text::readPlainText(st.subspan(8, 3)), text::readPlainText(st.subspan(12, 8)));
    sanitize(r);
    return true;
}

void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t, LegacySideData&)
{
    auto r = image.record(Section::SystemConfig);
    // Comes before reading, so a file without these entries still leaves a complete default
    // record.
    defaults(r);
    std::array<uint8_t, kLegacySystemBytes> sys{};
    std::array<uint8_t, kLegacyEasBytes> eas{};
    // Both entries are required before a value is taken, so the record is not left half converted.
    if (!file.readEntry("SYSTEMRC", sys) || !file.readEntry("EAS CNFG", eas))
        return;
    // The file's numbers are little-endian like the record's, in contrast to the older replies, so
    // no byte swap is needed.
    bytes::setLe16(r, kTimeZone, bytes::le16(sys, kLegacySystemTimeZone));
    bytes::setLe16(r, kClockCorrection, bytes::le16(sys, kLegacySystemClockCorrection));
    setShortString(r, kUnitNumber, kUnitNumberMax, text::dec(bytes::le16(sys, kLegacySystemUnitNumber)));
    takeStationBytes(r, eas, kLegacyEas);
    const std::span<const uint8_t> easView(eas);
    // The subspans limit each read to its field in the entry, 5 and 15 bytes; the called function
    // then shortens the texts to what the record holds.
    setOriginatorAndStation(r, text::readShortString(easView.subspan(kLegacyEasOriginator, kLegacyEasOriginatorField)),
                            text::readShortString(easView.subspan(kLegacyEasStationId, kLegacyEasStationIdField)));
    sanitize(r);
}

// Shows the record as it stands, without sanitizing it, so values out of range appear unchanged.
QJsonObject fields(std::span<const uint8_t> r)
{
    auto str = [](const std::string& s) { return QString::fromStdString(s); };
    QJsonObject o;
    o["operatingMode"] = bytes::le16(r, kOperatingMode);
    o["firstMannedDay"] = r[kFirstMannedDay];
    o["lastMannedDay"] = r[kLastMannedDay];
    o["firstMannedHour"] = r[kFirstMannedHour];
    o["lastMannedHour"] = r[kLastMannedHour];
    o["timeZone"] = bytes::le16(r, kTimeZone);
    // Without the cast a correction of -5 would show as 65531.
    o["clockCorrection"] = int16_t(bytes::le16(r, kClockCorrection));
    o["logUserActivity"] = (bytes::le16(r, kLogOptions) & kLogUserActivity) != 0;
    o["logNetworkDevices"] = (bytes::le16(r, kLogOptions) & kLogNetworkDevices) != 0;
    o["printerMode"] = r[kPrinterMode];
    o["automaticRwt"] = r[kAutomaticRwt];
    o["rwtEarliestDay"] = r[kRwtEarliestDay];
    o["rwtLatestDay"] = r[kRwtLatestDay];
    o["rwtEarliestHour"] = r[kRwtEarliestHour];
    o["rwtLatestHour"] = r[kRwtLatestHour];
    o["analogPlaybackDelay"] = r[kAnalogDelay];
    o["customMessages"] = r[kCustomMessages];
    o["language"] = r[kLanguage];
    o["capAlerts"] = r[kCapAlerts];
    o["eanText"] = r[kEanText];
    o["eanChannel"] = r[kEanChannel];
    o["unitNumber"] = str(unitNumber(r));
    o["originator"] = str(originator(r));
    o["stationIdentifier"] = str(stationId(r));
    o["localAreaName"] = str(localArea(r));
    o["siteName"] = str(siteName(r));
    return o;
}

}  // namespace tempesta::config::system_info
