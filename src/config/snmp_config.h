#pragma once
// SnmpConfig: SNMP on the network board - enabling, what may be done through
// SNMP, and up to 8 trap servers. Servers in use (address not 0) are kept at
// the front, so the count in the head always names the servers the unit reads.
#include "config/section_bodies.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <span>

namespace tempesta::config::snmp {

constexpr size_t kLength = 112;

// Head.
constexpr size_t kEnabled = 0;       // u32, 0/1
constexpr size_t kReserved4 = 4;     // u32, carried
constexpr size_t kPermissions = 8;   // u32
constexpr size_t kServerCount = 12;  // u32, servers in use
constexpr size_t kServers = 16;      // 8 entries of 12 bytes
constexpr size_t kServerBytes = 12;
constexpr size_t kMaxServers = 8;

// Within a server entry.
constexpr size_t kTrapKinds = 0;  // u32
constexpr size_t kAddress = 4;    // u32 address, stored byte order
constexpr size_t kPort = 8;       // u16 UDP port
constexpr size_t kPad = 10;       // 2 bytes, 0

// Permissions.
constexpr uint32_t kConfigurationViaSnmp = 0x03;
constexpr uint32_t kSystemControl = 0x90;  // bits 4 and 7, system control and tests
constexpr uint32_t kMayAbortAlerts = 0x20;
constexpr uint32_t kMayEncodeAlerts = 0x40;
constexpr uint32_t kClearedPermissions = 0x0C;
// Trap kinds: a kind is on when either of its bits is set.
constexpr uint32_t kHeartbeatTraps = 0x2100;  // bits 8 and 13
constexpr uint32_t kStatusTraps = 0x4200;     // bits 9 and 14
constexpr uint32_t kEasTraps = 0x0400;
constexpr uint32_t kLogTraps = 0x0800;
constexpr uint32_t kAlertReadyTraps = 0x1000;
constexpr uint32_t kTrapKindMask = 0x7F00;
constexpr uint32_t kDefaultTrapKinds = 0x2700;
constexpr uint16_t kDefaultPort = 162;
constexpr uint32_t kAllAddresses = 0xFFFFFFFF;

inline constexpr char kFullMessage[] = "A maximum of 8 servers are supported";

struct TrapServer {
    uint32_t trapKinds = kDefaultTrapKinds;
    uint32_t address = 0;
    uint16_t port = kDefaultPort;
};

TrapServer server(std::span<const uint8_t> record, size_t place);
// Writes the entry at `place` (0-7) as given; nothing is checked or recounted.
void setServer(std::span<uint8_t> record, size_t place, const TrapServer& s);
bool serverInUse(std::span<const uint8_t> record, size_t place);
size_t serversInUse(std::span<const uint8_t> record);

void defaults(std::span<uint8_t> record);
void defaultServer(std::span<uint8_t> record, size_t place);
// Head flags and masks; a server with address 0 or 255.255.255.255 or port 0
// becomes the default entry; servers in use move to the front; recount.
void sanitize(std::span<uint8_t> record);

// Stores at `place` (0-7), or with -1 over the server with the same address
// and port, else in the first free entry. -1 (nothing stored) for address 0 or
// 255.255.255.255, port 0, or a full table.
int putServer(std::span<uint8_t> record, uint32_t address, uint16_t port, uint32_t trapKinds, int place = -1);
bool removeServer(std::span<uint8_t> record, size_t place);
// Address 255.255.255.255 removes every server.
bool removeServer(std::span<uint8_t> record, uint32_t address, uint16_t port);
// The place of another server with this address and port, or -1.
int duplicate(std::span<const uint8_t> record, uint32_t address, uint16_t port, int skip);

// Range head {112, 0} and the 112-byte body; sanitizes a copy first.
QByteArray encode(std::span<const uint8_t> record);
// The 112-byte reply. False (record unchanged) for shorter data.
bool decode(std::span<uint8_t> record, const QByteArray& data);

QJsonObject fields(std::span<const uint8_t> record);

}  // namespace tempesta::config::snmp
