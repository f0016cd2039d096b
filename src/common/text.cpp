#include "common/text.h"

#include <algorithm>

namespace tempesta::text {

namespace {
std::string digits(uint32_t value, int width, uint32_t base, int maxWidth)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // An unusable width selects the shortest text. The do-while runs at least once, so 0 still
    // gives "0" and not an empty string.
    if (width < 1 || width > maxWidth) {
        do {
            out.insert(out.begin(), kDigits[value % base]);
            value /= base;
        } while (value != 0);
        return out;
    }
    out.assign(size_t(width), '0');
    // Filling from the right drops the high digits that do not fit: 0x1234 at width 2 gives "34".
    for (int i = width - 1; i >= 0; --i) {
        out[size_t(i)] = kDigits[value % base];
        value /= base;
    }
    return out;
}
}  // namespace

std::string hex(uint32_t value, int width) { return digits(value, width, 16, 8); }
std::string dec(uint32_t value, int width) { return digits(value, width, 10, 10); }

int hexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

uint32_t parseHex(std::string_view s)
{
    uint32_t v = 0;
    const size_t n = std::min<size_t>(s.size(), 8);
    for (size_t i = 0; i < n; ++i) {
        const int d = hexDigit(static_cast<unsigned char>(s[i]));
        if (d < 0)
            return 0;
        v = (v << 4) | uint32_t(d);
    }
    return v;
}

uint32_t parseDec(std::string_view s)
{
    const size_t n = std::min<size_t>(s.size(), 10);
    if (n == 0)
        return 0;
    // Ten digits can reach 9999999999, so the sum needs 64 bits. A result above 32 bits becomes 0,
    // not the maximum.
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + uint64_t(c - '0');
    }
    return v > 0xFFFFFFFFull ? 0 : uint32_t(v);
}

std::string trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    // Without the cast, bytes of 128 and above would be negative where char is signed and would be
    // trimmed as blanks.
    while (b < e && static_cast<unsigned char>(s[b]) < 33)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) < 33)
        --e;
    return std::string(s.substr(b, e - b));
}

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

std::string ipv4ToText(uint32_t a)
{
    return std::to_string(a & 0xFF) + '.' + std::to_string((a >> 8) & 0xFF) + '.' + std::to_string((a >> 16) & 0xFF) +
           '.' + std::to_string(a >> 24);
}

uint32_t ipv4FromText(std::string_view s)
{
    // With exactly three dots the loop finds four parts, and start never exceeds s.size() at
    // substr, which would throw there. "1.2.3." ends in an empty part and gives 0.
    if (std::count(s.begin(), s.end(), '.') != 3)
        return 0;
    uint32_t result = 0;
    int shift = 0;
    size_t start = 0;
    for (int octet = 0; octet < 4; ++octet) {
        size_t end = s.find('.', start);
        if (end == std::string_view::npos)
            end = s.size();
        const std::string_view part = s.substr(start, end - start);
        if (part.empty() || part.size() > 3)
            return 0;
        uint32_t v = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                return 0;
            v = v * 10 + uint32_t(c - '0');
        }
        if (v > 255)
            return 0;
        result |= v << shift;
        shift += 8;
        start = end + 1;
    }
    return result;
}

std::string versionText(uint32_t version)
{
    // Two digits at least; a minor number of 100 or more is shown whole.
    const uint32_t minor = version & 0xFFFF;
    // 0x00080005 gives "8.05" and 0x0008007B gives "8.123".
    return std::to_string(version >> 16) + '.' + (minor < 10 ? "0" : "") + std::to_string(minor);
}

std::string readShortString(std::span<const uint8_t> field)
{
    if (field.empty())
        return {};
    // A length byte larger than the field is cut to the bytes that follow it, so a damaged field
    // is not read past its end.
    const size_t n = std::min<size_t>(field[0], field.size() - 1);
    return std::string(reinterpret_cast<const char*>(field.data() + 1), n);
}

void writeShortString(std::span<uint8_t> field, std::string_view value)
{
    if (field.empty())
        return;
    std::fill(field.begin(), field.end(), uint8_t(0));
    const size_t n = std::min(value.size(), field.size() - 1);
    field[0] = uint8_t(n);
    std::copy_n(value.begin(), n, field.begin() + 1);
}

void writePlainText(std::span<uint8_t> field, std::string_view value)
{
    std::fill(field.begin(), field.end(), uint8_t(0));
    std::copy_n(value.begin(), std::min(value.size(), field.size()), field.begin());
}

std::string readPlainText(std::span<const uint8_t> field)
{
    std::string out;
    for (uint8_t b : field) {
        // Zero fill ends the text here; a text that fills the whole field has no terminator and
        // ends with the loop.
        if (b < 32 || b > 126)
            break;
        out.push_back(char(b));
    }
    return out;
}

}  // namespace tempesta::text
