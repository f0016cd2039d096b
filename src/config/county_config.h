#pragma once
// CountyTable: the unit's list of up to 64 locations (counties or whole areas,
// each with the parts of the county it covers). Entry 0 is the county of
// license; entries in use need not be contiguous.
#include "config/section_bodies.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tempesta::config::county_table {

constexpr size_t kLength = 1536;
constexpr size_t kEntryBytes = 24;
constexpr size_t kEntryCount = 64;

// Within an entry.
constexpr size_t kLocation = 0;   // u32, location number 1000-99999
constexpr size_t kState = 4;      // u16, always location / 1000
constexpr size_t kParts = 6;      // u16, bit i = part i + 1 (Northwest ... Southeast)
constexpr size_t kReserved8 = 8;  // 10 bytes, always 0
constexpr size_t kReserved8Bytes = 10;
constexpr size_t kCarried18 = 18;  // 6 bytes, kept as they are
constexpr size_t kCarried18Bytes = 6;

constexpr uint32_t kMinLocation = 1000;
constexpr uint32_t kMaxLocation = 99999;
constexpr uint16_t kAllParts = 0x1FF;

// Current units' data, both ways: a 4-byte head and 64 slots of 24 bytes.
constexpr size_t kUnitLength = 1540;
constexpr size_t kUnitCount = 1;    // u8, entries that follow
constexpr size_t kUnitLicense = 3;  // u8, index of the county of license among them
constexpr size_t kUnitSlots = 4;
// Older units: one reply per entry; entry 0's data starts later in its reply.
constexpr size_t kOlderReplyMin = 96;
constexpr size_t kOlderFirstEntryStart = 7;
constexpr size_t kOlderParts = 8;  // big-endian u16 after the location number

constexpr bool validLocation(uint32_t n) { return n >= kMinLocation && n <= kMaxLocation; }

std::span<uint8_t> entry(std::span<uint8_t> table, size_t index);
std::span<const uint8_t> entry(std::span<const uint8_t> table, size_t index);
uint32_t locationNumber(std::span<const uint8_t> table, size_t index);
uint16_t parts(std::span<const uint8_t> table, size_t index);
bool inUse(std::span<const uint8_t> table, size_t index);
size_t countInUse(std::span<const uint8_t> table);

void defaults(std::span<uint8_t> table);                    // all 64 entries zero
void defaultEntry(std::span<uint8_t> table, size_t index);  // one entry zero
void sanitize(std::span<uint8_t> table);
void sanitizeEntry(std::span<uint8_t> table, size_t index);

// Index of the first entry with that location number, or -1.
int find(std::span<const uint8_t> table, uint32_t location);
// A location text ("Baldwin" or "Baldwin, AL") is first resolved through the
// location table.
int find(std::span<const uint8_t> table, std::string_view locationText);
// Replaces the entry with the same location number, else takes the first entry
// not in use. -1 (nothing stored) for an invalid number or a full table.
int put(std::span<uint8_t> table, uint32_t location, uint16_t parts);
// Zeroes the first entry with that number; false when there is none.
bool remove(std::span<uint8_t> table, uint32_t location);
// Swaps entry `index` (1-63, in use) with entry 0; false when nothing moved.
bool setCountyOfLicense(std::span<uint8_t> table, size_t index);

// Names of the listed locations (numbers 1000-99999; a number missing from the
// location table shows as itself), joined by ", "; "All Locations" when the
// list gives no text.
std::string locationListText(std::span<const uint32_t> locations);
// "All subdivisions", the covered parts' names joined by ", ", or empty when
// no part is set or the location is not in the table.
std::string partsText(std::span<const uint8_t> table, uint32_t location);

// Current units, 1540 bytes. Encoding sanitizes a copy and packs the entries
// in use from the first slot; at least one slot is announced.
QByteArray encode(std::span<const uint8_t> table);
// False (table unchanged) for data shorter than 1540 bytes.
bool decode(std::span<uint8_t> table, const QByteArray& data);
// Older units: the reply for entry `index` (0-63). False (entry unchanged) for
// a reply of 95 bytes or less or an index outside the table.
bool decodeOlderEntry(std::span<uint8_t> table, size_t index, const QByteArray& reply);

// Older file format: "COUNTIES", 64 rows of 98 bytes. Also hands the rows'
// location numbers, in row order, to the older recipient conversion.
void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion, LegacySideData& side);
// The location number of old county row `row` (0-63) as the conversion left it
// in the side data; 0 outside the rows.
uint32_t legacyRowLocation(const LegacySideData& side, size_t row);

QJsonObject fields(std::span<const uint8_t> table);

}  // namespace tempesta::config::county_table
