#pragma once
// MainInfo: the tool's own connection settings for a site (never sent to the
// unit). BoardInfo: the unit's identity as last read, kept so that the tool
// knows the last connected unit's versions while offline.
// SystemConfig's site name (system_info) is kept beside MainInfo's by the site
// registry; its declarations come with this header.
#include "config/system_config.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tempesta::config::main_info {

constexpr size_t kLength = 256;

constexpr size_t kFormatMark = 0;    // u32
constexpr size_t kOptions = 4;       // u16
constexpr size_t kComPort = 6;       // u16
constexpr size_t kModemComPort = 8;  // u16
constexpr size_t kTcpPort = 10;      // u16
constexpr size_t kIpAddress = 12;    // u32
constexpr size_t kScrambleKey = 16;  // u16, the file's key for bytes 18-63
constexpr size_t kReserved18 = 18;   // 6 bytes
constexpr size_t kPassword = 24;     // short string of 31
constexpr size_t kPasswordMax = 31;
constexpr size_t kReserved56 = 56;  // 8 bytes
constexpr size_t kTelephone = 64;   // short string of 31
constexpr size_t kTelephoneMax = 31;
constexpr size_t kDeviceText = 96;  // short string of 127
constexpr size_t kDeviceTextMax = 127;
constexpr size_t kSiteName = 224;  // short string of 31
constexpr size_t kSiteNameMax = 31;

constexpr uint32_t kFormatMarkValue = 0x00080005;
constexpr uint16_t kRememberPassword = 0x0001;  // options bit 0
constexpr uint16_t kDefaultComPort = 1;
constexpr uint16_t kMaxComPort = 32;
constexpr uint16_t kDefaultTcpPort = 59911;
inline constexpr char kDefaultDeviceText[] = "Direct to COM1";

std::string siteName(std::span<const uint8_t> mainInfo);
void setSiteName(std::span<uint8_t> mainInfo, std::string_view name);
uint16_t tcpPort(std::span<const uint8_t> mainInfo);
void setTcpPort(std::span<uint8_t> mainInfo, uint16_t port);
uint32_t ipAddress(std::span<const uint8_t> mainInfo);
void setIpAddress(std::span<uint8_t> mainInfo, uint32_t address);
std::string telephone(std::span<const uint8_t> mainInfo);
void setTelephone(std::span<uint8_t> mainInfo, std::string_view number);
std::string deviceText(std::span<const uint8_t> mainInfo);
void setDeviceText(std::span<uint8_t> mainInfo, std::string_view text);
uint16_t comPort(std::span<const uint8_t> mainInfo);
void setComPort(std::span<uint8_t> mainInfo, uint16_t port);
uint16_t modemComPort(std::span<const uint8_t> mainInfo);
void setModemComPort(std::span<uint8_t> mainInfo, uint16_t port);
bool rememberPassword(std::span<const uint8_t> mainInfo);
void setRememberPassword(std::span<uint8_t> mainInfo, bool remember);
// The remembered logon password; empty unless remembering is on.
std::string password(std::span<const uint8_t> mainInfo);
void setPassword(std::span<uint8_t> mainInfo, std::string_view password);

void defaults(std::span<uint8_t> mainInfo);
// Also forgets the password whenever remembering is off, so a password the
// operator did not ask to keep never reaches the file.
void sanitize(std::span<uint8_t> mainInfo);
// The remembered password itself is never shown; only whether one is kept.
QJsonObject fields(std::span<const uint8_t> mainInfo);

}  // namespace tempesta::config::main_info

namespace tempesta::config::board_info {

constexpr size_t kLength = 60;

constexpr size_t kBootLoaderVersion = 0;      // u32
constexpr size_t kDspVersion = 4;             // u32
constexpr size_t kApplicationVersion = 8;     // u32
constexpr size_t kLocationTableVersion = 12;  // u32
constexpr size_t kUniqueId = 16;              // u32
constexpr size_t kOptionsWord = 20;           // u32, as reported
constexpr size_t kUnitType = 24;              // u8
constexpr size_t kManualMode = 25;            // u8
constexpr size_t kExpansionBoard = 26;        // u8
constexpr size_t kTimeZone = 27;              // u8, as reported
constexpr size_t kClock = 28;                 // u32, unit seconds, as reported
constexpr size_t kNetworkBoardVersion = 32;   // u32
constexpr size_t kNetworkBoardIp = 36;        // u32, stored byte order
constexpr size_t kReserved40 = 40;            // 2 x u32, as reported
constexpr size_t kNetworkBoardTcpPort = 48;   // u32
constexpr size_t kMacAddress = 52;            // 6 bytes
constexpr size_t kMacBytes = 6;
constexpr size_t kModelCode = 58;  // u16

enum UnitType : uint8_t {
    kAurorineDecoder = 0,
    kAurorineEncoderDecoder = 1,
    kNimbixEncoderDecoder = 2,
    kNimbixTvEncoderDecoder = 3,
    kTempestaEncoderDecoder = 4,
    kTempestaDecoder = 5,
};
enum ExpansionBoard : uint8_t {
    kNoExpansion = 0,
    kTelephoneBoard = 1,
    kNetworkBoard = 2,
    kNetworkBoardNoModem = 3,
};
constexpr uint16_t kModelTempesta = 0x4243;
constexpr uint16_t kModelAurorine = 0x412B;
constexpr uint16_t kModelNimbix = 0x4E78;

// The factory setting naming the maker's IEEE OUI, "XX:XX:XX" in hexadecimal.
inline constexpr char kOuiSetting[] = "board.oui";

void defaults(std::span<uint8_t> boardInfo);  // all zero
void sanitize(std::span<uint8_t> boardInfo);
// The record is filled from the unit's identity data by link/identity.
QJsonObject fields(std::span<const uint8_t> boardInfo);

// Decoder-only units (types 0 and 5) cannot originate alerts.
bool decoderOnly(std::span<const uint8_t> boardInfo);

}  // namespace tempesta::config::board_info
