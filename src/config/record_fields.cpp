/*
 * Moves texts and numbers between the record and unit forms of a section by working on
 * caller-owned bytes at given offsets. shortToPlain and plainToShort are built from shortString
 * and setShortString plus the plain text helpers, so a text crosses forms in two steps. Nothing is
 * kept between calls.
 */
#include "config/record_fields.h"

#include "common/bytes.h"
#include "common/text.h"

#include <algorithm>

namespace tempesta::config::record_fields {

std::vector<uint8_t> recordCopy(std::span<const uint8_t> record, size_t length)
{
    std::vector<uint8_t> r(length, 0);
    std::copy_n(record.begin(), std::min(record.size(), length), r.begin());
    return r;
}

std::string shortString(std::span<const uint8_t> r, size_t offset, size_t n)
{
    return text::readShortString(r.subspan(offset, n + 1));
}

void setShortString(std::span<uint8_t> r, size_t offset, size_t n, std::string_view value)
{
    text::writeShortString(r.subspan(offset, n + 1), value);
}

void normalizeShortString(std::span<uint8_t> r, size_t offset, size_t n)
{
    auto field = r.subspan(offset, n + 1);
    // With n = 31, a length byte of 200 becomes 31, and a text of 5 leaves bytes 6 to 31 zero.
    const size_t length = std::min<size_t>(field[0], n);
    field[0] = uint8_t(length);
    std::fill(field.begin() + 1 + std::ptrdiff_t(length), field.end(), uint8_t(0));
}

void swap16(std::span<uint8_t> d, size_t offset)
{
    bytes::check(d, offset, 2);
    std::swap(d[offset], d[offset + 1]);
}

void swap32(std::span<uint8_t> d, size_t offset)
{
    bytes::check(d, offset, 4);
    // Reversing is its own inverse, so one call serves both directions.
    std::reverse(d.begin() + std::ptrdiff_t(offset), d.begin() + std::ptrdiff_t(offset + 4));
}

void shortToPlain(std::span<const uint8_t> r, std::span<uint8_t> unit, size_t offset, size_t n)
{
    text::writePlainText(unit.subspan(offset, n + 1), shortString(r, offset, n));
    // The last of the n + 1 bytes is forced to zero, so the text ends inside its field.
    unit[offset + n] = 0;
}

void plainToShort(std::span<const uint8_t> unit, std::span<uint8_t> r, size_t offset, size_t n)
{
    setShortString(r, offset, n, text::readPlainText(unit.subspan(offset, n)));
}

bool printable(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 32 && b <= 126;
    });
}

}  // namespace tempesta::config::record_fields
