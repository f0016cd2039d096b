#pragma once
// NetworkBoardConfig: the network board's communications (part A), its IP
// settings (part B), SNTP time synchronisation (part C) and digital audio
// (part D). The unit keeps its own copy, written and read part by part as byte
// ranges. Addresses keep their stored byte order (first octet lowest) both in
// the record and on the wire; every other number travels big-endian.
#include "config/section_bodies.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tempesta::config::network_board {

constexpr size_t kLength = 436;

// Part A, communications (bytes 0-243).
constexpr size_t kCommunications = 0;
constexpr size_t kCommunicationsBytes = 244;
constexpr size_t kLinkRate = 0;          // u32, always 9600
constexpr size_t kFixed4 = 4;            // u32, always 1
constexpr size_t kTcpPort = 8;           // u32, configuration and control, 1-65535
constexpr size_t kAudioTcpPort = 12;     // u32
constexpr size_t kReceiverUdpPort = 16;  // u32, remote alerts
constexpr size_t kFtpDisabled = 20;      // u32, 0/1
constexpr size_t kTcpTimeout = 24;       // u32 seconds, 2-255
constexpr size_t kTtl = 28;              // u32, 1-255
constexpr size_t kMulticastTtl = 32;     // u32, 1-255
constexpr size_t kFixed36 = 36;          // u32, always 0
constexpr size_t kFixedText40 = 40;      // short string of 63, always empty
constexpr size_t kFixedText40Field = 63;
constexpr size_t kAlertsToOperator = 104;  // u32, 0/1
constexpr size_t kOperatorPort = 108;      // u32
constexpr size_t kOperatorIp = 112;        // u32 address
constexpr size_t kOperatorName = 116;      // short string of 123
constexpr size_t kOperatorNameField = 123;
constexpr size_t kFtpAlertFiles = 240;  // u32, 0/1

// Part B, network settings (bytes 244-399).
constexpr size_t kNetwork = 244;
constexpr size_t kNetworkBytes = 156;
constexpr size_t kIpAddress = 244;     // u32 address
constexpr size_t kSubnetMask = 248;    // u32 address
constexpr size_t kGateway = 252;       // u32 address
constexpr size_t kFixed256 = 256;      // u32, always 1
constexpr size_t kFixedText260 = 260;  // short string of 127, always empty
constexpr size_t kFixedText260Field = 127;
constexpr size_t kDns1 = 388;      // u32 address
constexpr size_t kDns2 = 392;      // u32 address
constexpr size_t kFixed396 = 396;  // u32, always 0

// Part C, SNTP (bytes 400-423).
constexpr size_t kSntp = 400;
constexpr size_t kSntpBytes = 24;
constexpr size_t kSntpEnabled = 400;   // u32, 0/1
constexpr size_t kFixed404 = 404;      // u32, always 0
constexpr size_t kNtpPrimary = 408;    // u32 address
constexpr size_t kNtpSecondary = 412;  // u32 address
constexpr size_t kSntpInterval = 416;  // u32 seconds, 3600-604800
constexpr size_t kTimeZone = 420;      // u32, always SystemConfig's time zone

// Part D, digital audio (bytes 424-435).
constexpr size_t kDigitalAudio = 424;
constexpr size_t kDigitalAudioBytes = 12;
constexpr size_t kSampleRate = 424;  // u32 Hz, 5500-8000
constexpr size_t kSampleSize = 428;  // u32, 1 = 8 bits, 2 = 16 bits
constexpr size_t kVolume = 432;      // u32, 0-512

constexpr size_t kRangeHeadBytes = 8;
constexpr size_t kIpAddressCommandBytes = 12;
constexpr qsizetype kOlderReplyMin = 26;

// An IPv4 address held with the first octet lowest, as a big-endian number.
constexpr uint32_t hostOrder(uint32_t stored)
{
    return (stored >> 24) | ((stored >> 8) & 0xFF00) | ((stored << 8) & 0xFF0000) | (stored << 24);
}

// The 8-byte head in front of every payload written to the network board and
// of every range read: data length and byte offset, both big-endian.
QByteArray rangeHead(uint32_t length, uint32_t offset);

uint16_t tcpPort(std::span<const uint8_t> record);
// The unit's audio TCP port for streamed audio; 0 when the record holds none.
uint16_t audioTcpPort(std::span<const uint8_t> record);
uint32_t ipAddress(std::span<const uint8_t> record);
uint32_t subnetMask(std::span<const uint8_t> record);
bool sntpEnabled(std::span<const uint8_t> record);
std::string operatorName(std::span<const uint8_t> record);
void setOperatorName(std::span<uint8_t> record, std::string_view name);

void defaults(std::span<uint8_t> record);
void sanitize(std::span<uint8_t> record);
void sanitizeCommunications(std::span<uint8_t> record);
void sanitizeNetwork(std::span<uint8_t> record);
void sanitizeSntp(std::span<uint8_t> record);
void sanitizeDigitalAudio(std::span<uint8_t> record);

// IP address and subnet mask, both as stored: both set, the mask a run of ones
// then zeros, not below the address, and a host part neither zero nor all ones.
bool ipConfigurationValid(uint32_t address, uint32_t mask);

// The time zone always follows SystemConfig's.
void syncTimeZone(ConfigImage& image);

// Current units. Each encode sanitizes a copy and gives the range head and the
// part's body; each decode needs at least the body (no head), takes the part
// and sanitizes it, and fails (record unchanged) on shorter data.
QByteArray encodeCommunications(std::span<const uint8_t> record);  // 8 + 244
bool decodeCommunications(std::span<uint8_t> record, const QByteArray& body);
QByteArray encodeNetwork(std::span<const uint8_t> record);  // 8 + 156
bool decodeNetwork(std::span<uint8_t> record, const QByteArray& body);
// With only one server set, the encoded data names it as both servers. The
// time zone sent is the one given (SystemConfig's).
QByteArray encodeSntp(std::span<const uint8_t> record, uint16_t timeZone);  // 8 + 24
bool decodeSntp(std::span<uint8_t> record, const QByteArray& body);
QByteArray encodeDigitalAudio(std::span<const uint8_t> record);  // 8 + 12
bool decodeDigitalAudio(std::span<uint8_t> record, const QByteArray& body);
// The network board IP command: address, mask and gateway, no head.
QByteArray encodeIpAddress(std::span<const uint8_t> record);
// Older units' network reply (at least 26 bytes) into parts A and B.
bool decodeOlder(std::span<uint8_t> record, const QByteArray& reply);

// Older file format: "DIGTLEAS" below data version 6.90, "LBAYMAIN" from it.
void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion, LegacySideData& side);
// MainInfo takes the board's TCP port and IP address.
void mainFromNetworkBoard(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion, LegacySideData& side);

QJsonObject fields(std::span<const uint8_t> record);

}  // namespace tempesta::config::network_board
