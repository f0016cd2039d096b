#pragma once
// IpSwitchConfig: up to 8 IP switch devices (network relays) that the unit
// drives for selected locations and users. The record has room for 50 entries;
// only the first 8 are used, the others are carried as they are.
#include "config/section_bodies.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tempesta::config::ip_switch {

constexpr size_t kLength = 8808;

// Head.
constexpr size_t kInUse = 0;        // u32, 1 with at least one device
constexpr size_t kDeviceCount = 4;  // u32, entries 0-7 with an address
constexpr size_t kDevices = 8;
constexpr size_t kDeviceBytes = 176;
constexpr size_t kDeviceSlots = 50;
constexpr size_t kMaxDevices = 8;

// Within a device entry.
constexpr size_t kReserved = 0;  // u32, always 0
constexpr size_t kAddress = 4;   // u32 address, stored byte order
constexpr size_t kPort = 8;      // u32 TCP port, 1-65535
constexpr size_t kName = 12;     // short string of 31
constexpr size_t kNameField = 31;
constexpr size_t kListCount = 44;  // u32
constexpr size_t kList = 48;       // 32 x u32 location and user numbers; first 0 = all
constexpr size_t kListMax = 32;

constexpr uint32_t kAllAddresses = 0xFFFFFFFF;
inline constexpr char kFullMessage[] = "A maximum of 8 IP Switch devices are supported";

struct Device {
    uint32_t address = 0;
    uint32_t port = 0;
    std::string name;
    // Location numbers (1000-99999) and user numbers (500-999); empty or a
    // first value of 0 means all.
    std::vector<uint32_t> list;
};

Device device(std::span<const uint8_t> record, size_t place);
// Writes the entry at `place` (0-49) as given, list count = list size (at most
// 32 values); nothing else is checked or recounted.
void setDevice(std::span<uint8_t> record, size_t place, const Device& d);
bool deviceInUse(std::span<const uint8_t> record, size_t place);
size_t devicesInUse(std::span<const uint8_t> record);

void defaults(std::span<uint8_t> record);  // all zero
// Entries 0-7 (a bad address or port zeroes the entry; the list is recounted),
// devices in use moved to the front, head recounted. This is also the step run
// after every file read, after every retrieve and before every program.
void sanitize(std::span<uint8_t> record);
void postReadHook(ConfigImage& image);

// Stores at `place` (0-7), or with -1 over the device with the same address,
// else in the first free entry among 0-7. -1 (nothing stored) for a bad
// address or port or a full table.
int putDevice(std::span<uint8_t> record, const Device& d, int place = -1);
// -1 removes every device.
bool removeDevice(std::span<uint8_t> record, int place);
// 255.255.255.255 removes every device.
bool removeDeviceByAddress(std::span<uint8_t> record, uint32_t address);
// The place of another device with this address, or -1.
int duplicate(std::span<const uint8_t> record, uint32_t address, int skip);

// Devices start to start + count - 1 (count >= 1, start + count <= 50): range
// head, the record head when start is 0, then the entries. Sanitizes a copy
// first. Empty for a range outside the record.
QByteArray encode(std::span<const uint8_t> record, size_t start, size_t count);
// The range reply for the same devices (the record head first when start is 0).
// False (record unchanged) for a short reply or a bad range.
bool decode(std::span<uint8_t> record, size_t start, size_t count, const QByteArray& data);

QJsonObject fields(std::span<const uint8_t> record);

}  // namespace tempesta::config::ip_switch
