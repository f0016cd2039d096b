/*
 * Reads, writes and cleans two fixed-layout byte records in place: the tool's connection settings
 * and the last-read identity of a unit. Nothing is cached, so each accessor works straight on the
 * caller's span, which must cover the whole record. Numbers are stored little-endian and texts as
 * bounded short strings. In both halves defaults fills a new record, sanitize replaces values
 * outside the accepted ranges, and fields turns the record into JSON for display without changing
 * it.
 */
#include "config/main_config.h"

#include "common/bytes.h"
#include "common/factory.h"
#include "common/text.h"
#include "config/record_fields.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace tempesta::config::main_info {

using namespace record_fields;

std::string siteName(std::span<const uint8_t> r) { return shortString(r, kSiteName, kSiteNameMax); }
void setSiteName(std::span<uint8_t> r, std::string_view n) { setShortString(r, kSiteName, kSiteNameMax, n); }
uint16_t tcpPort(std::span<const uint8_t> r) { return bytes::le16(r, kTcpPort); }
void setTcpPort(std::span<uint8_t> r, uint16_t p) { bytes::setLe16(r, kTcpPort, p); }
uint32_t ipAddress(std::span<const uint8_t> r) { return bytes::le32(r, kIpAddress); }
void setIpAddress(std::span<uint8_t> r, uint32_t a) { bytes::setLe32(r, kIpAddress, a); }
std::string telephone(std::span<const uint8_t> r) { return shortString(r, kTelephone, kTelephoneMax); }
void setTelephone(std::span<uint8_t> r, std::string_view n) { setShortString(r, kTelephone, kTelephoneMax, n); }
std::string deviceText(std::span<const uint8_t> r) { return shortString(r, kDeviceText, kDeviceTextMax); }
void setDeviceText(std::span<uint8_t> r, std::string_view t) { setShortString(r, kDeviceText, kDeviceTextMax, t); }
uint16_t comPort(std::span<const uint8_t> r) { return bytes::le16(r, kComPort); }
void setComPort(std::span<uint8_t> r, uint16_t p) { bytes::setLe16(r, kComPort, p); }
uint16_t modemComPort(std::span<const uint8_t> r) { return bytes::le16(r, kModemComPort); }
void setModemComPort(std::span<uint8_t> r, uint16_t p) { bytes::setLe16(r, kModemComPort, p); }
bool rememberPassword(std::span<const uint8_t> r) { return (bytes::le16(r, kOptions) & kRememberPassword) != 0; }
// Changes bit 0 alone and leaves the other option bits as they are. Turning it off does not touch
// the stored text; password() merely stops returning it until sanitize empties it.
void setRememberPassword(std::span<uint8_t> r, bool remember)
{
    const uint16_t o = bytes::le16(r, kOptions);
    bytes::setLe16(r, kOptions, remember ? uint16_t(o | kRememberPassword) : uint16_t(o & ~kRememberPassword));
}
std::string password(std::span<const uint8_t> r)
{
    return rememberPassword(r) ? shortString(r, kPassword, kPasswordMax) : std::string();
}
// Does not turn remembering on. Without setRememberPassword(r, true) the text stays hidden from
// password() and is dropped by the next sanitize.
void setPassword(std::span<uint8_t> r, std::string_view p) { setShortString(r, kPassword, kPasswordMax, p); }

// The fill comes first, so whatever is not set below stays zero: no modem port, no address,
// remembering off.
void defaults(std::span<uint8_t> r)
{
    std::fill(r.begin(), r.end(), uint8_t(0));
    bytes::setLe32(r, kFormatMark, kFormatMarkValue);
    bytes::setLe16(r, kComPort, kDefaultComPort);
    bytes::setLe16(r, kTcpPort, kDefaultTcpPort);
    setDeviceText(r, kDefaultDeviceText);
}

void sanitize(std::span<uint8_t> r)
{
    bytes::setLe32(r, kFormatMark, kFormatMarkValue);
    // Drops every option bit but bit 0: 0x0007 becomes 0x0001.
    bytes::setLe16(r, kOptions, bytes::le16(r, kOptions) & kRememberPassword);
    // A COM port is required, so 0 and 33 both become 1. The modem port below may be 0, and a
    // value above 32 falls back to that.
    if (const uint16_t p = comPort(r); p < 1 || p > kMaxComPort)
        setComPort(r, kDefaultComPort);
    if (modemComPort(r) > kMaxComPort)
        setModemComPort(r, 0);
    if (tcpPort(r) == 0)
        setTcpPort(r, kDefaultTcpPort);
    // Clears the key and the reserved bytes on both sides of the password, 18-23 and 56-63. The
    // password at 24-55 is handled separately below.
    bytes::setLe16(r, kScrambleKey, 0);
    std::fill_n(r.begin() + kReserved18, 6, uint8_t(0));
    std::fill_n(r.begin() + kReserved56, 8, uint8_t(0));
    if (!rememberPassword(r))
        setPassword(r, {});
    normalizeShortString(r, kPassword, kPasswordMax);
    normalizeShortString(r, kTelephone, kTelephoneMax);
    normalizeShortString(r, kDeviceText, kDeviceTextMax);
    normalizeShortString(r, kSiteName, kSiteNameMax);
}

QJsonObject fields(std::span<const uint8_t> r)
{
    QJsonObject o;
    // QJsonValue has no unsigned 32-bit constructor; qint64 also keeps values from 0x80000000 up
    // positive.
    o["formatMark"] = qint64(bytes::le32(r, kFormatMark));
    o["rememberPassword"] = rememberPassword(r);
    // Asks through password(), so this is false whenever remembering is off, even if text is still
    // in the record.
    o["passwordKept"] = !password(r).empty();
    o["comPort"] = comPort(r);
    o["modemComPort"] = modemComPort(r);
    o["tcpPort"] = tcpPort(r);
    o["ipAddress"] = QString::fromStdString(text::ipv4ToText(ipAddress(r)));
    o["telephoneNumber"] = QString::fromStdString(telephone(r));
    o["deviceText"] = QString::fromStdString(deviceText(r));
    o["siteName"] = QString::fromStdString(siteName(r));
    return o;
}

}  // namespace tempesta::config::main_info

namespace tempesta::config::board_info {

using namespace record_fields;

namespace {

// Limits for one u32 field at a record offset. Both ends are inclusive.
struct Range {
    size_t offset;
    uint32_t low;
    uint32_t high;
};
// Values outside these ranges are not versions or identifiers the tool knows.
constexpr std::array<Range, 5> kRanges = {{
    {kBootLoaderVersion, 0x00020000, 0x00040000},
    {kDspVersion, 0x00010003, 0x00020000},
    {kApplicationVersion, 0x0006005D, 0x00090000},
    {kLocationTableVersion, 0x0006005D, 0x00090000},
    {kUniqueId, 144392400, 1577941200},
}};
// Kept out of kRanges because this version counts only when a network board is fitted.
constexpr uint32_t kNetworkBoardVersionLow = 0x00010014;
constexpr uint32_t kNetworkBoardVersionHigh = 0x00040000;

// Turns the factory setting into three bytes, or nullopt if it is not exactly of the form
// XX:XX:XX. The pairs start at characters 0, 3 and 6, so "0A:1B:2C" gives 0x0A, 0x1B, 0x2C.
std::optional<std::array<uint8_t, 3>> makerOui()
{
    const std::string s = factory::value(kOuiSetting);
    if (s.size() != 8 || s[2] != ':' || s[5] != ':')
        return std::nullopt;
    std::array<uint8_t, 3> oui{};
    for (size_t i = 0; i < 3; ++i) {
        const std::string part = s.substr(i * 3, 2);
        // isxdigit is undefined for negative values, hence the cast where char is signed.
        if (!std::isxdigit(static_cast<unsigned char>(part[0])) || !std::isxdigit(static_cast<unsigned char>(part[1])))
            return std::nullopt;
        oui[i] = uint8_t(text::parseHex(part));
    }
    return oui;
}

}  // namespace

void defaults(std::span<uint8_t> r) { std::fill(r.begin(), r.end(), uint8_t(0)); }

// Unknown values mostly become 0. The options word, time zone, clock, board address and reserved
// words are left as reported.
void sanitize(std::span<uint8_t> r)
{
    // An out-of-range value is cleared, not clamped: a DSP version of 0x00010002 lies just below
    // its limit and becomes 0.
    for (const Range& f : kRanges) {
        const uint32_t v = bytes::le32(r, f.offset);
        if (v < f.low || v > f.high)
            bytes::setLe32(r, f.offset, 0);
    }
    // Zero would not do as the fallback here, since it is a valid decoder type and decoderOnly
    // would then return true.
    if (r[kUnitType] > kTempestaDecoder)
        r[kUnitType] = kTempestaEncoderDecoder;
    if (r[kManualMode] > 1)
        r[kManualMode] = 0;
    if (r[kExpansionBoard] > kNetworkBoardNoModem)
        r[kExpansionBoard] = kNoExpansion;
    // Must follow the expansion board check above: an unknown board type 7 is first turned into
    // kNoExpansion, and its version is then cleared as well.
    const bool networkBoard = r[kExpansionBoard] == kNetworkBoard || r[kExpansionBoard] == kNetworkBoardNoModem;
    if (const uint32_t v = bytes::le32(r, kNetworkBoardVersion);
        !networkBoard || v < kNetworkBoardVersionLow || v > kNetworkBoardVersionHigh)
        bytes::setLe32(r, kNetworkBoardVersion, 0);
    if (const uint32_t p = bytes::le32(r, kNetworkBoardTcpPort); p < 1 || p > 65535)
        bytes::setLe32(r, kNetworkBoardTcpPort, 0);
    // The address is kept only if its first three bytes match the maker's. With the setting absent
    // or malformed there is nothing to compare with, so all six bytes are cleared.
    const auto oui = makerOui();
    if (!oui || !std::equal(oui->begin(), oui->end(), r.begin() + kMacAddress))
        std::fill_n(r.begin() + kMacAddress, kMacBytes, uint8_t(0));
    if (const uint16_t m = bytes::le16(r, kModelCode); m != kModelTempesta && m != kModelAurorine && m != kModelNimbix)
        bytes::setLe16(r, kModelCode, 0);
}

bool decoderOnly(std::span<const uint8_t> r)
{
    return r[kUnitType] == kAurorineDecoder || r[kUnitType] == kTempestaDecoder;
}

QJsonObject fields(std::span<const uint8_t> r)
{
    auto version = [&](size_t off) { return QString::fromStdString(text::versionText(bytes::le32(r, off))); };
    QJsonObject o;
    o["bootLoaderVersion"] = version(kBootLoaderVersion);
    o["dspVersion"] = version(kDspVersion);
    o["applicationVersion"] = version(kApplicationVersion);
    o["locationTableVersion"] = version(kLocationTableVersion);
    o["uniqueIdentifier"] = QString::fromStdString(text::hex(bytes::le32(r, kUniqueId), 8));
    o["optionsWord"] = qint64(bytes::le32(r, kOptionsWord));
    o["unitType"] = r[kUnitType];
    o["manualMode"] = r[kManualMode] == 1;
    o["expansionBoard"] = r[kExpansionBoard];
    o["timeZone"] = r[kTimeZone];
    o["clock"] = qint64(bytes::le32(r, kClock));
    o["networkBoardVersion"] = version(kNetworkBoardVersion);
    o["networkBoardIpAddress"] = QString::fromStdString(text::ipv4ToText(bytes::le32(r, kNetworkBoardIp)));
    o["networkBoardTcpPort"] = qint64(bytes::le32(r, kNetworkBoardTcpPort));
    QStringList mac;
    for (size_t i = 0; i < kMacBytes; ++i)
        mac << QString::fromStdString(text::hex(r[kMacAddress + i], 2));
    o["macAddress"] = mac.join(':');
    o["modelCode"] = bytes::le16(r, kModelCode);
    return o;
}

}  // namespace tempesta::config::board_info
