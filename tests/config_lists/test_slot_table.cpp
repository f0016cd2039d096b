// The slot table the list sections keep their entries in, over a small
// record: a count byte, then four slots of four bytes; a slot is in use when
// its first byte is not 0, and its key is its first two bytes.
#include "config/record_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

using namespace tempesta::config::record_fields;

namespace {

// A record is 1 + 4 * 4 = 17 bytes, the size Record allocates.
constexpr size_t kSlots = 4;
constexpr size_t kSlotBytes = 4;
// Not 0, so the tests can tell a slot the table has reset from one that was merely zeroed.
constexpr uint8_t kResetFill = 0xEE;

// Generic over the span type so that one offset rule serves both reading and writing. Slot 2
// starts at byte 1 + 2 * 4 = 9. The index is not checked, so callers must keep it below kSlots.
template <typename Span>
Span slotOf(Span r, size_t i)
{
    return r.subspan(1 + i * kSlotBytes, kSlotBytes);
}

// Free has two forms here, a first byte of 0 or of kResetFill, so no entry's key may begin with
// 0xEE.
bool SlotInUse(std::span<const uint8_t> s) { return s[0] != 0 && s[0] != kResetFill; }

// Shared by all the tests, so a test that checks it must set it to 0 first.
int recounts = 0;

// The count byte, as a section's head keeps it.
void Recount(std::span<uint8_t> r)
{
    ++recounts;
    // Cleared first because the loop adds to the byte in place; otherwise a second recount would
    // add to the old total.
    r[0] = 0;
    for (size_t i = 0; i < kSlots; ++i)
        r[0] = uint8_t(r[0] + (SlotInUse(slotOf(std::span<const uint8_t>(r), i)) ? 1 : 0));
}

constexpr SlotTable kTable{kSlots,
                           kSlotBytes,
                           [](auto r, size_t i) { return slotOf(r, i); },
                           [](std::span<const uint8_t> s) { return SlotInUse(s); },
                           [](std::span<uint8_t> s) { std::fill(s.begin(), s.end(), kResetFill); },
                           [](std::span<const uint8_t> s) {
                               // Bytes 2 and 3 are not part of the key, so {1, 2, 0, 0} and {1, 2,
                               // 9, 9} are duplicates.
                               return std::pair{s[0], s[1]};
                           },
                           [](std::span<uint8_t> r) { Recount(r); }};

constexpr std::array<uint8_t, 4> kFree{kResetFill, kResetFill, kResetFill, kResetFill};

// Leaves the count byte at 0 whatever the entries are, so a right count seen later must come from
// Recount. Slots not listed stay zeroed, which also reads as free. At most four entries fit.
std::vector<uint8_t> Record(std::initializer_list<std::array<uint8_t, 4>> entries)
{
    std::vector<uint8_t> r(1 + kSlots * kSlotBytes, 0);
    size_t i = 0;
    for (const auto& s : entries)
        std::copy(s.begin(), s.end(), slotOf(std::span<uint8_t>(r), i++).begin());
    return r;
}

std::array<uint8_t, 4> SlotBytes(const std::vector<uint8_t>& r, size_t i)
{
    const auto s = slotOf(std::span<const uint8_t>(r), i);
    return {s[0], s[1], s[2], s[3]};
}

}  // namespace

TEST(SlotTable, CountsAndFindsOnlySlotsInUse)
{
    const auto r = Record({{1, 2, 0, 0}, kFree, {3, 4, 0, 0}, {1, 2, 9, 9}});
    EXPECT_EQ(kTable.inUseCount(r), 3u);
    EXPECT_EQ(kTable.countIf(r, [](std::span<const uint8_t> s) { return s[0] == 1; }), 2u);
    EXPECT_EQ(kTable.findDuplicate(r, {1, 2}), 0);
    // The last argument is a slot to leave out: without slot 0 the same key is found in slot 3.
    EXPECT_EQ(kTable.findDuplicate(r, {1, 2}, 0), 3);
    EXPECT_EQ(kTable.findDuplicate(r, {5, 5}), -1);
    EXPECT_EQ(kTable.findIf(
                  r, [](std::span<const uint8_t> s) { return s[0] == 1; }, 1),
              3);
    EXPECT_EQ(kTable.firstFree(r), 1);
    // The search starts at slot 2, so the free slot 1 before it is not reported.
    EXPECT_EQ(kTable.firstFree(r, 2), -1);
}

TEST(SlotTable, ChoosesTheRequestedTheSameOrTheFirstFreeSlot)
{
    const auto r = Record({{1, 2, 0, 0}, kFree, {3, 4, 0, 0}, kFree});
    // A requested slot: taken unless out of range or another slot holds the key.
    EXPECT_EQ(kTable.choose(r, 3, {7, 7}), 3);
    // Slot 0 already holds this key, but a slot is no duplicate of itself, so an entry can be
    // edited in place.
    EXPECT_EQ(kTable.choose(r, 0, {1, 2}), 0);
    EXPECT_EQ(kTable.choose(r, 3, {1, 2}), -1);
    EXPECT_EQ(kTable.choose(r, 4, {7, 7}), -1);
    // None requested: the slot with the same key, else the first free one.
    EXPECT_EQ(kTable.choose(r, -1, {3, 4}), 2);
    EXPECT_EQ(kTable.choose(r, -1, {7, 7}), 1);
    const auto full = Record({{1, 2, 0, 0}, {2, 2, 0, 0}, {3, 4, 0, 0}, {4, 4, 0, 0}});
    EXPECT_EQ(kTable.choose(full, -1, {7, 7}), -1);
    // A full table still accepts a key it already holds, because the match is looked for before a
    // free slot.
    EXPECT_EQ(kTable.choose(full, -1, {4, 4}), 3);
}

TEST(SlotTable, PutsASanitizedEntryAndRecountsOnlyWhenStored)
{
    auto r = Record({{1, 2, 0, 0}, kFree, kFree, kFree});
    auto marks = [](std::span<uint8_t> e) { e[3] = 0x5A; };
    recounts = 0;

    // One byte longer than a slot. Were 0x77 written too, it would land in slot 2's first byte and
    // the count below would be 3, not 2.
    const std::array<uint8_t, 5> longer{3, 4, 1, 0, 0x77};
    EXPECT_EQ(kTable.put(r, longer, -1, marks), 1);
    EXPECT_EQ(SlotBytes(r, 1), (std::array<uint8_t, 4>{3, 4, 1, 0x5A}));
    EXPECT_EQ(r[0], 2);
    EXPECT_EQ(recounts, 1);

    // Includes the count byte, so the comparison at the end shows that none of the four refused
    // puts changed anything.
    const auto before = r;
    const std::array<uint8_t, 3> tooShort{5, 5, 5};
    EXPECT_EQ(kTable.put(r, tooShort, -1, marks), -1);
    const std::array<uint8_t, 4> notInUse{0, 5, 5, 5};
    EXPECT_EQ(kTable.put(r, notInUse, -1, marks), -1);
    const std::array<uint8_t, 4> elsewhere{1, 2, 0, 0};
    EXPECT_EQ(kTable.put(r, elsewhere, 2, marks), -1);
    // Neither a slot nor -1, so the later check proves that the predicate was called, and with the
    // chosen slot.
    int askedFor = -2;
    auto refuses = [&](int place, std::span<const uint8_t> e) {
        askedFor = place;
        EXPECT_EQ(e[3], 0x5A);  // what is asked about is the sanitized entry
        return false;
    };
    const std::array<uint8_t, 4> fresh{6, 6, 0, 0};
    EXPECT_EQ(kTable.put(r, fresh, -1, marks, refuses), -1);
    EXPECT_EQ(askedFor, 2);
    EXPECT_EQ(r, before);
    EXPECT_EQ(recounts, 1);
}

TEST(SlotTable, CompactsInOrderAndResetsTheRest)
{
    // Holds both forms of free slot, filled and zeroed; after compacting, both free places must
    // carry the fill.
    auto r = Record({kFree, {1, 1, 0, 0}, {0, 0, 0, 0}, {2, 2, 0, 0}});
    recounts = 0;
    EXPECT_EQ(kTable.compact(r), 2u);
    EXPECT_EQ(SlotBytes(r, 0), (std::array<uint8_t, 4>{1, 1, 0, 0}));
    EXPECT_EQ(SlotBytes(r, 1), (std::array<uint8_t, 4>{2, 2, 0, 0}));
    EXPECT_EQ(SlotBytes(r, 2), kFree);
    EXPECT_EQ(SlotBytes(r, 3), kFree);
    EXPECT_EQ(r[0], 2);
    EXPECT_EQ(recounts, 1);

    // From a first slot on: the slots before it stay as they are.
    auto tail = Record({kFree, kFree, {3, 3, 0, 0}, {4, 4, 0, 0}});
    tail[1] = 0;  // slot 0 not in use and not reset
    EXPECT_EQ(kTable.compact(tail, 1), 2u);
    // The 0 is still there; had slot 0 been compacted as well, it would have been overwritten.
    EXPECT_EQ(SlotBytes(tail, 0), (std::array<uint8_t, 4>{0, kResetFill, kResetFill, kResetFill}));
    EXPECT_EQ(SlotBytes(tail, 1), (std::array<uint8_t, 4>{3, 3, 0, 0}));
    EXPECT_EQ(SlotBytes(tail, 2), (std::array<uint8_t, 4>{4, 4, 0, 0}));
    EXPECT_EQ(SlotBytes(tail, 3), kFree);
}

TEST(SlotTable, RemovesOneOrEverySlotAndByKey)
{
    auto r = Record({{1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0}, kFree});
    kTable.remove(r, 0);
    EXPECT_EQ(SlotBytes(r, 0), (std::array<uint8_t, 4>{2, 2, 0, 0}));
    EXPECT_EQ(SlotBytes(r, 1), (std::array<uint8_t, 4>{3, 3, 0, 0}));
    EXPECT_EQ(r[0], 2);

    // An unknown key gives false and leaves the count alone.
    EXPECT_FALSE(kTable.removeEntry(r, {9, 9}));
    EXPECT_EQ(r[0], 2);
    EXPECT_TRUE(kTable.removeEntry(r, {3, 3}));
    EXPECT_EQ(kTable.findDuplicate(r, {3, 3}), -1);
    EXPECT_EQ(r[0], 1);

    kTable.reset(r, 7);  // outside the table: nothing
    EXPECT_EQ(kTable.inUseCount(r), 1u);
    // A place of -1 removes every entry, and each slot ends with the reset fill rather than zeros.
    kTable.remove(r, -1);
    EXPECT_EQ(kTable.inUseCount(r), 0u);
    for (size_t i = 0; i < kSlots; ++i)
        EXPECT_EQ(SlotBytes(r, i), kFree);
    EXPECT_EQ(r[0], 0);
}
