#pragma once
// The alert recipients of the older named-section file format. From data
// version 6.90 on the file holds the recipient records nearly as they are
// now; before that, recipients were old "devices" (addresses with location
// and user selections) that old "message" records sent alerts to, and SNMP
// and IP switching were switched on in the network board's main entry. The
// oldest conversion turns those into DVS-168 servers, SCTE-18 devices, SNMP
// trap servers and IP switches.
#include "config/section_bodies.h"

#include <cstdint>

namespace tempesta::config::legacy_recipients {

constexpr uint32_t kCurrentLayoutVersion = 0x0006005A;  // 6.90

// "LBAYMAIN" as read for the oldest conversion (252 bytes).
constexpr size_t kMainBytes = 252;
constexpr size_t kMainSntp = 48;  // 24 bytes, laid out as the network board's SNTP part
constexpr size_t kMainSntpBytes = 24;
constexpr size_t kMainSnmpInUse = 80;       // u32
constexpr size_t kMainSnmpBits = 88;        // u32: permissions (bits 0-7) and trap kinds (bits 8-14)
constexpr size_t kMainSnmpServers = 92;     // u64 device selection
constexpr size_t kMainSwitchesInUse = 128;  // u32
constexpr size_t kMainSwitchPort = 132;     // u32
constexpr size_t kMainSwitches = 144;       // u64 device selection
constexpr uint32_t kSnmpPermissionBits = 0xF3;
constexpr uint32_t kSnmpTrapBits = 0x7F00;
constexpr uint16_t kSnmpTrapPort = 162;
constexpr uint32_t kDefaultSwitchPort = 9100;
inline constexpr char kSwitchNamePrefix[] = "IP Switch ";

// "DVS DEVS": 64 old device entries of 256 bytes.
constexpr size_t kDevicesBytes = 16384;
constexpr size_t kDeviceBytes = 256;
constexpr size_t kDeviceCount = 64;
constexpr size_t kDeviceAddress = 0;     // u32, 0 = no device
constexpr size_t kDeviceUsers = 16;      // u32: bit i selects old user row i (0-23)
constexpr size_t kDeviceLocations = 24;  // u64: bit i selects old county row i
constexpr size_t kUserRows = 24;

// "MESSGDVS": 8 old message records of 1024 bytes.
constexpr size_t kMessagesBytes = 8192;
constexpr size_t kMessageBytes = 1024;
constexpr size_t kMessageCount = 8;
constexpr size_t kMsgType = 0;            // u32
constexpr size_t kMsgPort = 4;            // u32, below 1 = not in use
constexpr size_t kMsgPid = 8;             // u16
constexpr size_t kMsgMtu = 10;            // u16
constexpr size_t kMsgDetailsSource = 12;  // u16
constexpr size_t kMsgAudioSource = 14;    // u16
constexpr size_t kMsgMajorChannel = 16;   // u16
constexpr size_t kMsgMinorChannel = 18;   // u16
constexpr size_t kMsgOptions = 20;        // u8
constexpr size_t kMsgExceptions = 32;     // 71 items of 8 bytes: i32 kind, u16, u16
constexpr size_t kMsgExceptionBytes = 8;
constexpr size_t kMsgExceptionItems = 71;
constexpr size_t kMsgVecimaId = 604;         // u32 "BRW" as a number
constexpr size_t kMsgVecimaTag = 608;        // u8, 0xE1 with a Vecima descriptor
constexpr size_t kMsgVecimaWords = 612;      // 4 x u16 -> the slot's u16 at 16, 18, 20, 22
constexpr size_t kMsgVecimaAddresses = 620;  // 2 x u32 -> the slot's u32 at 4, 8
constexpr size_t kMsgDevices = 668;          // u64 device selection; 0 = not in use
constexpr size_t kMsgUserName = 768;         // short string, up to the password
constexpr size_t kMsgUserNameMax = 31;
constexpr size_t kMsgPassword = 800;  // short string
constexpr size_t kMsgPasswordMax = 63;
constexpr size_t kMsgName = 992;  // short string of 31
constexpr size_t kMsgNameMax = 31;
constexpr uint32_t kVecimaIdValue = (uint32_t('B') << 16) | (uint32_t('R') << 8) | uint32_t('W');
constexpr uint8_t kVecimaTagValue = 0xE1;

// Old message types.
enum MessageType : uint32_t {
    kEacEvertz = 0,
    kScte18Udp = 1,
    kScte18Docsis = 2,
    kScte18TcpTable = 3,
    kScte18TcpTableToo = 4,
    kTextProtocol = 5,
    kEacEvertzToo = 8,
};
// Old message option bits.
constexpr uint8_t kOptRepeat = 1u << 0;
constexpr uint8_t kOptCrawlText = 1u << 1;
constexpr uint8_t kOptEasDuration = 1u << 2;
constexpr uint8_t kOptStartTime = 1u << 3;
constexpr uint8_t kOptSendTwice = 1u << 4;
constexpr uint8_t kOptDiscontinuity = 1u << 5;
constexpr uint8_t kOptDurationFromAudio = 1u << 6;
constexpr uint8_t kRepeatSeconds = 10;

// Data version 6.90 and later: "DVS-168", "SCTE-18", "PANR DSP" with
// "PNR DEVS"; SNMP and IP switches start from their defaults.
void convertRecipients(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion, LegacySideData& side);
// Older data: "LBAYMAIN" (also the network board's SNTP part), "DVS DEVS",
// "MESSGDVS" and the county and user rows of the side data. The overlay
// devices start from their defaults.
void convertOldest(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion, LegacySideData& side);

}  // namespace tempesta::config::legacy_recipients
