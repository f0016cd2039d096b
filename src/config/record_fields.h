#pragma once
// Field helpers shared by the section bodies: unit data as bytes, the short
// string form, byte-order swaps between the record (little-endian) and the
// unit (big-endian), the two text forms, and the table of slots the list
// sections keep their entries in.
#include <QByteArray>
#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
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

// Takes every entry a table's `put` has chosen a slot for.
struct AnySlot {
    constexpr bool operator()(int, std::span<const uint8_t>) const { return true; }
};
// A table whose record keeps nothing about its entries outside the slots.
struct NothingToRecount {
    constexpr void operator()(std::span<uint8_t>) const {}
};

// A table of equal slots in a record: how many and how long, where one is,
// whether it holds an entry, how it is emptied, and the key by which two
// entries are the same one; `recount` brings what the record says about its
// entries (a count, a flag) up to date after put, compact and remove. The
// list sections find, place, compact and remove their entries through one,
// so every list behaves alike.
template <typename SlotAt, typename InUse, typename Reset, typename Key, typename Recount = NothingToRecount>
class SlotTable {
public:
    using KeyType = std::invoke_result_t<const Key&, std::span<const uint8_t>>;

    constexpr SlotTable(size_t count, size_t slotBytes, SlotAt slotAt, InUse inUse, Reset reset, Key key,
                        Recount recount = {})
        : count_(count), slotBytes_(slotBytes), slotAt_(slotAt), inUse_(inUse), reset_(reset), key_(key),
          recount_(recount)
    {
    }

    constexpr size_t count() const { return count_; }
    std::span<uint8_t> slotAt(std::span<uint8_t> r, size_t i) const { return slotAt_(r, i); }
    std::span<const uint8_t> slotAt(std::span<const uint8_t> r, size_t i) const { return slotAt_(r, i); }
    bool inUse(std::span<const uint8_t> r, size_t i) const { return inUse_(slotAt(r, i)); }
    KeyType key(std::span<const uint8_t> slot) const { return key_(slot); }

    size_t inUseCount(std::span<const uint8_t> r) const
    {
        return countIf(r, [](std::span<const uint8_t>) { return true; });
    }
    // The slots in use whose entry `match` takes.
    template <typename Match>
    size_t countIf(std::span<const uint8_t> r, Match match) const
    {
        size_t n = 0;
        for (size_t i = 0; i < count_; ++i)
            if (inUse(r, i) && match(slotAt(r, i)))
                ++n;
        return n;
    }

    // The first slot in use from `from` on, other than `skip`, whose entry
    // `match` takes; -1 when none.
    template <typename Match>
    int findIf(std::span<const uint8_t> r, Match match, size_t from = 0, int skip = -1) const
    {
        for (size_t i = from; i < count_; ++i)
            if (int(i) != skip && inUse(r, i) && match(slotAt(r, i)))
                return int(i);
        return -1;
    }
    // The slot in use, other than `skip`, that holds an entry of this key.
    int findDuplicate(std::span<const uint8_t> r, const KeyType& k, int skip = -1) const
    {
        return findIf(
            r, [&](std::span<const uint8_t> slot) { return key_(slot) == k; }, 0, skip);
    }
    int firstFree(std::span<const uint8_t> r, size_t from = 0) const
    {
        for (size_t i = from; i < count_; ++i)
            if (!inUse(r, i))
                return int(i);
        return -1;
    }

    // The slot a new entry of key `k` goes to: the requested one (refused when
    // out of range or when another slot already holds the same entry), else
    // the slot that holds the same entry, else the first free one; -1 when none.
    int choose(std::span<const uint8_t> r, int requested, const KeyType& k) const
    {
        if (requested >= 0)
            return requested < int(count_) && findDuplicate(r, k, requested) < 0 ? requested : -1;
        const int same = findDuplicate(r, k);
        return same >= 0 ? same : firstFree(r);
    }

    // Stores the entry's first slot bytes, made whole by `sanitize`, in the
    // slot `choose` picks, when `accept(place, entry)` agrees. The place, or
    // -1 with the record unchanged: an entry too short, or not in use once
    // sanitized, no slot, or a slot refused.
    template <typename Sanitize, typename Accept = AnySlot>
    int put(std::span<uint8_t> r, std::span<const uint8_t> entry, int requested, Sanitize sanitize,
            Accept accept = {}) const
    {
        if (entry.size() < slotBytes_)
            return -1;
        std::vector<uint8_t> e(entry.begin(), entry.begin() + std::ptrdiff_t(slotBytes_));
        sanitize(std::span<uint8_t>(e));
        const std::span<const uint8_t> made(e);
        if (!inUse_(made))
            return -1;
        const int place = choose(r, requested, key_(made));
        if (place < 0 || !accept(place, made))
            return -1;
        std::copy(made.begin(), made.end(), slotAt(r, size_t(place)).begin());
        recount_(r);
        return place;
    }

    // Resets one slot, or every slot for a negative place.
    void reset(std::span<uint8_t> r, int place) const
    {
        for (size_t i = 0; i < count_; ++i)
            if (place < 0 || int(i) == place)
                reset_(slotAt(r, i));
    }

    // Moves the slots in use from `from` on to the front of that part, in
    // their order, and resets the rest: the unit reads a list up to its count,
    // so a gap would hide later entries. Returns how many are in use there.
    size_t compact(std::span<uint8_t> r, size_t from = 0) const
    {
        size_t to = from;
        for (size_t i = from; i < count_; ++i) {
            if (!inUse(r, i))
                continue;
            if (i != to) {
                const std::span<uint8_t> src = slotAt(r, i);
                std::copy(src.begin(), src.end(), slotAt(r, to).begin());
            }
            ++to;
        }
        const size_t kept = to - from;
        for (; to < count_; ++to)
            reset_(slotAt(r, to));
        recount_(r);
        return kept;
    }

    // Resets one slot (every slot for a negative place), then compacts.
    void remove(std::span<uint8_t> r, int place) const
    {
        reset(r, place);
        compact(r);
    }
    // Removes the entry of this key; false when no slot holds one.
    bool removeEntry(std::span<uint8_t> r, const KeyType& k) const
    {
        const int place = findDuplicate(r, k);
        if (place >= 0)
            remove(r, place);
        return place >= 0;
    }

private:
    size_t count_;
    size_t slotBytes_;
    SlotAt slotAt_;
    InUse inUse_;
    Reset reset_;
    Key key_;
    Recount recount_;
};

}  // namespace tempesta::config::record_fields
