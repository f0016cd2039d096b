#include "firmware/boot_protocol.h"

#include <algorithm>

#include "common/bytes.h"
#include "firmware/flash_map.h"

#include <cstdio>

namespace tempesta::firmware {

namespace {

constexpr uint32_t kMax24 = 0xFFFFFF;

void Put24(std::vector<uint8_t>& p, uint32_t v)
{
    p.push_back(uint8_t(v >> 16));
    p.push_back(uint8_t(v >> 8));
    p.push_back(uint8_t(v));
}

std::string Hex2(unsigned v)
{
    char b[3];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}

bool InWritable(uint32_t start, uint32_t length)
{
    if (length == 0 || start < flash::kFirstWritable)
        return false;
    const uint64_t last = uint64_t(start) + length - 1;
    return last <= flash::kLastWritable;
}

}  // namespace

std::vector<uint8_t> PingPayload() { return {0, 0, 'P', 'I'}; }

std::vector<uint8_t> ResetPayload() { return {0, 0, uint8_t(boot::kResetCode >> 8), uint8_t(boot::kResetCode & 0xFF)}; }

std::vector<uint8_t> VersionQueryPayload() { return {'V', 'R', 0, 0, 0, 0, 0, 0}; }

std::optional<std::vector<uint8_t>> MemoryReadPayload(uint32_t address, uint32_t length)
{
    if (length < boot::kMinReadBytes || length > boot::kMaxReadBytes || !InWritable(address, 1))
        return std::nullopt;
    std::vector<uint8_t> p{'M', 'R', uint8_t(length >> 8), uint8_t(length), 0};
    Put24(p, address);
    return p;
}

std::optional<std::vector<uint8_t>> ErasePayload(uint32_t start, uint32_t length)
{
    if (!InWritable(start, length))
        return std::nullopt;
    std::vector<uint8_t> p(8);
    bytes::setBe32(std::span<uint8_t>(p), 0, start);
    bytes::setBe32(std::span<uint8_t>(p), 4, length);
    return p;
}

std::optional<std::vector<uint8_t>> ProgramPayload(uint32_t address, std::span<const uint8_t> data)
{
    if (data.size() > boot::kMaxProgramBytes || address > kMax24 || uint64_t(address) + data.size() - 1 > kMax24)
        return std::nullopt;
    std::vector<uint8_t> p{0};
    Put24(p, address);
    p.push_back(uint8_t(data.size() >> 8));
    p.push_back(uint8_t(data.size()));
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

std::optional<uint32_t> ParseBootVersion(std::span<const uint8_t> reply)
{
    std::string text;
    for (const uint8_t c : reply) {
        if (c == 0)
            break;
        text.push_back(char(c));
    }
    const size_t v = text.find('V');
    if (v == std::string::npos)
        return std::nullopt;
    const std::string t = text.substr(v + 1);
    const size_t point = t.find('.');
    if (point != 1 && point != 2)
        return std::nullopt;
    if (t.size() <= point + 1)
        return std::nullopt;
    auto number = [](const std::string& s) -> std::optional<uint32_t> {
        if (s.empty())
            return std::nullopt;
        uint32_t n = 0;
        for (const char c : s) {
            if (c < '0' || c > '9')
                return std::nullopt;
            n = n * 10 + uint32_t(c - '0');
        }
        return n;
    };
    const auto major = number(t.substr(0, point));
    const auto minor = number(t.substr(point + 1, 2));
    if (!major || !minor)
        return std::nullopt;
    return (*major << 16) | *minor;
}

QByteArray TextFrame(const QByteArray& text)
{
    return QByteArray(1, char(boot::kSoh)) + text + QByteArray(1, char(boot::kEot));
}

QByteArray EraseSectorFrame(uint32_t address)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", address & kMax24);
    return TextFrame(QByteArray("AUR+|ERASE|") + hex);
}

std::optional<std::string> S2Record(uint32_t address, std::span<const uint8_t> data)
{
    if (data.size() > size_t(boot::kMaxS2DataBytes) || address > kMax24)
        return std::nullopt;
    const unsigned count = unsigned(data.size()) + 4;
    unsigned sum = count + ((address >> 16) & 0xFF) + ((address >> 8) & 0xFF) + (address & 0xFF);
    std::string line = "S2" + Hex2(count) + Hex2(address >> 16) + Hex2(address >> 8) + Hex2(address);
    for (const uint8_t b : data) {
        line += Hex2(b);
        sum += b;
    }
    line += Hex2(~sum & 0xFF);
    return line;
}

std::string SectorRecord(uint32_t sectorStart) { return *S2Record(sectorStart, {}); }

bool Acknowledged(std::span<const uint8_t> reply)
{
    return std::find(reply.begin(), reply.end(), boot::kAck) != reply.end();
}

}  // namespace tempesta::firmware
