#pragma once
// The unit's event log as it arrives over the link. Units with firmware 6.95
// or older send one position-coded text record per "ELOGQRY|" reply, which the
// tool turns into English (LogTranslator); newer firmware sends LogEntry items
// whose text the unit has already written.
//
// Everything read from a record or an entry is bounded by the bytes present:
// a field that lies (partly) past the end reads only the characters that are
// there, and an absent field reads as 0 or empty text.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tempesta::eventlog {

// Positions 1-27 of a record.
struct LogRecordHeader {
    std::string dateTime;  // 17 characters, as received
    std::string zone;      // 3 or 4 characters, as received
    uint16_t type = 0;     // 0-255; selects the body layout and wording
    uint16_t code = 0;     // carried, never shown
};

// Record types the unit writes. Types 0-5 are the forms without a sender
// address; 32-35 may carry one.
namespace record_type {
inline constexpr uint16_t kEasMessage = 0;
inline constexpr uint16_t kEom = 1;
inline constexpr uint16_t kAttentionTone = 2;
inline constexpr uint16_t kAudioMessage = 3;
inline constexpr uint16_t kLiveAudioPatch = 4;
inline constexpr uint16_t kTuneToAudio = 5;
inline constexpr uint16_t kPhoneSessionStarted = 24;
inline constexpr uint16_t kPhoneSessionEnded = 25;
inline constexpr uint16_t kAbortedInvalidAudio = 26;
inline constexpr uint16_t kUnitStarted = 28;
inline constexpr uint16_t kFirmwareUpgraded = 29;
inline constexpr uint16_t kDigitalController = 31;
inline constexpr uint16_t kEasMessageFrom = 32;
inline constexpr uint16_t kEomFrom = 33;
inline constexpr uint16_t kAttentionToneFrom = 34;
inline constexpr uint16_t kAudioMessageFrom = 35;
inline constexpr uint16_t kMessageExpired = 36;
inline constexpr uint16_t kOverlayResult = 37;
inline constexpr uint16_t kOverlayResultLong = 38;
}  // namespace record_type

// IPv4 addresses in records come in two byte orders. Both are kept here the
// same way: the first dotted octet in the most significant byte, so 0xC0A80A05
// is 192.168.10.5 whatever order the record used. 0 means "no address".
using Ipv4 = uint32_t;

// The body of an EAS message record (types 0 and 32).
struct ElogEas {
    uint16_t status = 0;
    uint8_t source = 0;  // see the renderer: who sent it, or the receiving channel
    bool transmitted = false;
    std::string originationTime;  // up to 17 characters
    std::string expirationTime;   // up to 17 characters
    std::string header;           // the EAS header text, any length
};

struct EasMessageRecord {  // 0, 32
    Ipv4 sender = 0;
    ElogEas eas;
};

struct EomRecord {  // 1, 33
    Ipv4 sender = 0;
    uint8_t source = 0;
    bool transmitted = false;
};

struct AudioRecord {  // 2, 3, 4, 5, 34, 35
    Ipv4 sender = 0;
    uint8_t channel = 0;  // type 5: attention tone seconds
    uint8_t second = 0;   // tone or message seconds; type 4 does not use it
};

struct PhoneSessionRecord {  // 24, 25
    uint16_t user = 0;
    uint16_t durationSeconds = 0;
    std::string startTime;  // up to 17 characters
    std::string userName;   // up to 31 characters, as received
};

struct AbortedAudioRecord {};  // 26

struct UnitStartedRecord {  // 28
    uint8_t dspError = 0;
};

struct FirmwareUpgradeRecord {  // 29
    uint8_t oldMajor = 0;
    uint8_t oldMinor = 0;
    uint8_t newMajor = 0;
    uint8_t newMinor = 0;
};

struct DigitalControllerRecord {  // 31
    uint8_t firstStatus = 0;
    uint8_t secondStatus = 0;
    Ipv4 firstAddress = 0;
    Ipv4 secondAddress = 0;
};

struct MessageExpiredRecord {  // 36
    Ipv4 address = 0;
    uint16_t channelCode = 0;
};

struct OverlayResultRecord {  // 37, 38
    Ipv4 address = 0;
    uint8_t deviceKind = 0;
    uint8_t result = 0;
    uint16_t descriptionLength = 0;
    std::string description;  // everything present after the length field; empty when the length is 0
};

using LogRecordBody =
    std::variant<EasMessageRecord, EomRecord, AudioRecord, PhoneSessionRecord, AbortedAudioRecord, UnitStartedRecord,
                 FirmwareUpgradeRecord, DigitalControllerRecord, MessageExpiredRecord, OverlayResultRecord>;

struct LogRecord {
    LogRecordHeader header;
    LogRecordBody body;
};

// A record shorter than 28 characters, of an unknown type, or with a body
// shorter than its type's minimum gives nothing.
std::optional<LogRecord> ParseLogRecord(std::string_view text);

// The record text inside an "ELOGQRY|" reply payload: after the first SOH when
// there is one, before the first ACK after that, without the zero bytes that
// pad the payload to whole 32-bit words.
std::string CleanRecordPayload(std::span<const uint8_t> payload);

// One item of an "EVTQRY|" reply (newer firmware); numbers are big-endian.
struct LogEntry {
    uint16_t length = 0;  // L, the 8-byte head included
    uint16_t type = 0;
    uint32_t timeStamp = 0;  // unit seconds
    std::string text;        // bytes 8 .. L-1 without trailing zero bytes
};

// Nothing for a payload of 11 bytes or fewer, or an L below 8 or past the
// bytes present.
std::optional<LogEntry> ParseLogEntry(std::span<const uint8_t> payload);

}  // namespace tempesta::eventlog
