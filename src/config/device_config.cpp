#include "config/device_config.h"

#include "common/bytes.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/record_fields.h"
#include "config/system_config.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <vector>

namespace tempesta::config::device_info {

using namespace record_fields;

namespace {

// One default per output position, not one for all: a bad code at index 1 becomes 3, while a bad
// code at index 5 becomes 0.
constexpr std::array<uint8_t, kFunctionCodeCount> kFunctionCodeDefaults = {2, 3, 1, 0, 0, 0, 0, 0, 0, 0, 2, 3, 1, 0};
constexpr uint8_t kMaxFunctionCode = 3;
constexpr uint8_t kInput3ActiveLow = 1;
constexpr uint8_t kInput4TriggerRwt = 2;

constexpr uint8_t kCgEnabled = 0x01;
constexpr uint8_t kCgCarriedBit = 0x02;
constexpr uint8_t kDefaultCgFlags = kCgEnabled;
constexpr uint8_t kMaxDisplayMode = 2;
constexpr uint8_t kMaxColour = 4;
constexpr uint8_t kDefaultColour = 3;  // white text, black background
constexpr uint8_t kMaxCrawlLine = 11;
constexpr uint8_t kDefaultCrawlLine = 2;
constexpr uint8_t kMaxRepeat = 9;
constexpr uint8_t kDefaultRepeat = 1;
constexpr uint8_t kCgFixed69Value = 1;
constexpr uint8_t kMaxSpeed = 9;
constexpr uint8_t kDefaultSpeed = 2;

constexpr uint8_t kMinTelephoneIdle = 30, kMaxTelephoneIdle = 240, kDefaultTelephoneIdle = 120;
constexpr uint8_t kTelephoneIdleStep = 5;
constexpr uint8_t kMaxModemIdle = 30, kDefaultModemIdle = 5;
constexpr uint8_t kMaxRings = 9, kDefaultRings = 1;

constexpr uint16_t kMaxProtocol = 8;
constexpr uint8_t kProtocolFixedValue = 5;
constexpr uint8_t kMinBaud = 2, kMaxBaud = 7, kDefaultBaud = 5;  // 1200 ... 38400, default 9600

// Unit data, part D: protocol as u16 at 112, the fixed byte and the baud rate,
// then the tags' characters without length bytes.
constexpr size_t kWireStartTag = 116;
// The start tag takes at most 23 bytes from 116, so byte 139 stays 0 between the two tags.
constexpr size_t kWireEndTag = 140;

constexpr qsizetype kOlderCgMin = 5;
constexpr qsizetype kOlderPhoneMin = 10;
constexpr uint8_t kOlderRepeatMask = 0x0F;
constexpr size_t kLegacyCgBytes = 5;
constexpr size_t kLegacyPhoneBytes = 10;
constexpr size_t kLegacyPhoneCustomMessages = 8;

bool within(uint8_t v, uint8_t low, uint8_t high) { return v >= low && v <= high; }

void zero(std::span<uint8_t> r, size_t from, size_t to)  // [from, to)
{
    std::fill(r.begin() + std::ptrdiff_t(from), r.begin() + std::ptrdiff_t(to), uint8_t(0));
}

// Builds a complete default record on the stack, so that a part can be reset from it without
// repeating the values that defaults() sets.
std::array<uint8_t, kLength> defaultImage()
{
    std::array<uint8_t, kLength> r{};
    defaults(r);
    return r;
}

// Resets only [from, to) and leaves the other parts as they are, which decodeOlder needs because
// its replies cover just the middle of the record.
void takeDefaults(std::span<uint8_t> r, size_t from, size_t to)
{
    const auto d = defaultImage();
    std::copy(d.begin() + std::ptrdiff_t(from), d.begin() + std::ptrdiff_t(to), r.begin() + std::ptrdiff_t(from));
}

// Bytes 0-63. Out-of-range settings fall back to a default and are not clamped to the nearest
// limit; the fixed bytes are forced to 0 whatever they held.
void sanitizePartA(std::span<uint8_t> r)
{
    bytes::setLe16(r, kFixedWords, 0);
    bytes::setLe16(r, kFixedWords + 2, 0);
    for (size_t i = 0; i < kFunctionCodeCount; ++i)
        if (r[kFunctionCodes + i] > kMaxFunctionCode)
            r[kFunctionCodes + i] = kFunctionCodeDefaults[i];
    // Byte 23 lies inside the run 18-29 that the next step clears, so its value is saved first and
    // put back afterwards. Swapping these steps would lose the setting.
    const uint8_t byte23 = r[kByte23] > 1 ? 0 : r[kByte23];
    zero(r, kFixed18, kInput3Mode);
    r[kByte23] = byte23;
    // The accepted values differ for the two inputs: input 3 keeps only 0 or 1, input 4 only 0 or
    // 2. A 1 in input 4 therefore becomes 0.
    if (r[kInput3Mode] != kInput3ActiveLow)
        r[kInput3Mode] = 0;
    if (r[kInput4Mode] != kInput4TriggerRwt)
        r[kInput4Mode] = 0;
    zero(r, kFixed32, kPartB);
}

void sanitizePartB(std::span<uint8_t> r)
{
    // Bit 1 has no setting of its own here but is kept, so that it survives a read and a later
    // write; bits 2-7 are dropped. For example 0xFF becomes 0x03.
    r[kCgFlags] &= kCgEnabled | kCgCarriedBit;
    if (r[kCgDisplayMode] > kMaxDisplayMode)
        r[kCgDisplayMode] = 0;
    if (r[kCgColour] > kMaxColour)
        r[kCgColour] = kDefaultColour;
    // Zero is out of range for the line, the repeat count and the speed, so a zeroed record gets
    // 2, 1 and 2 here.
    if (!within(r[kCrawlLine], 1, kMaxCrawlLine))
        r[kCrawlLine] = kDefaultCrawlLine;
    if (!within(r[kCrawlRepeat], 1, kMaxRepeat))
        r[kCrawlRepeat] = kDefaultRepeat;
    r[kCgFixed69] = kCgFixed69Value;
    r[kCgFixed69 + 1] = kCgFixed69Value;
    if (!within(r[kExternalCgSpeed], 1, kMaxSpeed))
        r[kExternalCgSpeed] = kDefaultSpeed;
    zero(r, kCgFixed72, kPartC);
}

void sanitizePartC(std::span<uint8_t> r)
{
    // A value in range is rounded down to a multiple of 5, so 119 becomes 115. As the minimum of
    // 30 is itself such a multiple, rounding cannot leave the range. A value outside is replaced,
    // not clamped: 29 and 241 both become 120.
    if (const uint8_t idle = r[kTelephoneIdle]; !within(idle, kMinTelephoneIdle, kMaxTelephoneIdle))
        r[kTelephoneIdle] = kDefaultTelephoneIdle;
    else
        r[kTelephoneIdle] = uint8_t(idle - idle % kTelephoneIdleStep);
    if (!within(r[kModemIdle], 1, kMaxModemIdle))
        r[kModemIdle] = kDefaultModemIdle;
    if (!within(r[kRings], 1, kMaxRings))
        r[kRings] = kDefaultRings;
    zero(r, kPhoneFixedText, kPartD);
}

// The protocol must be settled before the tags, since the corrected number decides whether they
// are kept. An unknown protocol such as 9 becomes 0 and so loses its tags as well.
void sanitizePartD(std::span<uint8_t> r)
{
    if (bytes::le16(r, kProtocol) > kMaxProtocol)
        bytes::setLe16(r, kProtocol, kProtocolNone);
    r[kProtocolFixed] = kProtocolFixedValue;
    if (!within(r[kBaudRate], kMinBaud, kMaxBaud))
        r[kBaudRate] = kDefaultBaud;
    if (protocolHasTags(bytes::le16(r, kProtocol))) {
        // Each tag takes a length byte and 23 characters, so the start tag ends at 139, the end
        // tag at 163, and the reserved bytes run from 164 to the end.
        normalizeShortString(r, kStartTag, kTagMax);
        normalizeShortString(r, kEndTag, kTagMax);
        zero(r, kReserved164, kLength);
    } else {
        // Without a tag protocol everything from 116 on is cleared, so tags typed for protocol 6
        // do not come back after a change to protocol 1 and then back to 6.
        zero(r, kStartTag, kLength);
    }
}

}  // namespace

std::string startTag(std::span<const uint8_t> r) { return shortString(r, kStartTag, kTagMax); }
std::string endTag(std::span<const uint8_t> r) { return shortString(r, kEndTag, kTagMax); }

// Settings not named here stay at the zero of the first fill: both input modes, the display mode,
// telephone access and modem, the protocol and the tags. The result already satisfies sanitize,
// which would change nothing in it.
void defaults(std::span<uint8_t> r)
{
    std::fill(r.begin(), r.end(), uint8_t(0));
    std::copy(kFunctionCodeDefaults.begin(), kFunctionCodeDefaults.end(), r.begin() + kFunctionCodes);
    r[kCgFlags] = kDefaultCgFlags;
    r[kCgColour] = kDefaultColour;
    r[kCrawlLine] = kDefaultCrawlLine;
    r[kCrawlRepeat] = kDefaultRepeat;
    r[kCgFixed69] = kCgFixed69Value;
    r[kCgFixed69 + 1] = kCgFixed69Value;
    r[kExternalCgSpeed] = kDefaultSpeed;
    r[kTelephoneIdle] = kDefaultTelephoneIdle;
    r[kModemIdle] = kDefaultModemIdle;
    r[kRings] = kDefaultRings;
    r[kProtocolFixed] = kProtocolFixedValue;
    r[kBaudRate] = kDefaultBaud;
}

// Each part touches only its own byte range, so the order of these calls does not matter.
void sanitize(std::span<uint8_t> r)
{
    sanitizePartA(r);
    sanitizePartB(r);
    sanitizePartC(r);
    sanitizePartD(r);
}

QByteArray encode(std::span<const uint8_t> record)
{
    std::vector<uint8_t> r = recordCopy(record, kLength);
    sanitize(r);
    // Two copies are needed from here on: r stays in record form as the source of the protocol and
    // the tags, while out is turned into unit form.
    std::vector<uint8_t> out = r;
    swap16(out, kFixedWords);
    swap16(out, kFixedWords + 2);
    // The record's tags start with a length byte and the unit's do not, so part D is emptied and
    // built again field by field. Anything not written below goes out as 0.
    zero(out, kPartD, kLength);
    const uint16_t protocol = bytes::le16(r, kProtocol);
    // Big-endian u16 at 112. After sanitize the number is at most 8, so the high byte is the 0
    // already there and only byte 113 needs writing.
    out[kProtocol + 1] = uint8_t(protocol);
    out[kProtocolFixed] = r[kProtocolFixed];
    out[kBaudRate] = r[kBaudRate];
    if (protocolHasTags(protocol)) {
        const std::span<uint8_t> o(out);
        text::writePlainText(o.subspan(kWireStartTag, kTagMax), startTag(r));
        text::writePlainText(o.subspan(kWireEndTag, kTagMax), endTag(r));
    }
    return toByteArray(out);
}

bool decode(std::span<uint8_t> r, const QByteArray& data)
{
    // Checked before the first write, so a refused reply leaves the record as it was. Longer data
    // is accepted and the bytes after 176 are ignored.
    if (size_t(data.size()) < kLength)
        return false;
    const auto in = bytesOf(data).first(kLength);
    std::copy(in.begin(), in.end(), r.begin());
    swap16(r, kFixedWords);
    swap16(r, kFixedWords + 2);
    // Read from the incoming data and stored again in little-endian order, because the copy above
    // left the bytes in unit order.
    const uint16_t protocol = bytes::be16(in, kProtocol);
    bytes::setLe16(r, kProtocol, protocol);
    // The copied tag bytes have no length byte, so they would be misread as short strings. They
    // are cleared and, for a tag protocol, built again from the untouched input.
    zero(r, kStartTag, kLength);
    if (protocolHasTags(protocol)) {
        setShortString(r, kStartTag, kTagMax, text::readPlainText(in.subspan(kWireStartTag, kTagMax)));
        setShortString(r, kEndTag, kTagMax, text::readPlainText(in.subspan(kWireEndTag, kTagMax)));
    }
    sanitize(r);
    return true;
}

bool decodeOlder(std::span<uint8_t> r, const QByteArray& cgReply, const QByteArray& phoneReply)
{
    if (cgReply.size() < kOlderCgMin || phoneReply.size() < kOlderPhoneMin)
        return false;
    const auto cg = bytesOf(cgReply);
    const auto phone = bytesOf(phoneReply);
    // The five reply bytes match record bytes 64-68 in order: flags, display mode, colour, crawl
    // line and repeat count. The external speed at 71 is not among them, so the record keeps its
    // earlier speed if that is in range.
    std::copy_n(cg.begin(), kOlderCgMin, r.begin() + kCgFlags);
    // Only the low four bits count here, so 0x13 means 3 repeats. Without the mask, sanitize would
    // see 19 and replace it with the default of 1.
    r[kCrawlRepeat] &= kOlderRepeatMask;
    // The reply has modem and DTMF access in the opposite order from the record, and its byte 4 is
    // not used, so this part cannot be a plain block copy.
    r[kDtmfAccess] = phone[1];
    r[kTelephoneModem] = phone[0];
    r[kTelephoneIdle] = phone[2];
    r[kModemIdle] = phone[3];
    r[kRings] = phone[5];
    takeDefaults(r, kPartA, kPartB);
    takeDefaults(r, kPartD, kLength);
    sanitize(r);
    return true;
}

void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t, LegacySideData&)
{
    // Defaults go in first, so whatever the file does not supply keeps a valid value. The second
    // entry is tried only when the first was read; if the first fails, both parts stay at their
    // defaults.
    auto r = image.record(Section::DeviceConfig);
    defaults(r);
    std::array<uint8_t, kLegacyCgBytes> cg{};
    std::array<uint8_t, kLegacyPhoneBytes> phone{};
    if (file.readEntry("CHARGENR", cg)) {
        std::copy(cg.begin(), cg.end(), r.begin() + kCgFlags);
        r[kCrawlRepeat] &= kOlderRepeatMask;
        if (file.readEntry("Gale NET", phone)) {
            r[kDtmfAccess] = phone[1];
            r[kTelephoneModem] = phone[0];
            r[kTelephoneIdle] = phone[2];
            r[kModemIdle] = phone[3];
            r[kRings] = phone[5];
            // This byte belongs to another section's record, so the sanitize call below does not
            // cover it. Resetting SystemConfig after this conversion would lose the value.
            image.record(Section::SystemConfig)[system_info::kCustomMessages] = phone[kLegacyPhoneCustomMessages];
        }
    }
    sanitize(r);
}

// Reports the record as it stands and corrects nothing, so the caller should pass one that has
// been sanitized. The flags appear twice, as the enabled bit alone and as the whole byte, which
// also shows bit 1.
QJsonObject fields(std::span<const uint8_t> r)
{
    QJsonObject o;
    QJsonArray codes;
    for (size_t i = 0; i < kFunctionCodeCount; ++i)
        codes.append(r[kFunctionCodes + i]);
    o["ioFunctionCodes"] = codes;
    o["byte23"] = r[kByte23];
    o["input3Mode"] = r[kInput3Mode];
    o["input4Mode"] = r[kInput4Mode];
    o["characterGeneratorsEnabled"] = (r[kCgFlags] & kCgEnabled) != 0;
    o["characterGeneratorFlags"] = r[kCgFlags];
    o["displayMode"] = r[kCgDisplayMode];
    o["colour"] = r[kCgColour];
    o["crawlLine"] = r[kCrawlLine];
    o["crawlRepeatCount"] = r[kCrawlRepeat];
    o["externalCgSpeed"] = r[kExternalCgSpeed];
    o["dtmfAccess"] = r[kDtmfAccess];
    o["telephoneModem"] = r[kTelephoneModem];
    o["telephoneIdleSeconds"] = r[kTelephoneIdle];
    o["modemIdleMinutes"] = r[kModemIdle];
    o["ringsBeforeAnswer"] = r[kRings];
    o["com2Protocol"] = bytes::le16(r, kProtocol);
    o["com2BaudRate"] = r[kBaudRate];
    o["startTag"] = QString::fromStdString(startTag(r));
    o["endTag"] = QString::fromStdString(endTag(r));
    return o;
}

}  // namespace tempesta::config::device_info
