#pragma once
// Scte18Config: up to 64 cable headend devices that receive alerts as cable
// emergency alert messages - over UDP MPEG packets, a raw MPEG table over TCP
// or a DOCSIS set-top gateway - with their details channel, exception
// channels, up to four descriptors and their recipient list.
#include "config/dvs168_config.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tempesta::config::scte18 {

constexpr size_t kLength = 100616;
constexpr size_t kInUse = 0;        // u32, 1 when at least one device
constexpr size_t kDeviceCount = 4;  // u32
constexpr size_t kEntries = 8;
constexpr size_t kEntryBytes = 1572;
constexpr size_t kEntryCount = 64;

// Within an entry.
constexpr size_t kOptions = 0;             // u32
constexpr size_t kAddress = 4;             // u32, IPv4 as stored
constexpr size_t kPort = 8;                // u16
constexpr size_t kPid = 10;                // u16, 1-8191
constexpr size_t kMtu = 12;                // u16, 260-1500
constexpr size_t kTransport = 14;          // u8
constexpr size_t kRepeatRate = 15;         // u8, seconds 0-60
constexpr size_t kDetailsSource = 16;      // u16, out-of-band details source ID
constexpr size_t kMajorChannel = 18;       // u16, in-band details major channel (10 bits)
constexpr size_t kMinorChannel = 20;       // u16, in-band details minor channel (10 bits)
constexpr size_t kAudioSource = 22;        // u16, out-of-band audio source ID
constexpr size_t kDiscontinuity = 24;      // u8
constexpr size_t kSendTwice = 25;          // u8
constexpr size_t kExcludeStartTime = 26;   // u8
constexpr size_t kExcludeCrawlText = 27;   // u8
constexpr size_t kDurationFromAudio = 28;  // u8
constexpr size_t kStartupRepeat = 29;      // u8, 0-7
constexpr size_t kGroup = 30;              // u8, 0-31
constexpr size_t kListCount = 31;          // u8
constexpr size_t kList = 32;               // 32 x u32
constexpr size_t kExceptionCount = 160;    // u16
constexpr size_t kExceptions = 162;        // 48 x 6 bytes
constexpr size_t kExceptionBytes = 6;
constexpr size_t kMaxExceptions = 48;
constexpr size_t kDescriptorCount = 450;  // u16
constexpr size_t kSlots = 452;            // 4 x 272 bytes
constexpr size_t kSlotBytes = 272;
constexpr size_t kSlotCount = 4;
constexpr size_t kName = 1540;  // short string of 31
constexpr size_t kNameMax = 31;

// Options word.
constexpr uint32_t kOptExcludeStartTime = 1u << 0;
constexpr uint32_t kOptExcludeCrawlText = 1u << 1;
constexpr unsigned kOptStartupShift = 2;  // bits 2-4
constexpr uint32_t kOptVecima = 1u << 5;
constexpr uint32_t kOptDisableAbort = 1u << 6;
constexpr uint32_t kOptionBits = 0x7F;

enum Transport : uint8_t { kUdpMpeg = 0, kTcpRawTable = 1, kDocsisGateway = 2 };

// Exception entry: u16 type, u16 value 1, u16 value 2.
enum ExceptionType : uint16_t { kInBand = 1, kOutOfBand = 2 };

// Descriptor slot: u16 kind, u16 length, then the kind's data.
constexpr size_t kSlotKind = 0;
constexpr size_t kSlotLength = 2;
constexpr size_t kSlotData = 4;
constexpr uint16_t kCustom = 0x4355;
constexpr uint16_t kInBandDescriptor = 1;
constexpr uint16_t kNds = 0xE8E8;
constexpr uint16_t kVecima = 0xE1E2;
constexpr size_t kDescriptorBudget = 512;  // sum of (length + 4) over the slots
constexpr size_t kMaxCustomBytes = 255;
// The unit-form decode reads a descriptor only while this many bytes remain,
// so a shorter custom descriptor is sent but never comes back.
constexpr size_t kMinReadBackCustomBytes = 3;
// In-band slot.
constexpr size_t kInBandDetailsGiven = 4;    // u8
constexpr size_t kInBandCount = 5;           // u8, 0-64
constexpr size_t kInBandDetailsRf = 6;       // u16, 0-255
constexpr size_t kInBandDetailsProgram = 8;  // u16
constexpr size_t kInBandChannels = 10;       // 64 x (u16 RF channel, u16 program)
constexpr size_t kMaxInBandChannels = 64;
// NDS slot.
constexpr size_t kNdsCount = 4;      // u16, 0-39
constexpr size_t kNdsDetails = 6;    // 3 x u16: network, transport stream, service
constexpr size_t kNdsAudio = 12;     // 3 x u16
constexpr size_t kNdsChannels = 18;  // 39 x 3 x u16
constexpr size_t kMaxNdsChannels = 39;
// Vecima slot.
constexpr size_t kVecimaGroup = 4;      // u32, IGMPv2 group address
constexpr size_t kVecimaSource = 8;     // u32, IGMPv3 group source address
constexpr size_t kVecimaMode = 12;      // i32, 0-2 (-1 when read back from the unit)
constexpr size_t kVecimaPid = 16;       // u16, 16-8190
constexpr size_t kVecimaUdpPort = 18;   // u16, at least 256
constexpr size_t kVecimaGigePort = 20;  // u16, 1-2
constexpr size_t kVecimaProgram = 22;   // u16, 0 becomes 1
constexpr uint16_t kVecimaLength = 20;

// Defaults.
constexpr uint16_t kDefaultPort = 5050;
constexpr uint16_t kDefaultPid = 0x1FFC;
constexpr uint16_t kDefaultMtu = 1500;
constexpr uint8_t kDefaultStartupRepeat = 1;

// Unit form of one device.
constexpr size_t kUnitBytes = 972;
constexpr size_t kDevicesPerPage = 2;
constexpr size_t kUOptions = 0, kUAddress = 4, kUPort = 8, kUName = 12, kUNameBytes = 32, kUListCount = 44, kUList = 48,
                 kUDuration = 176, kUPid = 180, kUDiscontinuity = 184, kUSendTwice = 188, kURepeatRate = 192,
                 kUMtu = 196, kUTransport = 200, kUDetailsSource = 204, kUMajor = 206, kUMinor = 208,
                 kUAudioSource = 210, kUExceptionCount = 212, kUExceptions = 216, kUExceptionBytes = 5,
                 kUDescriptorLength = 456, kUDescriptors = 460;

std::span<uint8_t> entry(std::span<uint8_t> record, size_t index);
std::span<const uint8_t> entry(std::span<const uint8_t> record, size_t index);
std::span<uint8_t> slot(std::span<uint8_t> entry, size_t index);
std::span<const uint8_t> slot(std::span<const uint8_t> entry, size_t index);

bool inUse(std::span<const uint8_t> entry);
std::string name(std::span<const uint8_t> entry);

void defaults(std::span<uint8_t> record);
void defaultEntry(std::span<uint8_t> entry);
void sanitize(std::span<uint8_t> record);
void sanitizeEntry(std::span<uint8_t> entry);
// The descriptor check: normalises each valid slot, drops invalid ones and
// those that would take the descriptors beyond 512 bytes, moves the rest to
// the front and stores their number. Returns that number.
size_t checkDescriptors(std::span<uint8_t> entry);
QJsonObject fields(std::span<const uint8_t> record);

// ---- editor operations ----------------------------------------------------------
size_t devicesInUse(std::span<const uint8_t> record);
int findDuplicate(std::span<const uint8_t> record, uint32_t address, uint16_t port, int skipPlace = -1);
// As for the other recipient lists: at `place`, or over the device with the
// same address and port, else the first free place; -1 when refused.
int put(std::span<uint8_t> record, std::span<const uint8_t> entry, int place = -1);
void remove(std::span<uint8_t> record, int place);  // -1 removes all; then compacts
bool removeDevice(std::span<uint8_t> record, uint32_t address, uint16_t port);
void compact(std::span<uint8_t> record);

// Exceptions of one entry. Adding finds an identical exception and reuses
// it, else takes the first free one; a full list (48) takes nothing (-1).
// With an index (0-47) the exception there is replaced.
int putException(std::span<uint8_t> entry, int index, uint16_t type, uint16_t value1, uint16_t value2);
int findException(std::span<const uint8_t> entry, uint16_t type, uint16_t value1, uint16_t value2);
bool removeException(std::span<uint8_t> entry, size_t index);  // later ones move up
size_t compactExceptions(std::span<uint8_t> entry);            // returns the count

// Channel lists of the in-band (64) and NDS (39) descriptor slots. Adding an
// existing channel returns its index; a full list gives -1.
int addInBandChannel(std::span<uint8_t> slot, uint16_t rfChannel, uint16_t program);
int findInBandChannel(std::span<const uint8_t> slot, uint16_t rfChannel, uint16_t program);
bool removeInBandChannel(std::span<uint8_t> slot, size_t index);
int addNdsChannel(std::span<uint8_t> slot, uint16_t network, uint16_t transportStream, uint16_t service);
int findNdsChannel(std::span<const uint8_t> slot, uint16_t network, uint16_t transportStream, uint16_t service);
bool removeNdsChannel(std::span<uint8_t> slot, size_t index);

// Cells of the device list.
std::string transportText(std::span<const uint8_t> entry);
std::string optionsText(std::span<const uint8_t> entry);

// ---- network board -------------------------------------------------------------
// One device in unit form (the entry is taken as it is; callers sanitize).
QByteArray encodeDevice(std::span<const uint8_t> entry);
// Programming pages from a sanitized copy: the devices in use, in order, two
// to a page; the first page carries the record head; a record with none still
// gives one page (head only).
std::vector<QByteArray> encodePages(std::span<const uint8_t> record);
// Decodes one device of unit form into `entry` (cleared first; a bad address
// or port leaves the default entry) and sanitizes it. False (entry unchanged)
// for fewer than 972 bytes.
bool decodeDevice(std::span<uint8_t> entry, std::span<const uint8_t> unit);
// Decodes the range read reply of devices first .. first + n - 1 (the head in
// front when first is 0) into entries first .. . Returns the number of
// devices the unit holds (first page; a head above 64 counts as 2), or an
// empty optional (record unchanged) for a short reply or a bad range.
std::optional<uint32_t> decodePage(std::span<uint8_t> record, size_t first, size_t n, const QByteArray& reply);
// Entries from `count` to 63 become default entries; then sanitize.
void clearFrom(std::span<uint8_t> record, size_t count);

// ---- earlier record version and older file format ---------------------------------
// Version 1 blocks: 64 entries of 964 bytes, at most 62 devices converted.
constexpr size_t kV1EntryBytes = 964;
constexpr size_t kV1Length = kEntries + kEntryCount * kV1EntryBytes;  // 61704
constexpr size_t kV1MaxDevices = 62;
constexpr size_t kV1Kept = 644;       // leading bytes of an entry that carry over
constexpr size_t kV1ClearFrom = 450;  // of which 450 onwards are cleared again
constexpr size_t kV1Name = 932;
void convertVersion1(std::span<uint8_t> record);
// The container's conversion hook: version 1 to the current layout.
void convert(uint32_t version, std::span<uint8_t> record);

// "SCTE-18" (data version 6.90 and later): the 64 entries as they are.
constexpr size_t kLegacyBytes = 100608;
void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion, LegacySideData& side);

}  // namespace tempesta::config::scte18
