#pragma once
// DeviceConfig: what is attached to the unit - general purpose inputs and
// outputs (part A), the character generator (part B), the telephone/MODEM
// board (part C) and the COM2 serial protocol (part D).
#include "config/section_bodies.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <span>
#include <string>

namespace tempesta::config::device_info {

constexpr size_t kLength = 176;

// Part A, bytes 0-63.
constexpr size_t kPartA = 0;
constexpr size_t kFixedWords = 0;     // 2 x u16, 0
constexpr size_t kFunctionCodes = 4;  // 14 x u8, 0-3
constexpr size_t kFunctionCodeCount = 14;
constexpr size_t kFixed18 = 18;     // 12 bytes, 0 except byte 23
constexpr size_t kByte23 = 23;      // 0 or 1
constexpr size_t kInput3Mode = 30;  // u8: 0 active high, 1 active low
constexpr size_t kInput4Mode = 31;  // u8: 0 none, 2 trigger RWT
constexpr size_t kFixed32 = 32;     // 32 bytes, 0
// Part B, bytes 64-87.
constexpr size_t kPartB = 64;
constexpr size_t kCgFlags = 64;          // bit 0 enabled, bit 1 carried
constexpr size_t kCgDisplayMode = 65;    // 0 crawl, 1 full page always, 2 full page during EAS
constexpr size_t kCgColour = 66;         // 0-4
constexpr size_t kCrawlLine = 67;        // 1-11
constexpr size_t kCrawlRepeat = 68;      // 1-9
constexpr size_t kCgFixed69 = 69;        // 2 bytes: 1, 1
constexpr size_t kExternalCgSpeed = 71;  // 1-9
constexpr size_t kCgFixed72 = 72;        // 0
constexpr size_t kCgFixedText = 73;      // short string of 14, empty
// Part C, bytes 88-111.
constexpr size_t kPartC = 88;
constexpr size_t kDtmfAccess = 88;      // u8, 1 = enabled
constexpr size_t kTelephoneModem = 89;  // u8, 1 = enabled
constexpr size_t kTelephoneIdle = 90;   // u8 seconds, 30-240 in steps of 5
constexpr size_t kModemIdle = 91;       // u8 minutes, 1-30
constexpr size_t kRings = 92;           // u8, 1-9
constexpr size_t kPhoneFixedText = 93;  // short string of 18, empty
// Part D, bytes 112-175.
constexpr size_t kPartD = 112;
constexpr size_t kProtocol = 112;       // u16
constexpr size_t kProtocolFixed = 114;  // u8, 5
constexpr size_t kBaudRate = 115;       // u8, 2-7
constexpr size_t kStartTag = 116;       // short string of 23
constexpr size_t kEndTag = 140;         // short string of 23
constexpr size_t kTagMax = 23;
constexpr size_t kReserved164 = 164;  // 12 bytes, 0

enum Com2Protocol : uint16_t {
    kProtocolNone = 0,
    kProtocolEasText = 1,
    kProtocolStar8 = 2,
    kProtocolAlertText = 3,
    kProtocolChyron = 4,
    kProtocolGenericCg = 5,
    kProtocolLogText = 6,
    kProtocolNewsFeed = 7,
};
// Only these protocols frame their messages with start and end tags.
constexpr bool protocolHasTags(uint16_t p) { return p == kProtocolLogText || p == kProtocolNewsFeed; }

std::string startTag(std::span<const uint8_t> deviceConfig);
std::string endTag(std::span<const uint8_t> deviceConfig);

void defaults(std::span<uint8_t> deviceConfig);
void sanitize(std::span<uint8_t> deviceConfig);
QJsonObject fields(std::span<const uint8_t> deviceConfig);

// Current units, 176 bytes both ways. Encoding sanitizes a copy first.
QByteArray encode(std::span<const uint8_t> deviceConfig);
// False (record unchanged) for data shorter than 176 bytes.
bool decode(std::span<uint8_t> deviceConfig, const QByteArray& data);
// Older units: the character generator reply (at least 5 bytes) fills part B,
// the telephone board reply (at least 10 bytes) part C; parts A and D take
// their defaults. False (record unchanged) when either reply is short.
bool decodeOlder(std::span<uint8_t> deviceConfig, const QByteArray& cgReply, const QByteArray& phoneReply);

// Older file format: "CHARGENR", then "Gale NET" (whose byte 8 is
// SystemConfig's custom messages setting).
void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion, LegacySideData& side);

}  // namespace tempesta::config::device_info
