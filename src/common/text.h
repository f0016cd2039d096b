#pragma once
// Number and text helpers shared by every module: fixed-width hexadecimal and
// decimal text, their lenient parsers, trimming, ASCII upper-casing, IPv4 text,
// firmware version text and the "short string of N" field form.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tempesta::text {

// Upper-case hexadecimal, zero-padded to `width` (1-8). A longer value keeps
// only its low digits; width 0 (or anything outside 1-8) gives the shortest text.
std::string hex(uint32_t value, int width = 0);
// Decimal, zero-padded to `width` (1-10); longer values keep their low digits.
std::string dec(uint32_t value, int width = 0);

// The value of one hexadecimal digit (either case), -1 for anything else.
int hexDigit(unsigned char c);
// Reads at most 8 characters; any character that is not a hex digit gives 0.
uint32_t parseHex(std::string_view s);
// Reads at most 10 characters; anything that is not a decimal number gives 0.
uint32_t parseDec(std::string_view s);

// Removes characters below 33 at both ends.
std::string trim(std::string_view s);
// Upper-cases a-z only.
std::string upper(std::string_view s);

// IPv4 held with the first dotted octet in the lowest byte (1.2.3.4 = 0x04030201).
std::string ipv4ToText(uint32_t address);
// Needs exactly three dots and octets 0-255; anything malformed gives 0.
uint32_t ipv4FromText(std::string_view s);

// Firmware versions are major * 65536 + minor, shown "8.05".
constexpr uint32_t makeVersion(uint16_t major, uint16_t minor) { return (uint32_t(major) << 16) | minor; }
std::string versionText(uint32_t version);

// Short string of N: one length byte then N character bytes, the rest zero.
// The field occupies N + 1 bytes of `field`.
std::string readShortString(std::span<const uint8_t> field);
// Writes at most N = field.size() - 1 characters; unused bytes become zero.
void writeShortString(std::span<uint8_t> field, std::string_view value);

// Texts sent to the unit: plain characters, zero-filled, no length byte.
void writePlainText(std::span<uint8_t> field, std::string_view value);
// Texts read back from the unit: up to the first byte outside 32-126.
std::string readPlainText(std::span<const uint8_t> field);

}  // namespace tempesta::text
