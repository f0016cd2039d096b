#pragma once
// SystemConfig: the unit's system settings - operating mode and manned hours,
// time zone, logging, printer, automatic RWT, language, EAN text and the
// station's identification.
#include "config/section_bodies.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tempesta::config::system_info {

constexpr size_t kLength = 176;

constexpr size_t kOperatingMode = 0;     // u16
constexpr size_t kFirstMannedDay = 2;    // u8, 1 Sunday ... 7 Saturday
constexpr size_t kLastMannedDay = 3;     // u8
constexpr size_t kFirstMannedHour = 4;   // u8
constexpr size_t kLastMannedHour = 5;    // u8
constexpr size_t kTimeZone = 6;          // u16, row of the time zone table
constexpr size_t kClockCorrection = 8;   // i16, seconds per week
constexpr size_t kReserved10 = 10;       // u16, 0
constexpr size_t kLogOptions = 12;       // u16
constexpr size_t kPrinterMode = 14;      // u8
constexpr size_t kFixed15 = 15;          // 4 bytes: 120, 8, 0, 0
constexpr size_t kAutomaticRwt = 19;     // u8
constexpr size_t kRwtEarliestDay = 20;   // u8
constexpr size_t kRwtLatestDay = 21;     // u8
constexpr size_t kRwtEarliestHour = 22;  // u8
constexpr size_t kRwtLatestHour = 23;    // u8
constexpr size_t kReserved24 = 24;       // u8, carried between unit and file
constexpr size_t kAnalogDelay = 25;      // u8, seconds after network delivery
constexpr size_t kCustomMessages = 26;   // u8
constexpr size_t kReserved27 = 27;       // u8, 0
constexpr size_t kLanguage = 28;         // u8
constexpr size_t kCapAlerts = 29;        // u8
constexpr size_t kEanText = 30;          // u8
constexpr size_t kEanChannel = 31;       // u8
constexpr size_t kFixed32 = 32;          // u16, 1
constexpr size_t kReserved34 = 34;       // 25 bytes, carried
constexpr size_t kReserved34Bytes = 25;
constexpr size_t kUnitNumber = 59;  // short string of 8, decimal text
constexpr size_t kUnitNumberMax = 8;
constexpr size_t kOriginator = 68;  // short string of 3
constexpr size_t kOriginatorMax = 3;
constexpr size_t kStationId = 72;  // short string of 8
constexpr size_t kStationIdMax = 8;
constexpr size_t kLocalArea = 81;  // short string of 62
constexpr size_t kLocalAreaMax = 62;
constexpr size_t kSiteName = 144;  // short string of 31
constexpr size_t kSiteNameMax = 31;

enum OperatingMode : uint16_t {
    kAlwaysAutomatic = 0,
    kAlwaysManual = 1,
    kManualWhenManned = 2,
    kAutomaticWhenUnmanned = 3,
};
enum AutomaticRwt : uint8_t {
    kRwtDisabled = 0,
    kRwtCountyOfLicense = 1,
    kRwtSelectedCounties = 2,
};
constexpr uint16_t kLogUserActivity = 0x0001;
constexpr uint16_t kLogNetworkDevices = 0x0002;

std::string siteName(std::span<const uint8_t> systemConfig);
void setSiteName(std::span<uint8_t> systemConfig, std::string_view name);
std::string unitNumber(std::span<const uint8_t> systemConfig);
std::string originator(std::span<const uint8_t> systemConfig);
std::string stationId(std::span<const uint8_t> systemConfig);
std::string localArea(std::span<const uint8_t> systemConfig);

void defaults(std::span<uint8_t> systemConfig);
void sanitize(std::span<uint8_t> systemConfig);
QJsonObject fields(std::span<const uint8_t> systemConfig);

// Current units, 176 bytes both ways. Encoding sanitizes a copy first; the
// record itself is not changed.
QByteArray encode(std::span<const uint8_t> systemConfig);
// False (record unchanged) for data shorter than 176 bytes.
bool decode(std::span<uint8_t> systemConfig, const QByteArray& data);
// Older units: the system reply (at least 16 bytes) and the station reply (at
// least 32 bytes) together. False (record unchanged) when either is short.
bool decodeOlder(std::span<uint8_t> systemConfig, const QByteArray& systemReply, const QByteArray& stationReply);

// Older file format: "SYSTEMRC" and "EAS CNFG", both required.
void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion, LegacySideData& side);

}  // namespace tempesta::config::system_info
