#pragma once
// What the tool and the unit's boot loader say to each other, declared once:
// the packet-form payloads (group 12), the legacy text frames of the serial
// boot loader, S2 records, and the version text of the replies.
#include <QByteArray>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tempesta::firmware {

namespace boot {
// The 16-bit code the unit's boot loader takes as "leave and restart".
inline constexpr uint16_t kResetCode = 0x5AA5;
inline constexpr uint32_t kMaxProgramBytes = 4096;  // per program packet
inline constexpr uint32_t kTcpChunkBytes = 2048;    // what the tool sends per packet
inline constexpr uint32_t kMinReadBytes = 2;
inline constexpr uint32_t kMaxReadBytes = 4096;
inline constexpr int kMaxS2DataBytes = 251;
inline constexpr int kS2DataBytes = 240;  // what the tool sends per record
inline constexpr char kEndRecord[] = "S9030000FC";
inline constexpr uint8_t kSoh = 0x01;
inline constexpr uint8_t kEot = 0x04;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kNak = 0x15;
inline constexpr uint8_t kEsc = 0x1B;
// Versions a boot loader may report (2.00-4.00) to be kept as its version.
inline constexpr uint32_t kLowestVersion = 0x00020000;
inline constexpr uint32_t kHighestVersion = 0x00040000;
}  // namespace boot

// --- packet form (0x000C0001-0x000C0004) -----------------------------------
std::vector<uint8_t> PingPayload();          // 00 00 'P' 'I'
std::vector<uint8_t> ResetPayload();         // 00 00 + the reset code
std::vector<uint8_t> VersionQueryPayload();  // 'V' 'R' + six 00
// 'M' 'R', u16 length, 00, u24 address; nothing outside 2-4096 bytes or the writable range.
std::optional<std::vector<uint8_t>> MemoryReadPayload(uint32_t address, uint32_t length);
// u32 start, u32 length; nothing when the range leaves 0x2000-0x1FFFFF.
std::optional<std::vector<uint8_t>> ErasePayload(uint32_t start, uint32_t length);
// 00, u24 address, u16 n, the n bytes; nothing above 4096 bytes or a 24-bit address.
std::optional<std::vector<uint8_t>> ProgramPayload(uint32_t address, std::span<const uint8_t> data);

// The version in a boot loader's reply: cut at the first NUL, the text after
// the first "V", a point as its 2nd or 3rd character and something after it;
// major before the point, minor the next two characters. Nothing otherwise.
std::optional<uint32_t> ParseBootVersion(std::span<const uint8_t> reply);

// --- serial text -------------------------------------------------------------
// Whether a legacy answer carries the ACK (a NAK or nothing is a refusal).
bool Acknowledged(std::span<const uint8_t> reply);
// SOH text EOT.
QByteArray TextFrame(const QByteArray& text);
// SOH "AUR+|ERASE|" + six hex digits + EOT.
QByteArray EraseSectorFrame(uint32_t address);
// An S2 record: count, 24-bit address, data, checksum; upper-case hex, no
// line end. Nothing above 251 data bytes or a 24-bit address.
std::optional<std::string> S2Record(uint32_t address, std::span<const uint8_t> data);
// The empty S2 record that names a sector to older boot loaders.
std::string SectorRecord(uint32_t sectorStart);

}  // namespace tempesta::firmware
