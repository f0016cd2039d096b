#include "eventlog/log_record.h"

#include "common/text.h"

#include <algorithm>

namespace tempesta::eventlog {

namespace {

constexpr size_t kHeadLength = 27;  // date-time, zone, type, code
constexpr size_t kAddressDigits = 8;

constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kAck = 0x06;

// Body fields by 1-based position. Whatever part of a field lies past the end
// of the body is simply absent, so a short body never reads out of bounds.
class BodyReader {
public:
    explicit BodyReader(std::string_view body) : body_(body) {}

    // Fields after a leading sender address are counted from its end.
    void skip(size_t n) { base_ = std::min(base_ + n, body_.size()); }
    size_t remaining() const { return body_.size() - base_; }

    std::string_view text(size_t position, size_t length = std::string_view::npos) const
    {
        const size_t at = base_ + position - 1;
        if (at >= body_.size())
            return {};
        return body_.substr(at, length);
    }
    uint32_t hex(size_t position, size_t digits) const { return text::parseHex(text(position, digits)); }
    uint8_t u8(size_t position) const { return uint8_t(hex(position, 2)); }
    uint16_t u16(size_t position) const { return uint16_t(hex(position, 4)); }

    // The first two digits are the first octet.
    Ipv4 networkOrderAddress(size_t position) const { return hex(position, kAddressDigits); }
    // The value's least significant byte is the first octet.
    Ipv4 lowFirstAddress(size_t position) const
    {
        const uint32_t v = hex(position, kAddressDigits);
        return (v & 0xFFu) << 24 | (v & 0xFF00u) << 8 | (v >> 8 & 0xFF00u) | v >> 24;
    }

private:
    std::string_view body_;
    size_t base_ = 0;
};

// Types 32-35 put the sender address in front only when the body is longer
// than the form without one could be; a shorter body is read as that form.
Ipv4 takeSenderAddress(BodyReader& r, bool mayCarry, size_t longestWithout)
{
    if (!mayCarry || r.remaining() <= longestWithout)
        return 0;
    const Ipv4 address = r.networkOrderAddress(1);
    r.skip(kAddressDigits);
    return address;
}

std::optional<LogRecordBody> parseBody(uint16_t type, std::string_view body)
{
    namespace rt = record_type;
    BodyReader r(body);
    const size_t n = body.size();

    switch (type) {
    case rt::kEasMessage:
    case rt::kEasMessageFrom: {
        if (n < 84)
            return std::nullopt;
        EasMessageRecord m;
        m.sender = takeSenderAddress(r, type == rt::kEasMessageFrom, 91);
        m.eas.status = r.u16(1);
        m.eas.source = r.u8(5);
        m.eas.transmitted = r.u8(7) != 0;
        m.eas.originationTime = r.text(9, 17);
        m.eas.expirationTime = r.text(26, 17);
        m.eas.header = r.text(43);
        return m;
    }
    case rt::kEom:
    case rt::kEomFrom: {
        if (n < 4)
            return std::nullopt;
        EomRecord m;
        m.sender = takeSenderAddress(r, type == rt::kEomFrom, 11);
        m.source = r.u8(1);
        m.transmitted = r.u8(3) != 0;
        return m;
    }
    case rt::kAttentionTone:
    case rt::kAudioMessage:
    case rt::kLiveAudioPatch:
    case rt::kTuneToAudio:
    case rt::kAttentionToneFrom:
    case rt::kAudioMessageFrom: {
        if (n < 4)
            return std::nullopt;
        AudioRecord m;
        m.sender = takeSenderAddress(r, type == rt::kAttentionToneFrom || type == rt::kAudioMessageFrom, 11);
        m.channel = r.u8(1);
        m.second = r.u8(3);
        return m;
    }
    case rt::kPhoneSessionStarted:
    case rt::kPhoneSessionEnded: {
        if (n < 27)
            return std::nullopt;
        PhoneSessionRecord m;
        m.user = r.u16(1);
        m.durationSeconds = r.u16(5);
        m.startTime = r.text(9, 17);
        m.userName = r.text(26, 31);
        return m;
    }
    case rt::kAbortedInvalidAudio:
        return AbortedAudioRecord{};
    case rt::kUnitStarted: {
        UnitStartedRecord m;
        // A shorter body is the older form without a code.
        if (n >= 4)
            m.dspError = r.u8(3);
        return m;
    }
    case rt::kFirmwareUpgraded: {
        if (n < 8)
            return std::nullopt;
        return FirmwareUpgradeRecord{r.u8(1), r.u8(3), r.u8(5), r.u8(7)};
    }
    case rt::kDigitalController: {
        if (n < 20)
            return std::nullopt;
        return DigitalControllerRecord{r.u8(1), r.u8(3), r.lowFirstAddress(5), r.lowFirstAddress(13)};
    }
    case rt::kMessageExpired: {
        if (n < 12)
            return std::nullopt;
        return MessageExpiredRecord{r.networkOrderAddress(1), r.u16(9)};
    }
    case rt::kOverlayResult:
    case rt::kOverlayResultLong: {
        // The minimum covers the address and the short form's kind and
        // result; the fields after it may be missing and then read 0.
        if (n < 12)
            return std::nullopt;
        const bool longForm = type == rt::kOverlayResultLong;
        OverlayResultRecord m;
        m.address = r.lowFirstAddress(1);
        m.deviceKind = r.u8(longForm ? 17 : 9);
        m.result = r.u8(longForm ? 19 : 11);
        m.descriptionLength = r.u16(longForm ? 21 : 13);
        if (m.descriptionLength != 0)
            m.description = r.text(longForm ? 25 : 17);
        return m;
    }
    default:
        return std::nullopt;
    }
}

}  // namespace

std::optional<LogRecord> ParseLogRecord(std::string_view text)
{
    if (text.size() < kHeadLength + 1)
        return std::nullopt;
    LogRecord record;
    record.header.dateTime = text.substr(0, 17);
    record.header.zone = text.substr(17, text[20] == ' ' ? 3 : 4);
    record.header.type = uint16_t(text::parseHex(text.substr(21, 2)) & 0xFFu);
    record.header.code = uint16_t(text::parseHex(text.substr(23, 4)));
    auto body = parseBody(record.header.type, text.substr(kHeadLength));
    if (!body)
        return std::nullopt;
    record.body = std::move(*body);
    return record;
}

std::string CleanRecordPayload(std::span<const uint8_t> payload)
{
    const uint8_t* begin = payload.data();
    const uint8_t* end = begin + payload.size();
    if (const uint8_t* soh = std::find(begin, end, kSoh); soh != end)
        begin = soh + 1;
    end = std::find(begin, end, kAck);
    // The packet form pads the payload to whole 32-bit words with zeros.
    while (end != begin && *(end - 1) == 0)
        --end;
    return std::string(reinterpret_cast<const char*>(begin), size_t(end - begin));
}

std::optional<LogEntry> ParseLogEntry(std::span<const uint8_t> payload)
{
    constexpr size_t kEntryHead = 8;
    if (payload.size() <= 11)
        return std::nullopt;
    LogEntry entry;
    entry.length = uint16_t(payload[0] << 8 | payload[1]);
    if (entry.length < kEntryHead || entry.length > payload.size())
        return std::nullopt;
    entry.type = uint16_t(payload[2] << 8 | payload[3]);
    entry.timeStamp =
        uint32_t(payload[4]) << 24 | uint32_t(payload[5]) << 16 | uint32_t(payload[6]) << 8 | uint32_t(payload[7]);
    size_t end = entry.length;
    while (end > kEntryHead && payload[end - 1] == 0)
        --end;
    entry.text.assign(reinterpret_cast<const char*>(payload.data()) + kEntryHead, end - kEntryHead);
    return entry;
}

}  // namespace tempesta::eventlog
