#include "config/nic_config.h"

#include "common/bytes.h"
#include "common/text.h"
#include "common/time_zones.h"
#include "config/config_file.h"
#include "config/main_config.h"
#include "config/record_fields.h"
#include "config/system_config.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tempesta::config::network_board {

using namespace record_fields;

namespace {

using bytes::field;

constexpr uint32_t kLinkRateValue = 9600;
constexpr uint32_t kFixed4Value = 1;
constexpr uint32_t kFixed256Value = 1;
constexpr uint32_t kMaxPort = 65535;
constexpr uint32_t kDefaultTcpPort = 59911;
constexpr uint32_t kDefaultAudioTcpPort = 59919;
constexpr uint32_t kDefaultReceiverUdpPort = 59912;
constexpr uint32_t kDefaultOperatorPort = 59909;
constexpr uint32_t kMinTcpTimeout = 2, kMaxByteValue = 255, kDefaultTcpTimeout = 30;
constexpr uint32_t kDefaultTtl = 127;
constexpr uint32_t kDefaultMulticastTtl = 32;
constexpr uint32_t kHighestUnicast = 0xDF000000;     // 223.0.0.0, compared in host order
constexpr uint32_t kDefaultSubnetMask = 0x00FFFFFF;  // 255.255.255.0 as stored
constexpr uint32_t kBroadcast = 0xFFFFFFFF;
constexpr uint32_t kLoopbackReversed = 0x7F000000;  // 0.0.0.127 as stored
constexpr uint32_t kLoopback = 0x0100007F;          // 127.0.0.1 as stored
constexpr uint32_t kMinSntpInterval = 3600, kMaxSntpInterval = 604800, kDefaultSntpInterval = 86400;
constexpr uint32_t kDefaultTimeZone = 1;  // SystemConfig's default zone
constexpr uint32_t kMinSampleRate = 5500, kMaxSampleRate = 8000, kDefaultSampleRate = 8000;
constexpr uint32_t kMinSampleSize = 1, kMaxSampleSize = 2, kDefaultSampleSize = 2;
constexpr uint32_t kMaxVolume = 512, kDefaultVolume = 410;
constexpr size_t kMachineNameReadMax = 63;  // what the unit reports of the name

// Part A's numbers that travel big-endian.
constexpr std::array<size_t, 13> kCommunicationsWords = {
    kLinkRate, kFixed4,       kTcpPort, kAudioTcpPort,     kReceiverUdpPort, kFtpDisabled,  kTcpTimeout,
    kTtl,      kMulticastTtl, kFixed36, kAlertsToOperator, kOperatorPort,    kFtpAlertFiles};
// Part B's fields as stored on the wire (addresses) and big-endian (the rest).
constexpr std::array<size_t, 6> kNetworkAddresses = {kIpAddress, kSubnetMask, kGateway, kDns1, kDns2, kFixed396};
constexpr size_t kNetworkWord = kFixed256;
// Part C.
constexpr std::array<size_t, 4> kSntpWords = {kSntpEnabled, kFixed404, kSntpInterval, kTimeZone};
constexpr std::array<size_t, 2> kSntpAddresses = {kNtpPrimary, kNtpSecondary};
// Part D.
constexpr std::array<size_t, 3> kAudioWords = {kSampleRate, kSampleSize, kVolume};

// Older units' network reply and the older file's "DIGTLEAS" share a layout;
// the reply's port is big-endian, the file's little-endian.
constexpr size_t kOlderIp = 0;
// The port is 16 bits wide and the two TTLs are single bytes, unlike the u32 fields of the current
// record, so they are widened one by one and not copied as blocks.
constexpr size_t kOlderTcpPort = 6;
constexpr size_t kOlderMask = 8;
constexpr size_t kOlderGateway = 12;
constexpr size_t kOlderTtl = 24;
constexpr size_t kOlderMulticastTtl = 25;
constexpr size_t kLegacyDigitalBytes = 32;
constexpr uint32_t kLegacyLinkbayVersion = 0x0006005A;

uint32_t get(std::span<const uint8_t> r, size_t off) { return bytes::le32(r, off); }
void set(std::span<uint8_t> r, size_t off, uint32_t v) { bytes::setLe32(r, off, v); }

// Folds any non-zero value to 1, so 5 is stored and sent as 1.
void flag(std::span<uint8_t> r, size_t off)
{
    if (get(r, off) != 0)
        set(r, off, 1);
}

// Both limits are inclusive. A value outside them becomes the fallback, not the nearest limit: a
// TCP port of 70000 turns into 59911, not 65535.
void within(std::span<uint8_t> r, size_t off, uint32_t lo, uint32_t hi, uint32_t fallback)
{
    if (const uint32_t v = get(r, off); v < lo || v > hi)
        set(r, off, fallback);
}

// 0, and anything above 223.0.0.0, is no unicast host address.
void unicastOrZero(std::span<uint8_t> r, size_t off)
{
    if (const uint32_t a = get(r, off); a == 0 || hostOrder(a) > kHighestUnicast)
        set(r, off, 0);
}

void ntpServer(std::span<uint8_t> r, size_t off)
{
    if (const uint32_t a = get(r, off); a == kLoopbackReversed || a == kLoopback || a == kBroadcast)
        set(r, off, 0);
}

void zero(std::span<uint8_t> r, size_t off, size_t n) { std::fill_n(r.begin() + off, n, uint8_t(0)); }

// Moves bytes without changing their order, as addresses need. Both ranges go through bytes::check
// before the first byte is written.
void copyRaw(std::span<const uint8_t> from, size_t fromOff, std::span<uint8_t> to, size_t toOff, size_t n)
{
    bytes::check(from, fromOff, n);
    bytes::check(to, toOff, n);
    std::copy_n(from.begin() + fromOff, n, to.begin() + toOff);
}

// Needs the full record length even when only some parts are wanted, because defaults writes to
// offsets in all four parts.
std::vector<uint8_t> defaultImage()
{
    std::vector<uint8_t> d(kLength, 0);
    defaults(d);
    return d;
}

// Parts A and B back to the default image.
void defaultCommunicationsAndNetwork(std::span<uint8_t> r)
{
    // Parts A and B lie together at the start of the record, so one copy covers both. The SNTP and
    // audio parts behind them are not touched.
    const auto d = defaultImage();
    std::copy_n(d.begin(), kCommunicationsBytes + kNetworkBytes, r.begin());
}

// Puts a range head in front of a whole part: the length counts the body alone and the offset is
// 0.
QByteArray withHead(const std::vector<uint8_t>& body)
{
    return rangeHead(uint32_t(body.size()), 0) + toByteArray(body);
}

}  // namespace

// Two big-endian u32 values, length first. A length of 32 at offset 0 gives 00 00 00 20 00 00 00
// 00.
QByteArray rangeHead(uint32_t length, uint32_t offset)
{
    std::array<uint8_t, kRangeHeadBytes> h{};
    bytes::setBe32(h, 0, length);
    bytes::setBe32(h, 4, offset);
    return toByteArray(h);
}

uint16_t tcpPort(std::span<const uint8_t> r) { return uint16_t(get(r, kTcpPort)); }
uint16_t audioTcpPort(std::span<const uint8_t> r)
{
    const uint32_t port = get(r, kAudioTcpPort);
    return port <= 0xFFFF ? uint16_t(port) : 0;
}
uint32_t ipAddress(std::span<const uint8_t> r) { return get(r, kIpAddress); }
uint32_t subnetMask(std::span<const uint8_t> r) { return get(r, kSubnetMask); }
bool sntpEnabled(std::span<const uint8_t> r) { return get(r, kSntpEnabled) != 0; }
std::string operatorName(std::span<const uint8_t> r) { return shortString(r, kOperatorName, kOperatorNameField); }
void setOperatorName(std::span<uint8_t> r, std::string_view n)
{
    setShortString(r, kOperatorName, kOperatorNameField, n);
}

// Clears the whole record first, so fields not set here stay zero: the flags are off, and there is
// no unit, gateway, DNS, operator or NTP address.
void defaults(std::span<uint8_t> r)
{
    std::fill(r.begin(), r.end(), uint8_t(0));
    set(r, kLinkRate, kLinkRateValue);
    set(r, kFixed4, kFixed4Value);
    set(r, kTcpPort, kDefaultTcpPort);
    set(r, kAudioTcpPort, kDefaultAudioTcpPort);
    set(r, kReceiverUdpPort, kDefaultReceiverUdpPort);
    set(r, kTcpTimeout, kDefaultTcpTimeout);
    set(r, kTtl, kDefaultTtl);
    set(r, kMulticastTtl, kDefaultMulticastTtl);
    set(r, kOperatorPort, kDefaultOperatorPort);
    set(r, kSubnetMask, kDefaultSubnetMask);
    set(r, kFixed256, kFixed256Value);
    set(r, kSntpInterval, kDefaultSntpInterval);
    set(r, kTimeZone, kDefaultTimeZone);
    set(r, kSampleRate, kDefaultSampleRate);
    set(r, kSampleSize, kDefaultSampleSize);
    set(r, kVolume, kDefaultVolume);
}

// Works on part A alone, so decoding that part leaves the others as they were. The fixed fields
// are overwritten whatever they held.
void sanitizeCommunications(std::span<uint8_t> r)
{
    set(r, kLinkRate, kLinkRateValue);
    set(r, kFixed4, kFixed4Value);
    within(r, kTcpPort, 1, kMaxPort, kDefaultTcpPort);
    // Port 0 is accepted for the audio, receiver and operator ports, but not for the main TCP port
    // above.
    within(r, kAudioTcpPort, 0, kMaxPort, kDefaultAudioTcpPort);
    within(r, kReceiverUdpPort, 0, kMaxPort, kDefaultReceiverUdpPort);
    flag(r, kFtpDisabled);
    within(r, kTcpTimeout, kMinTcpTimeout, kMaxByteValue, kDefaultTcpTimeout);
    within(r, kTtl, 1, kMaxByteValue, kDefaultTtl);
    within(r, kMulticastTtl, 1, kMaxByteValue, kDefaultMulticastTtl);
    set(r, kFixed36, 0);
    // The extra byte is the short string's length byte, which stands before the text.
    zero(r, kFixedText40, kFixedText40Field + 1);
    flag(r, kAlertsToOperator);
    within(r, kOperatorPort, 0, kMaxPort, kDefaultOperatorPort);
    normalizeShortString(r, kOperatorName, kOperatorNameField);
    // A machine name, when given, is how the board finds the operator's PC.
    unicastOrZero(r, kOperatorIp);
    // The first byte of a short string is its length, so a name of two or more characters clears
    // the address. It is read only after the name has been normalized above.
    if (r[kOperatorName] > 1)
        set(r, kOperatorIp, 0);
    flag(r, kFtpAlertFiles);
}

void sanitizeNetwork(std::span<uint8_t> r)
{
    unicastOrZero(r, kIpAddress);
    // Only an empty mask is replaced. Whether the mask is contiguous and fits the address is
    // tested by ipConfigurationValid, which is not called here.
    if (get(r, kSubnetMask) == 0)
        set(r, kSubnetMask, kDefaultSubnetMask);
    unicastOrZero(r, kGateway);
    set(r, kFixed256, kFixed256Value);
    zero(r, kFixedText260, kFixedText260Field + 1);
    unicastOrZero(r, kDns1);
    unicastOrZero(r, kDns2);
    set(r, kFixed396, 0);
}

void sanitizeSntp(std::span<uint8_t> r)
{
    ntpServer(r, kNtpPrimary);
    ntpServer(r, kNtpSecondary);
    flag(r, kSntpEnabled);
    if (get(r, kNtpPrimary) == 0 && get(r, kNtpSecondary) == 0)
        set(r, kSntpEnabled, 0);
    set(r, kFixed404, 0);
    // One hour to seven days. An interval of 600 seconds becomes one day, not one hour.
    within(r, kSntpInterval, kMinSntpInterval, kMaxSntpInterval, kDefaultSntpInterval);
    within(r, kTimeZone, 0, unit_time::kTimeZoneCount - 1, kDefaultTimeZone);
}

void sanitizeDigitalAudio(std::span<uint8_t> r)
{
    within(r, kSampleRate, kMinSampleRate, kMaxSampleRate, kDefaultSampleRate);
    within(r, kSampleSize, kMinSampleSize, kMaxSampleSize, kDefaultSampleSize);
    within(r, kVolume, 0, kMaxVolume, kDefaultVolume);
}

void sanitize(std::span<uint8_t> r)
{
    sanitizeCommunications(r);
    sanitizeNetwork(r);
    sanitizeSntp(r);
    sanitizeDigitalAudio(r);
}

// Takes both values in stored byte order and changes nothing. True means that the mask is a run of
// ones followed by zeros and that the address names a host inside its subnet.
bool ipConfigurationValid(uint32_t address, uint32_t mask)
{
    if (address == 0 || mask == 0)
        return false;
    const uint32_t a = hostOrder(address);
    const uint32_t m = hostOrder(mask);
    if (m < a)
        return false;
    const uint32_t hostBits = ~m;
    // Ones then zeros: the host bits form a run from bit 0 upwards.
    if ((hostBits & (hostBits + 1)) != 0)
        return false;
    const uint32_t host = a & hostBits;
    return host != 0 && host != hostBits;
}

// Overwrites the board's own copy with SystemConfig's zone, widened from 16 to 32 bits. The range
// is not checked here.
void syncTimeZone(ConfigImage& image)
{
    const uint16_t zone = bytes::le16(image.record(Section::SystemConfig), system_info::kTimeZone);
    set(image.record(Section::NetworkBoardConfig), kTimeZone, zone);
}

// Part A starts at record offset 0, so body and record share the same offsets; the other encoders
// must subtract the start of their part.
QByteArray encodeCommunications(std::span<const uint8_t> record)
{
    std::vector<uint8_t> r = recordCopy(record, kLength);
    sanitize(r);
    std::vector<uint8_t> body(kCommunicationsBytes, 0);
    for (size_t off : kCommunicationsWords)
        bytes::setBe32(body, off, get(r, off));
    copyRaw(r, kOperatorIp, body, kOperatorIp, 4);
    // The record's length-prefixed strings travel as plain text fields, without the length byte.
    text::writePlainText(field(std::span<uint8_t>(body), kFixedText40, kFixedText40Field),
                         shortString(r, kFixedText40, kFixedText40Field));
    text::writePlainText(field(std::span<uint8_t>(body), kOperatorName, kOperatorNameField), operatorName(r));
    return withHead(body);
}

// Expects the body alone, without the range head the encoders put in front. A short reply returns
// false with the record unchanged; bytes beyond the part are ignored.
bool decodeCommunications(std::span<uint8_t> r, const QByteArray& data)
{
    if (size_t(data.size()) < kCommunicationsBytes)
        return false;
    const auto in = bytesOf(data);
    for (size_t off : kCommunicationsWords)
        set(r, off, bytes::be32(in, off));
    copyRaw(in, kOperatorIp, r, kOperatorIp, 4);
    setShortString(r, kFixedText40, kFixedText40Field, text::readPlainText(field(in, kFixedText40, kFixedText40Field)));
    // Reads fewer characters than the encoder may send, so a longer machine name can come back
    // shortened.
    setShortString(r, kOperatorName, kOperatorNameField,
                   text::readPlainText(field(in, kOperatorName, kMachineNameReadMax)));
    sanitizeCommunications(r);
    return true;
}

QByteArray encodeNetwork(std::span<const uint8_t> record)
{
    std::vector<uint8_t> r = recordCopy(record, kLength);
    sanitize(r);
    std::vector<uint8_t> body(kNetworkBytes, 0);
    for (size_t off : kNetworkAddresses)
        copyRaw(r, off, body, off - kNetwork, 4);
    bytes::setBe32(body, kNetworkWord - kNetwork, get(r, kNetworkWord));
    text::writePlainText(field(std::span<uint8_t>(body), kFixedText260 - kNetwork, kFixedText260Field),
                         shortString(r, kFixedText260, kFixedText260Field));
    return withHead(body);
}

bool decodeNetwork(std::span<uint8_t> r, const QByteArray& data)
{
    if (size_t(data.size()) < kNetworkBytes)
        return false;
    const auto in = bytesOf(data);
    for (size_t off : kNetworkAddresses)
        copyRaw(in, off - kNetwork, r, off, 4);
    set(r, kNetworkWord, bytes::be32(in, kNetworkWord - kNetwork));
    setShortString(r, kFixedText260, kFixedText260Field,
                   text::readPlainText(field(in, kFixedText260 - kNetwork, kFixedText260Field)));
    sanitizeNetwork(r);
    return true;
}

// The caller's zone replaces the one in the copied record before sanitizing, so an unknown zone
// goes out as the default.
QByteArray encodeSntp(std::span<const uint8_t> record, uint16_t timeZone)
{
    std::vector<uint8_t> r = recordCopy(record, kLength);
    set(r, kTimeZone, timeZone);
    sanitize(r);
    // With one server set, both slots are sent holding it. This has to follow sanitize, which may
    // have just cleared one of them. If both are 0 they stay 0, and SNTP is already off.
    if (get(r, kNtpPrimary) == 0)
        set(r, kNtpPrimary, get(r, kNtpSecondary));
    else if (get(r, kNtpSecondary) == 0)
        set(r, kNtpSecondary, get(r, kNtpPrimary));
    std::vector<uint8_t> body(kSntpBytes, 0);
    for (size_t off : kSntpWords)
        bytes::setBe32(body, off - kSntp, get(r, off));
    for (size_t off : kSntpAddresses)
        copyRaw(r, off, body, off - kSntp, 4);
    return withHead(body);
}

// Servers are stored as received, so a single server that encodeSntp doubled is read back into
// both slots.
bool decodeSntp(std::span<uint8_t> r, const QByteArray& data)
{
    if (size_t(data.size()) < kSntpBytes)
        return false;
    const auto in = bytesOf(data);
    for (size_t off : kSntpWords)
        set(r, off, bytes::be32(in, off - kSntp));
    for (size_t off : kSntpAddresses)
        copyRaw(in, off - kSntp, r, off, 4);
    sanitizeSntp(r);
    return true;
}

QByteArray encodeDigitalAudio(std::span<const uint8_t> record)
{
    std::vector<uint8_t> r = recordCopy(record, kLength);
    sanitize(r);
    std::vector<uint8_t> body(kDigitalAudioBytes, 0);
    for (size_t off : kAudioWords)
        bytes::setBe32(body, off - kDigitalAudio, get(r, off));
    return withHead(body);
}

bool decodeDigitalAudio(std::span<uint8_t> r, const QByteArray& data)
{
    if (size_t(data.size()) < kDigitalAudioBytes)
        return false;
    const auto in = bytesOf(data);
    for (size_t off : kAudioWords)
        set(r, off, bytes::be32(in, off - kDigitalAudio));
    sanitizeDigitalAudio(r);
    return true;
}

QByteArray encodeIpAddress(std::span<const uint8_t> record)
{
    std::vector<uint8_t> r = recordCopy(record, kLength);
    sanitize(r);
    std::vector<uint8_t> out(kIpAddressCommandBytes, 0);
    copyRaw(r, kIpAddress, out, 0, kIpAddressCommandBytes);  // address, mask, gateway
    return toByteArray(out);
}

bool decodeOlder(std::span<uint8_t> r, const QByteArray& reply)
{
    if (reply.size() < kOlderReplyMin)
        return false;
    const auto in = bytesOf(reply);
    // The older reply carries only six of the values in parts A and B. Resetting both parts first
    // keeps settings from an earlier unit from surviving beside them.
    defaultCommunicationsAndNetwork(r);
    copyRaw(in, kOlderIp, r, kIpAddress, 4);
    copyRaw(in, kOlderMask, r, kSubnetMask, 4);
    copyRaw(in, kOlderGateway, r, kGateway, 4);
    set(r, kTcpPort, bytes::be16(in, kOlderTcpPort));
    set(r, kTtl, in[kOlderTtl]);
    set(r, kMulticastTtl, in[kOlderMulticastTtl]);
    // Also repairs what was just copied: a TTL of 0 becomes 127, a multicast TTL of 0 becomes 32
    // and an empty mask becomes 255.255.255.0.
    sanitizeCommunications(r);
    sanitizeNetwork(r);
    return true;
}

// SystemConfig must be converted before this runs, as its zone is copied below. The defaults are
// written first and remain in place if the file lacks the entry.
void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion, LegacySideData&)
{
    auto r = image.record(Section::NetworkBoardConfig);
    defaults(r);
    bool found = false;
    // Files before this version hold the small older layout, from which six values are picked.
    // Later ones hold the complete record, which is copied over the defaults as it stands.
    if (dataVersion < kLegacyLinkbayVersion) {
        std::array<uint8_t, kLegacyDigitalBytes> d{};
        if ((found = file.readEntry("DIGTLEAS", d))) {
            copyRaw(d, kOlderIp, r, kIpAddress, 4);
            copyRaw(d, kOlderMask, r, kSubnetMask, 4);
            copyRaw(d, kOlderGateway, r, kGateway, 4);
            set(r, kTcpPort, bytes::le16(d, kOlderTcpPort));
            set(r, kTtl, d[kOlderTtl]);
            set(r, kMulticastTtl, d[kOlderMulticastTtl]);
        }
    } else {
        std::vector<uint8_t> d(kLength);
        if ((found = file.readEntry("LBAYMAIN", d)))
            std::copy(d.begin(), d.end(), r.begin());
    }
    // Done before sanitize so that a zone out of range is also corrected when an entry was read.
    syncTimeZone(image);
    if (found)
        sanitize(r);
}

// Must run after convertLegacy, since it copies the board's converted port and address into the
// tool's own connection settings.
void mainFromNetworkBoard(ConfigImage& image, const LegacyConfigFile&, uint32_t, LegacySideData&)
{
    const auto nb = image.record(Section::NetworkBoardConfig);
    auto main = image.record(Section::MainInfo);
    main_info::setTcpPort(main, tcpPort(nb));
    main_info::setIpAddress(main, ipAddress(nb));
}

// Leaves out the fixed fields except the link rate. Addresses appear as dotted text and flags as
// booleans, where any non-zero value counts as on.
QJsonObject fields(std::span<const uint8_t> r)
{
    auto ip = [&](size_t off) { return QString::fromStdString(text::ipv4ToText(get(r, off))); };
    auto num = [&](size_t off) { return qint64(get(r, off)); };
    auto on = [&](size_t off) { return get(r, off) != 0; };
    QJsonObject o;
    o["linkRate"] = num(kLinkRate);
    o["tcpPort"] = num(kTcpPort);
    o["audioTcpPort"] = num(kAudioTcpPort);
    o["receiverUdpPort"] = num(kReceiverUdpPort);
    o["ftpServerDisabled"] = on(kFtpDisabled);
    o["tcpTimeoutSeconds"] = num(kTcpTimeout);
    o["timeToLive"] = num(kTtl);
    o["multicastTimeToLive"] = num(kMulticastTtl);
    o["alertsToOperator"] = on(kAlertsToOperator);
    o["operatorPort"] = num(kOperatorPort);
    o["operatorIpAddress"] = ip(kOperatorIp);
    o["operatorMachineName"] = QString::fromStdString(operatorName(r));
    o["ftpAlertFiles"] = on(kFtpAlertFiles);
    o["ipAddress"] = ip(kIpAddress);
    o["subnetMask"] = ip(kSubnetMask);
    o["defaultGateway"] = ip(kGateway);
    o["dnsServer1"] = ip(kDns1);
    o["dnsServer2"] = ip(kDns2);
    o["sntpEnabled"] = on(kSntpEnabled);
    o["primaryNtpServer"] = ip(kNtpPrimary);
    o["secondaryNtpServer"] = ip(kNtpSecondary);
    o["sntpIntervalSeconds"] = num(kSntpInterval);
    o["timeZone"] = num(kTimeZone);
    o["sampleRate"] = num(kSampleRate);
    o["sampleSize"] = num(kSampleSize);
    o["volume"] = num(kVolume);
    return o;
}

}  // namespace tempesta::config::network_board
