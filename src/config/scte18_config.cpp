/*
 * Holds the SCTE-18 devices as little-endian entries in one record and converts them to and from
 * the unit's big-endian pages. Editor calls change entries through kEntryTable, which finds,
 * places and compacts them; sanitizeEntry is the common gate that brings an entry into range and
 * its counts up to date. encodePages sanitizes a copy and sends the devices in use. In the other
 * direction decodePage fills a range of entries, and clearFrom resets those past a given count.
 * Older layouts come in through convert and convertLegacy, and fields gives a JSON view.
 */
#include "config/scte18_config.h"

#include "common/bytes.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/record_fields.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <utility>

namespace tempesta::config::scte18 {

using namespace record_fields;
using namespace recipients;

namespace {

constexpr uint16_t kMaxPid = 8191;
constexpr uint16_t kMinMtu = 260;
// The transport check is a single upper bound, so a transport numbered above this one would be
// turned into kUdpMpeg by sanitizeEntry until the bound moves.
constexpr uint8_t kMaxTransport = kDocsisGateway;
constexpr uint8_t kMaxRepeatRate = 60;
constexpr uint8_t kStartupRepeatBits = 0x07;
constexpr uint8_t kGroupLimit = 32;
// The unit descriptor has one byte for an RF channel, so holding the record to 255 lets the value
// go out and come back unchanged.
constexpr uint16_t kMaxRfChannel = 255;
constexpr uint16_t kVecimaMinPid = 16, kVecimaMaxPid = 8190;
constexpr uint16_t kVecimaMinUdpPort = 256;
constexpr uint16_t kVecimaMinGige = 1, kVecimaMaxGige = 2;
constexpr int32_t kVecimaModeFromUnit = -1, kVecimaMaxMode = 2;
constexpr size_t kInBandFixedLength = 6;  // length = 6 + 4 x count
constexpr size_t kInBandChannelBytes = 4;
// Six u16 details and a u16 count make 14. The unit form needs 16 before its channels: three
// prefix bytes, the same 12 bytes of details and a one-byte count.
constexpr size_t kNdsFixedLength = 14;  // length = 14 + 6 x count
constexpr size_t kNdsChannelBytes = 6;
constexpr size_t kCustomMinLength = 2;
constexpr size_t kInBandMinLength = 6;  // "above 5"
constexpr size_t kNdsMinLength = 14;    // "above 13"

// Unit descriptor forms.
constexpr uint8_t kTagInBandDetails = 0x00;
constexpr uint8_t kInBandDetailsLength = 3;
constexpr uint8_t kTagInBandExceptions = 0x01;
constexpr uint8_t kInBandExceptionsMinLength = 4;
constexpr uint8_t kTagNds = 0xE8;
constexpr uint8_t kNdsMinUnitLength = 16;  // length = 16 + 6 x count
constexpr std::array<uint8_t, 3> kNdsPrefix = {0x00, 0x0D, 0xF9};
constexpr uint8_t kTagVecimaAudio = 0xE2;
constexpr uint8_t kVecimaAudioLength = 16;
constexpr uint8_t kTagVecimaTune = 0xE1;
constexpr uint8_t kVecimaTuneLength = 17;
constexpr std::array<uint8_t, 3> kVecimaId = {'B', 'R', 'W'};
// Two header bytes and the 16 of the audio descriptor. The force-tune copies behind it are not
// counted, which is why takeDescriptors looks for them at a fixed place and not within the stated
// length.
constexpr uint32_t kVecimaUnitLength = 18;         // what the length word at 456 says
// The first block starts at 40 with its u32 length, so its tag is at 40 + 4 = 44.
constexpr size_t kVecimaTuneAt = 44;               // the force-tune descriptor within the 512 bytes
constexpr size_t kVecimaBlocks[] = {40, 84, 128};  // u32 19 and a force-tune descriptor, three times
// The tag, the length byte and the 17 bytes that follow: id 3, PID 2, copy number 1, addresses 8,
// UDP port 2 and gige port 1.
constexpr uint32_t kVecimaBlockLength = 19;
constexpr size_t kVecimaBlockFlag = 11;  // the byte after the PID in each copy
constexpr uint32_t kDurationFromAudioValue = 2, kDurationFromHeaderValue = 1;
constexpr uint8_t kExceptionInBand = 0xFF;
constexpr uint8_t kExceptionOutOfBand = 0x7F;
constexpr uint8_t kChannelHighBits = 0xFC;
constexpr uint32_t kMaxHeadCount = 64;
constexpr uint32_t kHeadCountFallback = 2;

// Saturates where a plain cast would wrap into a believable value. A PID of 65636 would be cast to
// 100 and kept; here it becomes 65535, which sanitizeEntry sees as out of range and replaces with
// the default.
uint16_t sat16(uint32_t v) { return uint16_t(std::min<uint32_t>(v, 0xFFFF)); }
uint8_t sat8(uint32_t v) { return uint8_t(std::min<uint32_t>(v, 0xFF)); }

std::span<uint8_t> listOf(std::span<uint8_t> e) { return e.subspan(kList, kListBytes); }
std::span<const uint8_t> listOf(std::span<const uint8_t> e) { return e.subspan(kList, kListBytes); }

std::span<uint8_t> exceptionAt(std::span<uint8_t> e, size_t i)
{
    return e.subspan(kExceptions + i * kExceptionBytes, kExceptionBytes);
}
std::span<const uint8_t> exceptionAt(std::span<const uint8_t> e, size_t i)
{
    return e.subspan(kExceptions + i * kExceptionBytes, kExceptionBytes);
}
bool exceptionUsed(std::span<const uint8_t> x)
{
    // Clearing an exception means zeroing it, so neither type constant may be 0, or cleared
    // exceptions would count as used.
    const uint16_t t = bytes::le16(x, 0);
    return t == kInBand || t == kOutOfBand;
}

void recount(std::span<uint8_t> r)
{
    // Count and flag are always derived from the entries and never adjusted by one, so overwriting
    // a device in its own place cannot make them drift.
    const uint32_t n = uint32_t(devicesInUse(r));
    bytes::setLe32(r, kDeviceCount, n);
    bytes::setLe32(r, kInUse, n > 0 ? 1 : 0);
}

// The devices, one by address and port.
constexpr SlotTable kEntryTable{kEntryCount,
                                kEntryBytes,
                                [](auto r, size_t i) { return entry(r, i); },
                                [](std::span<const uint8_t> e) { return inUse(e); },
                                [](std::span<uint8_t> e) { defaultEntry(e); },
                                [](std::span<const uint8_t> e) {
                                    // The same address on two ports is two devices. The address is
                                    // compared as le32 reads its four stored bytes, so keys passed
                                    // in must be in that form.
                                    return std::pair{bytes::le32(e, kAddress), bytes::le16(e, kPort)};
                                },
                                [](std::span<uint8_t> r) { recount(r); }};

void zeroFrom(std::span<uint8_t> b, size_t from)
{
    // A slot filled to its last byte gives from == size, and then there is nothing to clear.
    if (from < b.size())
        std::fill(b.begin() + std::ptrdiff_t(from), b.end(), uint8_t(0));
}

// Normalises a slot in place; false when it is not a valid descriptor.
bool normaliseSlot(std::span<uint8_t> s)
{
    // The stored length is only tested against the minimum of its kind. For the list kinds it is
    // then worked out again from the channel count, so a length that disagrees with the count is
    // repaired and not refused.
    const uint16_t kind = bytes::le16(s, kSlotKind);
    const size_t length = bytes::le16(s, kSlotLength);
    switch (kind) {
    case kCustom: {
        if (length < kCustomMinLength)
            return false;
        // Too long a custom descriptor is cut, not dropped. The bytes behind it are zeroed so that
        // equal descriptors have equal slots.
        const size_t n = std::min(length, kMaxCustomBytes);
        bytes::setLe16(s, kSlotKind, kCustom);
        bytes::setLe16(s, kSlotLength, uint16_t(n));
        zeroFrom(s, kSlotData + n);
        return true;
    }
    case kInBandDescriptor: {
        if (length < kInBandMinLength)
            return false;
        const size_t n = std::min<size_t>(s[kInBandCount], kMaxInBandChannels);
        s[kInBandCount] = uint8_t(n);
        s[kInBandDetailsGiven] = s[kInBandDetailsGiven] != 0 ? 1 : 0;
        bytes::setLe16(s, kInBandDetailsRf, std::min(bytes::le16(s, kInBandDetailsRf), kMaxRfChannel));
        for (size_t i = 0; i < n; ++i) {
            const size_t at = kInBandChannels + i * kInBandChannelBytes;
            bytes::setLe16(s, at, std::min(bytes::le16(s, at), kMaxRfChannel));
        }
        // Three channels give 6 + 4 x 3 = 18, and everything behind the third channel is zeroed,
        // including channels the clamped count no longer covers.
        const size_t newLength = kInBandFixedLength + kInBandChannelBytes * n;
        bytes::setLe16(s, kSlotLength, uint16_t(newLength));
        zeroFrom(s, kSlotData + newLength);
        return true;
    }
    case kNds: {
        if (length < kNdsMinLength)
            return false;
        const size_t n = std::min<size_t>(bytes::le16(s, kNdsCount), kMaxNdsChannels);
        bytes::setLe16(s, kNdsCount, uint16_t(n));
        const size_t newLength = kNdsFixedLength + kNdsChannelBytes * n;
        bytes::setLe16(s, kSlotLength, uint16_t(newLength));
        zeroFrom(s, kSlotData + newLength);
        return true;
    }
    case kVecima: {
        if (length < kVecimaLength)
            return false;
        bytes::setLe16(s, kSlotLength, kVecimaLength);
        // The mode is stored as a u32 but compared as signed, because -1 (kVecimaModeFromUnit) is
        // a valid value; unsigned, 0xFFFFFFFF would be above kVecimaMaxMode and be reset to 0.
        const auto mode = int32_t(bytes::le32(s, kVecimaMode));
        if (mode < kVecimaModeFromUnit || mode > kVecimaMaxMode)
            bytes::setLe32(s, kVecimaMode, 0);
        // Out of range on either side gives the minimum, not the nearest limit: 5 becomes 16 and
        // so does 8191.
        if (const uint16_t pid = bytes::le16(s, kVecimaPid); pid < kVecimaMinPid || pid > kVecimaMaxPid)
            bytes::setLe16(s, kVecimaPid, kVecimaMinPid);
        if (bytes::le16(s, kVecimaUdpPort) < kVecimaMinUdpPort)
            bytes::setLe16(s, kVecimaUdpPort, kVecimaMinUdpPort);
        if (const uint16_t g = bytes::le16(s, kVecimaGigePort); g < kVecimaMinGige || g > kVecimaMaxGige)
            bytes::setLe16(s, kVecimaGigePort, kVecimaMinGige);
        // Program number 0 is reserved in MPEG program tables, so it cannot name a program.
        if (bytes::le16(s, kVecimaProgram) == 0)
            bytes::setLe16(s, kVecimaProgram, 1);
        zeroFrom(s, kSlotData + kVecimaLength);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

// Neither entry nor slot checks its index; i has to be below kEntryCount or kSlotCount, and the
// span has to be a whole record or a whole entry.
std::span<uint8_t> entry(std::span<uint8_t> r, size_t i) { return r.subspan(kEntries + i * kEntryBytes, kEntryBytes); }
std::span<const uint8_t> entry(std::span<const uint8_t> r, size_t i)
{
    return r.subspan(kEntries + i * kEntryBytes, kEntryBytes);
}
std::span<uint8_t> slot(std::span<uint8_t> e, size_t i) { return e.subspan(kSlots + i * kSlotBytes, kSlotBytes); }
std::span<const uint8_t> slot(std::span<const uint8_t> e, size_t i)
{
    return e.subspan(kSlots + i * kSlotBytes, kSlotBytes);
}

// Being in use is not stored in an entry but read from its address and port, so changing either
// can free a slot. Call recount after such a change, or the count at the head of the record goes
// stale.
bool inUse(std::span<const uint8_t> e) { return validAddress(bytes::le32(e, kAddress)) && bytes::le16(e, kPort) != 0; }

std::string name(std::span<const uint8_t> e) { return shortString(e, kName, kNameMax); }

void defaultEntry(std::span<uint8_t> e)
{
    // The address stays 0 while the port gets its default, so it is the address that has to mark a
    // reset entry as free.
    std::fill(e.begin(), e.end(), uint8_t(0));
    bytes::setLe16(e, kPort, kDefaultPort);
    bytes::setLe16(e, kPid, kDefaultPid);
    bytes::setLe16(e, kMtu, kDefaultMtu);
    e[kTransport] = kUdpMpeg;
    e[kStartupRepeat] = kDefaultStartupRepeat;
    e[kListCount] = 1;  // first value 0: all
}

void defaults(std::span<uint8_t> r)
{
    // This also zeroes the device count and the in-use flag, which suits a table of free entries,
    // so no recount follows.
    std::fill(r.begin(), r.end(), uint8_t(0));
    for (size_t i = 0; i < kEntryCount; ++i)
        defaultEntry(entry(r, i));
}

size_t compactExceptions(std::span<uint8_t> e)
{
    // Used exceptions move forward in their order: those at 0, 2 and 5 end at 0, 1 and 2, and the
    // count becomes 3. Readers take the first kExceptionCount exceptions and treat whatever is not
    // in-band as out-of-band, so a gap would be sent as an out-of-band source 0 and push a later
    // exception out of reach.
    size_t to = 0;
    for (size_t from = 0; from < kMaxExceptions; ++from) {
        const auto x = exceptionAt(std::span<const uint8_t>(e), from);
        if (!exceptionUsed(x))
            continue;
        if (from != to) {
            // An exception is three u16 values; this list of six bytes has to grow with
            // kExceptionBytes.
            const std::array<uint8_t, kExceptionBytes> copy = {x[0], x[1], x[2], x[3], x[4], x[5]};
            std::copy(copy.begin(), copy.end(), exceptionAt(e, to).begin());
        }
        ++to;
    }
    const size_t count = to;
    for (; to < kMaxExceptions; ++to) {
        auto x = exceptionAt(e, to);
        std::fill(x.begin(), x.end(), uint8_t(0));
    }
    bytes::setLe16(e, kExceptionCount, uint16_t(count));
    return count;
}

size_t checkDescriptors(std::span<uint8_t> e)
{
    // Valid slots are gathered as normalised copies and then written back from slot 0 on, so the
    // first valid descriptor always ends in slot 0, whatever gaps there were. sanitizeEntry and
    // encodeDevice rely on that when they test for kVecima.
    std::vector<std::vector<uint8_t>> kept;
    size_t total = 0;
    for (size_t i = 0; i < kSlotCount; ++i) {
        // The two calls make separate spans over the same bytes, so their iterators still form one
        // range.
        std::vector<uint8_t> s(slot(std::span<const uint8_t>(e), i).begin(),
                               slot(std::span<const uint8_t>(e), i).end());
        if (!normaliseSlot(s))
            continue;
        const size_t cost = size_t(bytes::le16(s, kSlotLength)) + kSlotData;
        // A slot that does not fit is dropped, but the search goes on: with 20 bytes left, one
        // costing 30 is lost and a later one costing 18 is kept. Earlier slots therefore have
        // priority.
        if (total + cost > kDescriptorBudget)
            continue;
        total += cost;
        kept.push_back(std::move(s));
    }
    for (size_t i = 0; i < kSlotCount; ++i) {
        auto s = slot(e, i);
        if (i < kept.size())
            std::copy(kept[i].begin(), kept[i].end(), s.begin());
        else
            std::fill(s.begin(), s.end(), uint8_t(0));
    }
    bytes::setLe16(e, kDescriptorCount, uint16_t(kept.size()));
    return kept.size();
}

void sanitizeEntry(std::span<uint8_t> e)
{
    // A free entry loses everything else it held, its name and descriptors included, so all free
    // entries look the same.
    if (!inUse(e)) {
        defaultEntry(e);
        return;
    }
    // Bits outside kOptionBits are dropped here, but the word is written back only at the end,
    // because the kOptVecima bit depends on what checkDescriptors keeps.
    uint32_t options = bytes::le32(e, kOptions) & kOptionBits;
    if (const uint16_t pid = bytes::le16(e, kPid); pid < 1 || pid > kMaxPid)
        bytes::setLe16(e, kPid, kDefaultPid);
    // The default is also the upper limit, and both sides fall back to it: an MTU of 200 becomes
    // kDefaultMtu, not 260.
    if (const uint16_t mtu = bytes::le16(e, kMtu); mtu < kMinMtu || mtu > kDefaultMtu)
        bytes::setLe16(e, kMtu, kDefaultMtu);
    if (e[kTransport] > kMaxTransport)
        e[kTransport] = kUdpMpeg;
    if (e[kRepeatRate] > kMaxRepeatRate)
        e[kRepeatRate] = 0;
    // The transport has to be repaired before this point, since these flags are cleared by its
    // final value.
    if (e[kTransport] == kTcpRawTable || e[kTransport] == kDocsisGateway)
        e[kDiscontinuity] = 0;
    if (e[kTransport] == kTcpRawTable)
        e[kSendTwice] = 0;
    e[kStartupRepeat] &= kStartupRepeatBits;
    if (e[kGroup] >= kGroupLimit)
        e[kGroup] = 0;
    e[kListCount] = uint8_t(sanitizeList(listOf(e)));
    compactExceptions(e);
    const size_t descriptors = checkDescriptors(e);
    normalizeShortString(e, kName, kNameMax);
    // The option bit follows the first descriptor, whatever the caller had set. encodeDevice wants
    // both to agree before it writes the Vecima form.
    const bool vecima = descriptors > 0 && bytes::le16(slot(std::span<const uint8_t>(e), 0), kSlotKind) == kVecima;
    options = vecima ? (options | kOptVecima) : (options & ~kOptVecima);
    bytes::setLe32(e, kOptions, options);
}

void sanitize(std::span<uint8_t> r)
{
    // Entries keep their places, so gaps between devices remain; compact closes them.
    for (size_t i = 0; i < kEntryCount; ++i)
        sanitizeEntry(entry(r, i));
    recount(r);
}

// ---- editor operations ----------------------------------------------------------

size_t devicesInUse(std::span<const uint8_t> r) { return kEntryTable.inUseCount(r); }

int findDuplicate(std::span<const uint8_t> r, uint32_t address, uint16_t port, int skipPlace)
{
    // The address is the u32 that le32 reads from the entry, not a host-order number.
    return kEntryTable.findDuplicate(r, {address, port}, skipPlace);
}

int put(std::span<uint8_t> r, std::span<const uint8_t> newEntry, int place)
{
    // The entry is sanitized before its key is taken. One without a valid address or port becomes
    // a default entry there, which the table refuses with -1, leaving the record as it was. A
    // negative place means the slot of the same device, or else the first free one.
    return kEntryTable.put(r, newEntry, place, [](std::span<uint8_t> e) { sanitizeEntry(e); });
}

void compact(std::span<uint8_t> r) { kEntryTable.compact(r); }

// A negative place empties the whole table, so a -1 from findDuplicate must not be passed on.
// Later devices move down one place, so places remembered from before the call no longer hold.
void remove(std::span<uint8_t> r, int place) { kEntryTable.remove(r, place); }

bool removeDevice(std::span<uint8_t> r, uint32_t address, uint16_t port)
{
    return kEntryTable.removeEntry(r, {address, port});
}

int findException(std::span<const uint8_t> e, uint16_t type, uint16_t v1, uint16_t v2)
{
    for (size_t i = 0; i < kMaxExceptions; ++i) {
        const auto x = exceptionAt(e, i);
        // All three values have to match. decodeDevice leaves the second value of an out-of-band
        // exception at 0, so a search for one read from a unit needs v2 = 0.
        if (exceptionUsed(x) && bytes::le16(x, 0) == type && bytes::le16(x, 2) == v1 && bytes::le16(x, 4) == v2)
            return int(i);
    }
    return -1;
}

int putException(std::span<uint8_t> e, int index, uint16_t type, uint16_t v1, uint16_t v2)
{
    if (type != kInBand && type != kOutOfBand)
        return -1;
    if (index >= int(kMaxExceptions))
        return -1;
    // With a negative index an equal exception is returned as it is, otherwise the first free
    // place is taken. An index that was asked for is overwritten without a search for duplicates.
    if (index < 0) {
        index = findException(e, type, v1, v2);
        if (index >= 0)
            return index;
        for (size_t i = 0; index < 0 && i < kMaxExceptions; ++i)
            if (!exceptionUsed(exceptionAt(std::span<const uint8_t>(e), i)))
                index = int(i);
        if (index < 0)
            return -1;
    }
    auto x = exceptionAt(e, size_t(index));
    bytes::setLe16(x, 0, type);
    bytes::setLe16(x, 2, v1);
    bytes::setLe16(x, 4, v2);
    size_t n = 0;
    // Counted afresh, because the write may have filled a free place or replaced a used one. An
    // index past the used ones leaves a gap: with only 0 in use, a put at 4 makes the count 2
    // while the exception sits outside the first two, until compactExceptions runs, as it does in
    // sanitizeEntry.
    for (size_t i = 0; i < kMaxExceptions; ++i)
        if (exceptionUsed(exceptionAt(std::span<const uint8_t>(e), i)))
            ++n;
    bytes::setLe16(e, kExceptionCount, uint16_t(n));
    return index;
}

bool removeException(std::span<uint8_t> e, size_t index)
{
    // A free place within range still gives true; only an index past the table gives false.
    // Exceptions behind the removed one move down by one.
    if (index >= kMaxExceptions)
        return false;
    auto x = exceptionAt(e, index);
    std::fill(x.begin(), x.end(), uint8_t(0));
    compactExceptions(e);
    return true;
}

namespace {

// A channel list inside a slot: `countAt` (u8 or u16), `listAt`, entries of
// `entryBytes` made of u16 values, `max` entries; the slot length follows.
struct ChannelList {
    size_t countAt;
    bool countIs16;
    size_t listAt;
    // Two bytes for each value callers pass: 4 for an RF channel and program, 6 for network, ts
    // and service. A mismatch would make neighbouring entries overlap or leave bytes unset.
    size_t entryBytes;
    size_t max;
    size_t fixedLength;
};
constexpr ChannelList kInBandList = {kInBandCount,      false, kInBandChannels, kInBandChannelBytes, kMaxInBandChannels,
                                     kInBandFixedLength};
constexpr ChannelList kNdsList = {kNdsCount, true, kNdsChannels, kNdsChannelBytes, kMaxNdsChannels, kNdsFixedLength};

size_t countOf(std::span<const uint8_t> s, const ChannelList& l)
{
    const size_t n = l.countIs16 ? bytes::le16(s, l.countAt) : s[l.countAt];
    // A stored count above the room is cut here, so the loops over a list stay inside it even on a
    // slot that was never normalised.
    return std::min(n, l.max);
}
void setCount(std::span<uint8_t> s, const ChannelList& l, size_t n)
{
    if (l.countIs16)
        bytes::setLe16(s, l.countAt, uint16_t(n));
    else
        s[l.countAt] = uint8_t(n);
    // The length always moves with the count: three NDS channels give 14 + 6 x 3 = 32. The kind is
    // not written, so the caller must have set kSlotKind, or normaliseSlot will treat the slot as
    // something else.
    bytes::setLe16(s, kSlotLength, uint16_t(l.fixedLength + l.entryBytes * n));
}
int findChannel(std::span<const uint8_t> s, const ChannelList& l, const std::vector<uint16_t>& values)
{
    const size_t n = countOf(s, l);
    for (size_t i = 0; i < n; ++i) {
        bool same = true;
        for (size_t k = 0; k < values.size(); ++k)
            same = same && bytes::le16(s, l.listAt + i * l.entryBytes + 2 * k) == values[k];
        if (same)
            return int(i);
    }
    return -1;
}
int addChannel(std::span<uint8_t> s, const ChannelList& l, const std::vector<uint16_t>& values)
{
    // Searching before the test for room lets a channel already present be found in a full list
    // too. The index returned does not tell an old channel from a new one; -1 means full.
    if (const int found = findChannel(s, l, values); found >= 0)
        return found;
    const size_t n = countOf(s, l);
    if (n >= l.max)
        return -1;
    for (size_t k = 0; k < values.size(); ++k)
        bytes::setLe16(s, l.listAt + n * l.entryBytes + 2 * k, values[k]);
    setCount(s, l, n + 1);
    return int(n);
}
bool removeChannel(std::span<uint8_t> s, const ChannelList& l, size_t index)
{
    const size_t n = countOf(s, l);
    if (index >= n)
        return false;
    const auto begin = s.begin() + std::ptrdiff_t(l.listAt);
    // Removing index 1 of 4 moves entries 2 and 3 to 1 and 2, then zeroes entry 3. For the last
    // index the copied range is empty. The target lies before the source, which std::copy allows
    // for overlapping ranges.
    std::copy(begin + std::ptrdiff_t((index + 1) * l.entryBytes), begin + std::ptrdiff_t(n * l.entryBytes),
              begin + std::ptrdiff_t(index * l.entryBytes));
    std::fill_n(begin + std::ptrdiff_t((n - 1) * l.entryBytes), l.entryBytes, uint8_t(0));
    setCount(s, l, n - 1);
    return true;
}

}  // namespace

int addInBandChannel(std::span<uint8_t> s, uint16_t rf, uint16_t program)
{
    // The RF channel is limited before the search, so 300 is both looked up and stored as 255.
    return addChannel(s, kInBandList, {std::min(rf, kMaxRfChannel), program});
}
int findInBandChannel(std::span<const uint8_t> s, uint16_t rf, uint16_t program)
{
    return findChannel(s, kInBandList, {rf, program});
}
bool removeInBandChannel(std::span<uint8_t> s, size_t index) { return removeChannel(s, kInBandList, index); }
int addNdsChannel(std::span<uint8_t> s, uint16_t network, uint16_t ts, uint16_t service)
{
    return addChannel(s, kNdsList, {network, ts, service});
}
int findNdsChannel(std::span<const uint8_t> s, uint16_t network, uint16_t ts, uint16_t service)
{
    return findChannel(s, kNdsList, {network, ts, service});
}
bool removeNdsChannel(std::span<uint8_t> s, size_t index) { return removeChannel(s, kNdsList, index); }

std::string transportText(std::span<const uint8_t> e)
{
    switch (e[kTransport]) {
    case kTcpRawTable:
        return "TCP, RAW MPEG Table";
    case kDocsisGateway:
        return "Docsis Set-top Gateway";
    // Unknown values read as UDP, the transport sanitizeEntry would put in their place.
    default:
        return "UDP MPEG Packets";
    }
}

std::string optionsText(std::span<const uint8_t> e)
{
    // A rate of 5 with two exceptions and send twice set gives "Repeat every 5 seconds, 2
    // exceptions, send twice".
    std::string out =
        e[kRepeatRate] == 0 ? std::string("No Repeats") : "Repeat every " + std::to_string(e[kRepeatRate]) + " seconds";
    const size_t n = std::min<size_t>(bytes::le16(e, kExceptionCount), kMaxExceptions);
    if (n == 1)
        out += ", 1 exception";
    else if (n > 1)
        out += ", " + std::to_string(n) + " exceptions";
    if (e[kSendTwice])
        out += ", send twice";
    if (e[kExcludeCrawlText])
        out += ", do not include text";
    if (e[kExcludeStartTime])
        out += ", use start time of 0";
    if (e[kDiscontinuity])
        out += ", include discontinuity indicator";
    if (e[kDurationFromAudio])
        out += ", timing based on audio";
    return out;
}

// ---- network board ---------------------------------------------------------------

namespace {

void putChannel(std::span<uint8_t> u, size_t at, uint16_t channel)
{
    // Ten bits of channel with the six bits above them set to one: 300 (0x12C) becomes FD 2C, and
    // takeChannel masks the ones off again. Higher bits are lost, so 1025 would go out as 1.
    u[at] = uint8_t(kChannelHighBits | ((channel >> 8) & 0x03));
    u[at + 1] = uint8_t(channel);
}
uint16_t takeChannel(std::span<const uint8_t> u, size_t at) { return uint16_t(((u[at] & 0x03) << 8) | u[at + 1]); }

// Appends the unit form of one descriptor slot to `out` (within `budget`).
void appendDescriptor(std::vector<uint8_t>& out, std::span<const uint8_t> s)
{
    // The descriptor is built apart and appended only if it fits whole, since half a descriptor
    // would make the reader misjudge where the next one starts.
    std::vector<uint8_t> d;
    auto be16 = [&d](uint16_t v) {
        d.push_back(uint8_t(v >> 8));
        d.push_back(uint8_t(v));
    };
    switch (bytes::le16(s, kSlotKind)) {
    case kCustom: {
        // Custom data already has its own tag and length bytes at the front, so it goes out as
        // stored.
        const size_t n = std::min<size_t>(bytes::le16(s, kSlotLength), kMaxCustomBytes);
        d.assign(s.begin() + kSlotData, s.begin() + std::ptrdiff_t(kSlotData + n));
        break;
    }
    case kInBandDescriptor: {
        if (s[kInBandDetailsGiven]) {
            d.push_back(kTagInBandDetails);
            d.push_back(kInBandDetailsLength);
            d.push_back(sat8(bytes::le16(s, kInBandDetailsRf)));
            be16(bytes::le16(s, kInBandDetailsProgram));
        }
        const size_t n = std::min<size_t>(s[kInBandCount], kMaxInBandChannels);
        if (n != 0) {
            d.push_back(kTagInBandExceptions);
            // The length covers the count byte and three bytes a channel: four channels give 13.
            // With neither details nor channels the slot adds nothing to the output.
            d.push_back(uint8_t(3 * n + 1));
            d.push_back(uint8_t(n));
            for (size_t i = 0; i < n; ++i) {
                const size_t at = kInBandChannels + i * kInBandChannelBytes;
                d.push_back(sat8(bytes::le16(s, at)));
                be16(bytes::le16(s, at + 2));
            }
        }
        break;
    }
    case kNds: {
        const size_t n = std::min<size_t>(bytes::le16(s, kNdsCount), kMaxNdsChannels);
        d.push_back(kTagNds);
        // Two channels give 16 + 6 x 2 = 28, not counting the tag and the length byte.
        d.push_back(uint8_t(kNdsMinUnitLength + kNdsChannelBytes * n));
        d.insert(d.end(), kNdsPrefix.begin(), kNdsPrefix.end());
        for (size_t k = 0; k < 6; ++k)
            be16(bytes::le16(s, kNdsDetails + 2 * k));
        d.push_back(uint8_t(n));
        for (size_t i = 0; i < n; ++i)
            for (size_t k = 0; k < 3; ++k)
                be16(bytes::le16(s, kNdsChannels + i * kNdsChannelBytes + 2 * k));
        break;
    }
    default:
        break;
    }
    if (out.size() + d.size() <= kDescriptorBudget)
        out.insert(out.end(), d.begin(), d.end());
}

void putVecima(std::span<uint8_t> u, std::span<const uint8_t> s)
{
    // Positions here are fixed, and the bytes between the audio descriptor and the blocks are not
    // written, so the buffer must arrive zeroed, as encodeDevice makes it.
    auto d = u.subspan(kUDescriptors, kDescriptorBudget);
    // Audio descriptor.
    d[0] = kTagVecimaAudio;
    d[1] = kVecimaAudioLength;
    std::copy(kVecimaId.begin(), kVecimaId.end(), d.begin() + 2);
    // One copy of eight bytes takes both addresses, so the source address must stay directly
    // behind the group address in the slot.
    std::copy_n(s.begin() + kVecimaGroup, 8, d.begin() + 5);  // both addresses as stored
    bytes::setBe16(d, 13, bytes::le16(s, kVecimaUdpPort));
    bytes::setBe16(d, 15, bytes::le16(s, kVecimaProgram));
    d[17] = uint8_t(bytes::le16(s, kVecimaGigePort));
    // Force-tune descriptor, three times with its copy number.
    for (size_t copy = 0; copy < std::size(kVecimaBlocks); ++copy) {
        // Each block is 23 bytes: a u32 length, then the 19 bytes it counts. The copies differ
        // only in the byte at 11, which runs 0, 1, 2.
        auto b = d.subspan(kVecimaBlocks[copy], 4 + kVecimaBlockLength);
        bytes::setBe32(b, 0, kVecimaBlockLength);
        b[4] = kTagVecimaTune;
        b[5] = kVecimaTuneLength;
        std::copy(kVecimaId.begin(), kVecimaId.end(), b.begin() + 6);
        bytes::setBe16(b, 9, bytes::le16(s, kVecimaPid));
        b[kVecimaBlockFlag] = uint8_t(copy);
        std::copy_n(s.begin() + kVecimaGroup, 8, b.begin() + 12);
        bytes::setBe16(b, 20, bytes::le16(s, kVecimaUdpPort));
        b[22] = uint8_t(bytes::le16(s, kVecimaGigePort));
    }
    bytes::setBe32(u, kUDescriptorLength, kVecimaUnitLength);
}

}  // namespace

QByteArray encodeDevice(std::span<const uint8_t> e)
{
    std::vector<uint8_t> u(kUnitBytes, 0);
    // The start time, crawl text and startup bits are rebuilt from their own byte fields; only
    // kOptVecima and kOptDisableAbort come from the stored word. An edit to a byte field therefore
    // reaches the unit even if the word is out of date.
    const uint32_t options = (e[kExcludeStartTime] ? kOptExcludeStartTime : 0) |
                             (e[kExcludeCrawlText] ? kOptExcludeCrawlText : 0) |
                             (uint32_t(e[kStartupRepeat] & kStartupRepeatBits) << kOptStartupShift) |
                             (bytes::le32(e, kOptions) & (kOptVecima | kOptDisableAbort));
    bytes::setBe32(u, kUOptions, options);
    // The first byte is the top of the big-endian word, so the group lands in its five highest
    // bits: group 5 gives 0x28. It has to come after the word is written, and only groups below 32
    // fit, which sanitizeEntry ensures.
    u[kUOptions] |= uint8_t(e[kGroup] << 3);
    // The address is copied byte for byte, unlike the numbers around it, which change byte order.
    std::copy_n(e.begin() + kAddress, 4, u.begin() + kUAddress);
    bytes::setBe32(u, kUPort, bytes::le16(e, kPort));
    text::writePlainText(std::span<uint8_t>(u).subspan(kUName, kUNameBytes), name(e));
    putListForUnit(u, kUListCount, kUList, listOf(e), std::min<uint32_t>(e[kListCount], uint32_t(kListValues)));
    bytes::setBe32(u, kUDuration, e[kDurationFromAudio] ? kDurationFromAudioValue : kDurationFromHeaderValue);
    bytes::setBe32(u, kUPid, bytes::le16(e, kPid));
    bytes::setBe32(u, kUDiscontinuity, e[kDiscontinuity] ? 1 : 0);
    bytes::setBe32(u, kUSendTwice, e[kSendTwice] ? 1 : 0);
    bytes::setBe32(u, kURepeatRate, e[kRepeatRate]);
    bytes::setBe32(u, kUMtu, bytes::le16(e, kMtu));
    bytes::setBe32(u, kUTransport, e[kTransport]);
    bytes::setBe16(u, kUDetailsSource, bytes::le16(e, kDetailsSource));
    putChannel(u, kUMajor, bytes::le16(e, kMajorChannel));
    putChannel(u, kUMinor, bytes::le16(e, kMinorChannel));
    bytes::setBe16(u, kUAudioSource, bytes::le16(e, kAudioSource));
    const size_t exceptions = std::min<size_t>(bytes::le16(e, kExceptionCount), kMaxExceptions);
    bytes::setBe32(u, kUExceptionCount, uint32_t(exceptions));
    for (size_t i = 0; i < exceptions; ++i) {
        const auto x = exceptionAt(e, i);
        const size_t at = kUExceptions + i * kUExceptionBytes;
        // In-band 7 and 2 become FF FC 07 FC 02; out-of-band source 300 becomes 7F FF FF 01 2C.
        if (bytes::le16(x, 0) == kInBand) {
            u[at] = kExceptionInBand;
            putChannel(u, at + 1, bytes::le16(x, 2));
            putChannel(u, at + 3, bytes::le16(x, 4));
        } else {
            u[at] = kExceptionOutOfBand;
            u[at + 1] = 0xFF;
            u[at + 2] = 0xFF;
            bytes::setBe16(u, at + 3, bytes::le16(x, 2));
        }
    }
    const size_t descriptorSlots = std::min<size_t>(bytes::le16(e, kDescriptorCount), kSlotCount);
    // The Vecima form takes over the whole descriptor area, so further slots are not sent beside
    // it.
    if ((bytes::le32(e, kOptions) & kOptVecima) && descriptorSlots > 0 &&
        bytes::le16(slot(e, 0), kSlotKind) == kVecima) {
        putVecima(u, slot(e, 0));
    } else {
        std::vector<uint8_t> d;
        for (size_t i = 0; i < descriptorSlots; ++i)
            appendDescriptor(d, slot(e, i));
        std::copy(d.begin(), d.end(), u.begin() + kUDescriptors);
        // The sum cannot pass the budget, as appendDescriptor leaves out whatever would exceed it.
        bytes::setBe32(u, kUDescriptorLength, uint32_t(d.size()));
    }
    return toByteArray(u);
}

std::vector<QByteArray> encodePages(std::span<const uint8_t> record)
{
    std::vector<uint8_t> r = recordCopy(record, kLength);
    // encodeDevice expects values in range, so the copy is sanitized first; the caller's record
    // stays as it is.
    sanitize(r);
    const std::span<const uint8_t> rc(r);
    // Gaps are closed here: devices in entries 0, 3 and 4 are sent as the unit's 0, 1 and 2.
    std::vector<size_t> places;
    for (size_t i = 0; i < kEntryCount; ++i)
        if (inUse(entry(rc, i)))
            places.push_back(i);
    const uint32_t count = uint32_t(places.size());
    std::vector<QByteArray> pages;
    size_t s = 0;
    // The body runs at least once, so an empty table still gives one page, with a count of 0. One
    // device more than kDevicesPerPage gives a second page that holds just that device.
    do {
        std::vector<QByteArray> devices;
        for (size_t i = s; i < places.size() && i < s + kDevicesPerPage; ++i)
            devices.push_back(encodeDevice(entry(rc, places[i])));
        pages.push_back(page(kUnitBytes, s, devices, count > 0, count));
        s += kDevicesPerPage;
    } while (s < places.size());
    return pages;
}

namespace {

// Parses the descriptor bytes of a device into slots.
void takeDescriptors(std::span<uint8_t> e, std::span<const uint8_t> u)
{
    const auto d = u.subspan(kUDescriptors, kDescriptorBudget);
    const size_t total = std::min<size_t>(bytes::be32(u, kUDescriptorLength), kDescriptorBudget);
    // Tested before the stated length is used, since that length covers only the audio descriptor.
    // Both descriptors have to be in place; an audio descriptor alone falls through to the general
    // parser.
    if (d[0] == kTagVecimaAudio && d[1] == kVecimaAudioLength && d[kVecimaTuneAt] == kTagVecimaTune &&
        d[kVecimaTuneAt + 1] == kVecimaTuneLength) {
        auto s = slot(e, 0);
        bytes::setLe16(s, kSlotKind, kVecima);
        bytes::setLe16(s, kSlotLength, kVecimaLength);
        std::copy_n(d.begin() + 5, 8, s.begin() + kVecimaGroup);
        // The mode is not part of the unit form, so -1 marks it as unknown after a read.
        bytes::setLe32(s, kVecimaMode, uint32_t(kVecimaModeFromUnit));
        // The tune tag is at 44 and the PID five bytes on, at 49, which is byte 9 of the block
        // putVecima writes at 40.
        bytes::setLe16(s, kVecimaPid, bytes::be16(d, kVecimaTuneAt + 5));
        bytes::setLe16(s, kVecimaUdpPort, bytes::be16(d, 13));
        bytes::setLe16(s, kVecimaProgram, bytes::be16(d, 15));
        bytes::setLe16(s, kVecimaGigePort, d[17]);
        return;
    }
    size_t pos = 0, filled = 0;
    // pos never passes total, because every branch advances by no more than is left; otherwise the
    // unsigned difference would wrap. Every branch also advances by at least two bytes, so the
    // loop ends. One or two bytes left over are ignored.
    while (total - pos >= 3 && filled < kSlotCount) {
        auto s = slot(e, filled);
        const size_t avail = total - pos;
        const uint8_t tag = d[pos];
        const size_t len = d[pos + 1];
        const size_t whole = std::min(2 + len, avail);  // the descriptor as far as it is present
        if (tag == kTagNds && len >= kNdsMinUnitLength && avail >= 2 + kNdsMinUnitLength &&
            std::equal(kNdsPrefix.begin(), kNdsPrefix.end(), d.begin() + std::ptrdiff_t(pos + 2))) {
            bytes::setLe16(s, kSlotKind, kNds);
            for (size_t k = 0; k < 6; ++k)
                bytes::setLe16(s, kNdsDetails + 2 * k, bytes::be16(d, pos + 5 + 2 * k));
            // The channels read are limited by the stated count, the room in the slot and the
            // bytes present. A length of 28 makes whole 30, and (30 - 18) / 6 = 2 channels. pos
            // still skips the whole descriptor, so a count that is too small does not upset the
            // next one.
            const size_t present = (whole - 2 - kNdsMinUnitLength) / kNdsChannelBytes;
            const size_t n = std::min({size_t(d[pos + 17]), kMaxNdsChannels, present});
            for (size_t i = 0; i < n; ++i)
                for (size_t k = 0; k < 3; ++k)
                    bytes::setLe16(s, kNdsChannels + i * kNdsChannelBytes + 2 * k,
                                   bytes::be16(d, pos + 18 + i * kNdsChannelBytes + 2 * k));
            bytes::setLe16(s, kNdsCount, uint16_t(n));
            bytes::setLe16(s, kSlotLength, uint16_t(kNdsFixedLength + kNdsChannelBytes * n));
            pos += whole;
        } else if ((tag == kTagInBandDetails && len == kInBandDetailsLength && avail >= 2 + kInBandDetailsLength) ||
                   (tag == kTagInBandExceptions && len >= kInBandExceptionsMinLength)) {
            bytes::setLe16(s, kSlotKind, kInBandDescriptor);
            if (tag == kTagInBandDetails) {
                s[kInBandDetailsGiven] = 1;
                bytes::setLe16(s, kInBandDetailsRf, d[pos + 2]);
                bytes::setLe16(s, kInBandDetailsProgram, bytes::be16(d, pos + 3));
                pos += 2 + kInBandDetailsLength;
            }
            size_t n = 0;
            // Details followed directly by an exception list go into one slot, the reverse of
            // appendDescriptor. A list without details reaches this point as well, with
            // kInBandDetailsGiven still 0.
            if (total - pos >= 3 && d[pos] == kTagInBandExceptions && d[pos + 1] >= kInBandExceptionsMinLength) {
                const size_t xwhole = std::min(size_t(2) + d[pos + 1], total - pos);
                // Tag, length and count take three bytes: a length byte of 7 makes xwhole 9, which
                // leaves room for two channels.
                const size_t present = (xwhole - 3) / 3;
                n = std::min({size_t(d[pos + 2]), kMaxInBandChannels, present});
                for (size_t i = 0; i < n; ++i) {
                    const size_t at = pos + 3 + 3 * i;
                    bytes::setLe16(s, kInBandChannels + i * kInBandChannelBytes, d[at]);
                    bytes::setLe16(s, kInBandChannels + i * kInBandChannelBytes + 2, bytes::be16(d, at + 1));
                }
                pos += xwhole;
            }
            s[kInBandCount] = uint8_t(n);
            bytes::setLe16(s, kSlotLength, uint16_t(kInBandFixedLength + kInBandChannelBytes * n));
        } else {
            // Anything not recognised is kept raw, tag and length included, so it can be sent back
            // as it came. A length of 0 leaves two bytes, just enough for kCustomMinLength. Too
            // long a descriptor is cut in the slot but skipped in full.
            const size_t n = std::min(whole, kMaxCustomBytes);
            bytes::setLe16(s, kSlotKind, kCustom);
            bytes::setLe16(s, kSlotLength, uint16_t(n));
            std::copy_n(d.begin() + std::ptrdiff_t(pos), n, s.begin() + kSlotData);
            pos += whole;
        }
        ++filled;
    }
}

}  // namespace

bool decodeDevice(std::span<uint8_t> e, std::span<const uint8_t> u)
{
    // False means only that a span was too short. Data without a valid address or port gives a
    // default entry and true.
    if (u.size() < kUnitBytes || e.size() < kEntryBytes)
        return false;
    defaultEntry(e);
    const uint32_t port = bytes::be32(u, kUPort);
    std::array<uint8_t, 4> address{};
    std::copy_n(u.begin() + kUAddress, 4, address.begin());
    if (!validAddress(bytes::le32(address, 0)) || !validPort(port))
        return true;
    // The defaults set above must go: takeDescriptors and the exception loop write only what is
    // present and count on zeros elsewhere.
    std::fill(e.begin(), e.end(), uint8_t(0));
    std::copy(address.begin(), address.end(), e.begin() + kAddress);
    bytes::setLe16(e, kPort, uint16_t(port));
    const uint32_t options = bytes::be32(u, kUOptions);
    // The five highest bits of the first byte: 0x28 gives group 5.
    e[kGroup] = uint8_t(u[kUOptions] >> 3);
    bytes::setLe32(e, kOptions, options & kOptionBits);
    e[kStartupRepeat] = uint8_t(((options & kOptionBits) >> kOptStartupShift) & 0x1F);
    e[kExcludeStartTime] = (options & kOptExcludeStartTime) ? 1 : 0;
    e[kExcludeCrawlText] = (options & kOptExcludeCrawlText) ? 1 : 0;
    setShortString(e, kName, kNameMax, text::readPlainText(u.subspan(kUName, kNameMax)));
    e[kListCount] = uint8_t(takeListFromUnit(u, kUListCount, kUList, listOf(e)));
    e[kDurationFromAudio] = bytes::be32(u, kUDuration) == kDurationFromAudioValue ? 1 : 0;
    bytes::setLe16(e, kPid, sat16(bytes::be32(u, kUPid)));
    e[kDiscontinuity] = bytes::be32(u, kUDiscontinuity) != 0 ? 1 : 0;
    e[kSendTwice] = bytes::be32(u, kUSendTwice) != 0 ? 1 : 0;
    e[kRepeatRate] = sat8(bytes::be32(u, kURepeatRate));
    bytes::setLe16(e, kMtu, sat16(bytes::be32(u, kUMtu)));
    e[kTransport] = sat8(bytes::be32(u, kUTransport));
    bytes::setLe16(e, kDetailsSource, bytes::be16(u, kUDetailsSource));
    bytes::setLe16(e, kMajorChannel, takeChannel(u, kUMajor));
    bytes::setLe16(e, kMinorChannel, takeChannel(u, kUMinor));
    bytes::setLe16(e, kAudioSource, bytes::be16(u, kUAudioSource));
    const size_t exceptions = std::min<size_t>(bytes::be32(u, kUExceptionCount), kMaxExceptions);
    for (size_t i = 0; i < exceptions; ++i) {
        const size_t at = kUExceptions + i * kUExceptionBytes;
        auto x = exceptionAt(e, i);
        if (u[at] == kExceptionInBand) {
            bytes::setLe16(x, 0, kInBand);
            bytes::setLe16(x, 2, takeChannel(u, at + 1));
            bytes::setLe16(x, 4, takeChannel(u, at + 3));
        } else {
            // Any marker other than 0xFF is taken as out-of-band.
            bytes::setLe16(x, 0, kOutOfBand);
            bytes::setLe16(x, 2, bytes::be16(u, at + 3));
        }
    }
    takeDescriptors(e, u);
    // Has to follow takeDescriptors, which fills slots without counting them; the descriptor
    // count, the exception count and the Vecima option bit are all set here.
    sanitizeEntry(e);
    return true;
}

std::optional<uint32_t> decodePage(std::span<uint8_t> r, size_t first, size_t n, const QByteArray& reply)
{
    // Both tests come before the first write, so a refused reply leaves the record unchanged.
    if (n > kEntryCount || first + n > kEntryCount)
        return std::nullopt;
    if (size_t(reply.size()) < rangeReplyBytes(kUnitBytes, first, n))
        return std::nullopt;
    const auto in = bytesOf(reply);
    uint32_t unitCount = 0;
    size_t pos = 0;
    // Only the range that starts at 0 has the list head in front. Later ranges return 0, which
    // means no count was read and not that the list is empty.
    if (first == 0) {
        unitCount = in[kListHeadCount];
        if (unitCount > kMaxHeadCount)
            unitCount = kHeadCountFallback;
        pos = kListHeadBytes;
    }
    for (size_t i = 0; i < n; ++i)
        decodeDevice(entry(r, first + i), in.subspan(pos + i * kUnitBytes, kUnitBytes));
    recount(r);
    return unitCount;
}

void clearFrom(std::span<uint8_t> r, size_t count)
{
    // A count at or past kEntryCount resets nothing, and the record is still sanitized and
    // recounted.
    for (size_t i = count; i < kEntryCount; ++i)
        defaultEntry(entry(r, i));
    sanitize(r);
}

// ---- earlier record version and older file format -----------------------------------

void convertVersion1(std::span<uint8_t> r)
{
    // The old layout fills the first 61704 bytes; a copy lets the enlarged
    // entries be built in place in any order.
    const std::vector<uint8_t> old = recordCopy(r, kV1Length);
    const std::span<const uint8_t> o(old);
    const size_t count = std::min<size_t>(bytes::le32(o, kDeviceCount), kV1MaxDevices);
    // The new entries cover the old ones, so everything from kEntries on is cleared and then read
    // only from the copy.
    std::fill(r.begin() + kEntries, r.end(), uint8_t(0));
    for (size_t i = 0; i < count; ++i) {
        const auto src = o.subspan(kEntries + i * kV1EntryBytes, kV1EntryBytes);
        auto e = entry(r, i);
        // The first kV1Kept bytes keep their offsets. The stretch from kV1ClearFrom up to the name
        // is then zeroed, so the name, which moved, has to be written last.
        std::copy_n(src.begin(), kV1Kept, e.begin());
        std::fill(e.begin() + kV1ClearFrom, e.begin() + kName, uint8_t(0));
        setShortString(e, kName, kNameMax, shortString(src, kV1Name, kNameMax));
    }
    // Entries past the count are left as zeros, not defaults; sanitize gives them their defaults.
    bytes::setLe32(r, kDeviceCount, uint32_t(count));
}

void convert(uint32_t version, std::span<uint8_t> r)
{
    if (version == 1)
        convertVersion1(r);
}

void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t, LegacySideData&)
{
    auto r = image.record(Section::Scte18Config);
    // Defaults come first, so a file without this entry leaves an empty table.
    defaults(r);
    std::vector<uint8_t> old(kLegacyBytes);
    if (!file.readEntry("SCTE-18", old))
        return;
    std::copy(old.begin(), old.end(), r.begin() + kEntries);
    // The old block is copied over the entries alone; this brings it into range and works out the
    // device count and in-use flag.
    sanitize(r);
}

QJsonObject fields(std::span<const uint8_t> r)
{
    auto str = [](const std::string& s) { return QString::fromStdString(s); };
    QJsonObject o;
    // The flag and the count are shown as stored, not recounted, so they can differ from the
    // devices listed below if the record was not sanitized.
    o["inUse"] = bytes::le32(r, kInUse) != 0;
    o["deviceCount"] = qint64(bytes::le32(r, kDeviceCount));
    QJsonArray devices;
    for (size_t i = 0; i < kEntryCount; ++i) {
        const auto e = entry(r, i);
        if (!inUse(e))
            continue;
        QJsonObject j;
        // The place is the index in the record, so gaps show as jumps in the numbers.
        j["place"] = int(i);
        j["name"] = str(name(e));
        j["ipAddress"] = str(text::ipv4ToText(bytes::le32(e, kAddress)));
        j["port"] = bytes::le16(e, kPort);
        j["group"] = e[kGroup];
        j["transport"] = str(transportText(e));
        j["pid"] = bytes::le16(e, kPid);
        j["mtu"] = bytes::le16(e, kMtu);
        j["repeatRate"] = e[kRepeatRate];
        j["startupRepeat"] = e[kStartupRepeat];
        j["detailsSource"] = bytes::le16(e, kDetailsSource);
        j["audioSource"] = bytes::le16(e, kAudioSource);
        j["majorChannel"] = bytes::le16(e, kMajorChannel);
        j["minorChannel"] = bytes::le16(e, kMinorChannel);
        j["discontinuityIndicator"] = e[kDiscontinuity] != 0;
        j["sendTwice"] = e[kSendTwice] != 0;
        j["excludeStartTime"] = e[kExcludeStartTime] != 0;
        j["excludeCrawlText"] = e[kExcludeCrawlText] != 0;
        j["durationFromAudio"] = e[kDurationFromAudio] != 0;
        j["disableAbort"] = (bytes::le32(e, kOptions) & kOptDisableAbort) != 0;
        j["recipients"] = listJson(listOf(e), e[kListCount]);
        QJsonArray exceptions;
        const size_t nx = std::min<size_t>(bytes::le16(e, kExceptionCount), kMaxExceptions);
        for (size_t k = 0; k < nx; ++k) {
            const auto x = exceptionAt(e, k);
            QJsonObject xj;
            if (bytes::le16(x, 0) == kInBand) {
                xj["inBandMajor"] = bytes::le16(x, 2);
                xj["inBandMinor"] = bytes::le16(x, 4);
            } else {
                xj["outOfBandSource"] = bytes::le16(x, 2);
            }
            exceptions.append(xj);
        }
        j["exceptions"] = exceptions;
        QJsonArray descriptors;
        const size_t nd = std::min<size_t>(bytes::le16(e, kDescriptorCount), kSlotCount);
        for (size_t k = 0; k < nd; ++k) {
            const auto s = slot(e, k);
            QJsonObject dj;
            // A kind not listed here adds no "kind" member, only the length.
            switch (bytes::le16(s, kSlotKind)) {
            case kCustom:
                dj["kind"] = "custom";
                break;
            case kInBandDescriptor:
                dj["kind"] = "inBand";
                break;
            case kNds:
                dj["kind"] = "nds";
                break;
            case kVecima:
                dj["kind"] = "vecima";
                dj["groupAddress"] = str(text::ipv4ToText(bytes::le32(s, kVecimaGroup)));
                dj["sourceAddress"] = str(text::ipv4ToText(bytes::le32(s, kVecimaSource)));
                dj["audioPid"] = bytes::le16(s, kVecimaPid);
                dj["udpPort"] = bytes::le16(s, kVecimaUdpPort);
                dj["gigePort"] = bytes::le16(s, kVecimaGigePort);
                dj["program"] = bytes::le16(s, kVecimaProgram);
                break;
            }
            dj["length"] = bytes::le16(s, kSlotLength);
            descriptors.append(dj);
        }
        j["descriptors"] = descriptors;
        devices.append(j);
    }
    o["devices"] = devices;
    return o;
}

}  // namespace tempesta::config::scte18
