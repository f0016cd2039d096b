#pragma once
// The unit's 2 MB mainboard flash as its boot loader sees it: the writable
// range, the sector table (eight 8 KB sectors, then 64 KB sectors) and where
// each image lives. Fixed by the unit.
#include <array>
#include <cstdint>
#include <optional>

namespace tempesta::firmware {

namespace flash {
inline constexpr uint32_t kSize = 0x200000;
inline constexpr uint32_t kFirstWritable = 0x2000;  // the first 8 KB are never written
inline constexpr uint32_t kLastWritable = 0x1FFFFF;
inline constexpr uint32_t kBootLoaderImage = 0x2000;
inline constexpr uint32_t kDspImage = 0x10000;  // sectors 0x10000 and 0x20000
inline constexpr uint32_t kApplicationImage = 0x30000;
inline constexpr uint32_t kLocationTableImage = 0x1C0010;
inline constexpr uint32_t kLastSectorStart = 0x1F0000;  // never marked by an S-record file
// The unit's SRAM window for S-record loads: above the first, below the second.
inline constexpr uint32_t kSramAbove = 0xA81FFF;
inline constexpr uint32_t kSramBelow = 0xAC0000;
// DSP S-records carry the DSP's own word addresses; its boot loader mode (and
// the ROM builder) place a record's bytes at twice the address, in the DSP
// image's area.
inline constexpr uint32_t kDspImageEnd = 0x30000;
constexpr uint64_t DspFlashAddress(uint64_t dspAddress) { return dspAddress * 2 + kDspImage; }
// Image files: a 32-byte head written last; at least 64 bytes in all.
inline constexpr uint32_t kHeadBytes = 32;
inline constexpr uint32_t kMinImageBytes = 64;

inline constexpr int kSectorCount = 39;
inline constexpr std::array<uint32_t, kSectorCount> kSectorStarts = [] {
    std::array<uint32_t, kSectorCount> s{};
    for (int i = 0; i < 8; ++i)
        s[size_t(i)] = uint32_t(i) * 0x2000;
    for (int i = 8; i < kSectorCount; ++i)
        s[size_t(i)] = 0x10000 + uint32_t(i - 8) * 0x10000;
    return s;
}();

// The sector holding `address` (0-38); nothing beyond the flash.
constexpr std::optional<int> SectorOf(uint32_t address)
{
    if (address >= kSize)
        return std::nullopt;
    for (int i = kSectorCount - 1; i >= 0; --i)
        if (address >= kSectorStarts[size_t(i)])
            return i;
    return 0;
}
constexpr uint32_t SectorEnd(int sector)  // one past its last byte
{
    return sector + 1 < kSectorCount ? kSectorStarts[size_t(sector + 1)] : kSize;
}
}  // namespace flash

}  // namespace tempesta::firmware
