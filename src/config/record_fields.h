#pragma once
// Field helpers shared by the section bodies: unit data as bytes, the short
// string form, byte-order swaps between the record (little-endian) and the
// unit (big-endian), and the two text forms.
#include <algorithm>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tempesta::config::record_fields {

inline std::span<const uint8_t> bytesOf(const QByteArray& data)
{
    return {reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())};
}
inline QByteArray toByteArray(std::span<const uint8_t> data)
{
    return QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
}

// A working copy of a record of `length` bytes (a shorter span is zero-filled).
std::vector<uint8_t> recordCopy(std::span<const uint8_t> record, size_t length);

// Short string of N at `offset`: a length byte and N character bytes.
std::string shortString(std::span<const uint8_t> record, size_t offset, size_t n);
void setShortString(std::span<uint8_t> record, size_t offset, size_t n, std::string_view value);
// Length clamped to N and every byte after the text zero, so two records with
// the same texts have the same bytes.
void normalizeShortString(std::span<uint8_t> record, size_t offset, size_t n);

// Reverses the two bytes of the u16 at `offset` (record order <-> unit order).
void swap16(std::span<uint8_t> data, size_t offset);
// The same for a u32.
void swap32(std::span<uint8_t> data, size_t offset);

// A short string of N in the record becomes N characters zero-filled plus a
// zero terminator (N + 1 bytes at the same offset) in unit data, and back:
// reading stops at the first byte outside 32-126.
void shortToPlain(std::span<const uint8_t> record, std::span<uint8_t> unit, size_t offset, size_t n);
void plainToShort(std::span<const uint8_t> unit, std::span<uint8_t> record, size_t offset, size_t n);

// True when every character is within 32-126.
bool printable(std::string_view s);

// Moves the slots in use to the front, in their order, and resets the rest:
// the unit reads a list up to its count, so a gap would hide later entries.
template <typename SlotAt, typename InUse, typename Reset>
void compactSlots(size_t count, SlotAt slotAt, InUse inUse, Reset reset)
{
    size_t to = 0;
    for (size_t from = 0; from < count; ++from) {
        if (!inUse(slotAt(from)))
            continue;
        if (from != to) {
            const auto src = slotAt(from);
            std::copy(src.begin(), src.end(), slotAt(to).begin());
        }
        ++to;
    }
    for (; to < count; ++to)
        reset(slotAt(to));
}

// The slot a new entry of a table goes to: the requested one (refused when
// out of range or when another slot already holds the same entry), else the
// slot that holds the same entry, else the first free one; -1 when none.
// `duplicateOf(skip)` finds the slot holding the same entry, ignoring `skip`.
template <typename SlotAt, typename InUse, typename DuplicateOf>
int chooseSlot(int requested, size_t count, SlotAt slotAt, InUse inUse, DuplicateOf duplicateOf)
{
    if (requested >= 0)
        return requested < int(count) && duplicateOf(requested) < 0 ? requested : -1;
    int place = duplicateOf(-1);
    for (size_t i = 0; place < 0 && i < count; ++i)
        if (!inUse(slotAt(i)))
            place = int(i);
    return place;
}

// Resets one slot, or every slot for a negative place.
template <typename SlotAt, typename Reset>
void resetSlots(int place, size_t count, SlotAt slotAt, Reset reset)
{
    for (size_t i = 0; i < count; ++i)
        if (place < 0 || int(i) == place)
            reset(slotAt(i));
}

}  // namespace tempesta::config::record_fields
