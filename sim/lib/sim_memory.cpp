#include "sim_memory.h"

#include "sim_identity.h"

#include "common/bytes.h"
#include "common/text.h"
#include "firmware/flash_map.h"

namespace tempesta::sim {

namespace {

constexpr int32_t kRefused = -2;

DumpAnswer Refused() { return DumpAnswer{kRefused, {}}; }

std::optional<uint32_t> HexField(std::string_view digits)
{
    uint32_t v = 0;
    for (const char c : digits) {
        const int d = text::hexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = v << 4 | uint32_t(d);
    }
    return v;
}

}  // namespace

uint8_t BoardMemory::Pattern(uint32_t address)
{
    // Multiplicative hashing: neighbouring addresses differ and the pattern
    // does not repeat every 256 bytes, so a shifted read cannot pass.
    return uint8_t((address * 2654435761u) >> 24);
}

void BoardMemory::place(uint32_t address, std::span<const uint8_t> data)
{
    for (size_t i = 0; i < data.size(); ++i)
        placed_[address + uint32_t(i)] = data[i];
}

std::vector<uint8_t> BoardMemory::read(uint32_t address, uint32_t length) const
{
    std::vector<uint8_t> out(length);
    for (uint32_t i = 0; i < length; ++i) {
        const uint32_t at = address + i;
        const auto it = placed_.find(at);
        out[i] = it != placed_.end() ? it->second : Pattern(at);
    }
    return out;
}

DumpAnswer ApplicationDump(const Flash& flash, std::span<const uint8_t> p)
{
    if (p.size() < 6)
        return Refused();
    const uint32_t length = bytes::be16(p, 0);
    const uint32_t address = uint32_t(p[3]) << 16 | uint32_t(p[4]) << 8 | p[5];
    if (length == 0 || length > memory_dump::kMaxReadBytes || address >= firmware::flash::kSize)
        return Refused();
    return DumpAnswer{1, flash.read(address, length)};
}

DumpAnswer BoardDump(const BoardMemory& memory, std::span<const uint8_t> p)
{
    if (p.size() < 8)
        return Refused();
    const uint32_t address = bytes::be32(p, 0);
    const uint32_t length = bytes::be16(p, 6);
    if (length == 0 || length > memory_dump::kMaxReadBytes || uint64_t(address) + length > memory_dump::kBoardLimit)
        return Refused();
    return DumpAnswer{1, memory.read(address, length)};
}

std::optional<SerialDumpRange> ParseSerialDump(std::string_view text)
{
    using namespace memory_dump;
    if (text.substr(0, kSerialName.size()) != kSerialName ||
        text.size() != kSerialName.size() + kSerialAddressDigits + kSerialLengthDigits)
        return std::nullopt;
    const auto address = HexField(text.substr(kSerialName.size(), kSerialAddressDigits));
    const auto length = HexField(text.substr(kSerialName.size() + kSerialAddressDigits, kSerialLengthDigits));
    if (!address || !length)
        return std::nullopt;
    return SerialDumpRange{*address, *length};
}

DumpAnswer SerialDump(const Flash& flash, std::string_view text)
{
    const auto range = ParseSerialDump(text);
    if (!range || range->length == 0 || range->length > memory_dump::kMaxReadBytes ||
        uint64_t(range->address) + range->length > firmware::flash::kSize)
        return Refused();
    return DumpAnswer{1, flash.read(range->address, range->length)};
}

void detail::MemoryCommands::addRows(HandlerTable& table)
{
    auto answer = [](DumpAnswer read) { return Answer(read.status, std::move(read.bytes)); };
    // The debug page reads without a logon.
    table.add(link::cmd::kMemoryDump, Row([this, answer](const Call& c) {
                                          return answer(ApplicationDump(flash_, c.payload()));
                                      }).withSession(Session::NotNeeded));
    table.add(link::cmd::kNetworkBoardMemoryDump, Row([this, answer](const Call& c) {
                  if (!HasNetworkBoard(opt_))
                      return Answer(status::kProcessingError);
                  return answer(BoardDump(board_, c.payload()));
              }));
}

}  // namespace tempesta::sim
