#pragma once
// What the unit's memory dump commands read. The main board's addresses below
// 0x200000 are its flash (the boot loader's flash model, so every dump route
// reads the same bytes); the network board has a memory of its own.
#include "sim_boot_loader.h"
#include "sim_dispatch.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tempesta::sim {

namespace memory_dump {
// The most any one dump request may ask for, on every route.
inline constexpr uint32_t kMaxReadBytes = 4096;
// The network board takes no read whose address + length lies above this.
inline constexpr uint64_t kBoardLimit = 0x3FFFFFF;
// "AUR+|DUMPMEM|" then six hex digits of address and four of length.
inline constexpr std::string_view kSerialName = "AUR+|DUMPMEM|";
inline constexpr size_t kSerialAddressDigits = 6;
inline constexpr size_t kSerialLengthDigits = 4;
}  // namespace memory_dump

// The network board's memory: a pattern of the address everywhere (any range
// reads back bytes a test can predict) under whatever was placed on it.
class BoardMemory {
public:
    static uint8_t Pattern(uint32_t address);
    void place(uint32_t address, std::span<const uint8_t> data);
    std::vector<uint8_t> read(uint32_t address, uint32_t length) const;
    void clear() { placed_.clear(); }

private:
    std::map<uint32_t, uint8_t> placed_;
};

// The answer to a dump request: a status of 1 with the bytes, or a refusal.
struct DumpAnswer {
    int32_t status = 1;
    std::vector<uint8_t> bytes;
};

// 0x00030010 (u16 length, 0x00, u24 address). Below 0x200000 the flash; a
// read that runs past its end answers only what lies in it, one that starts
// beyond it is refused, as is a length of 0 or above 4096.
DumpAnswer ApplicationDump(const Flash& flash, std::span<const uint8_t> payload);

// 0x000C0005 (u32 address, 0x00, 0x00, u16 length); refused for a length
// outside 1-4096 or an address + length above 0x3FFFFFF.
DumpAnswer BoardDump(const BoardMemory& memory, std::span<const uint8_t> payload);

// The address and length a serial dump text names after its name; nothing
// for a text that is not one.
struct SerialDumpRange {
    uint32_t address = 0;
    uint32_t length = 0;
};
std::optional<SerialDumpRange> ParseSerialDump(std::string_view text);

// The serial boot loader's reading of a range: the flash, refused for a
// length outside 1-4096 or a range past the flash's end.
DumpAnswer SerialDump(const Flash& flash, std::string_view text);

namespace detail {

// The memory dumps of the running application: the main board's (its flash)
// and the network board's, which a unit without that board cannot answer.
class MemoryCommands final : public Feature {
public:
    MemoryCommands(const Flash& flash, const BoardMemory& board, const Options& options)
        : flash_(flash), board_(board), opt_(options)
    {
    }
    void addRows(HandlerTable& table) override;

private:
    const Flash& flash_;
    const BoardMemory& board_;
    const Options& opt_;
};

}  // namespace detail

}  // namespace tempesta::sim
