#include "config/dvs168_config.h"

#include "common/bytes.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/nic_config.h"
#include "config/record_fields.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <utility>

namespace tempesta::config::recipients {

using namespace record_fields;

bool isListNumber(uint32_t v) { return v >= kLowestNumber && v <= kHighestNumber; }

// Returns a copy in native byte order, which lets setList overwrite the same bytes while it still
// reads the old numbers.
std::vector<uint32_t> listValues(std::span<const uint8_t> values)
{
    std::vector<uint32_t> out(kListValues);
    for (size_t i = 0; i < kListValues; ++i)
        out[i] = bytes::le32(values, 4 * i);
    return out;
}

// "All" is a marker in the first value with the others unused. The returned count is 1 and not 0,
// because the marker itself counts as one value.
uint32_t setListAll(std::span<uint8_t> values)
{
    bytes::setLe32(values, 0, kListAll);
    for (size_t i = 1; i < kListValues; ++i)
        bytes::setLe32(values, 4 * i, kListUnused);
    return 1;
}

// Invalid numbers are skipped and the rest move up in their given order; duplicates stay, and
// numbers beyond kListValues are dropped. A list with nothing valid turns into "all", so the
// returned count is at least 1. For example, one invalid number between two valid ones gives a
// count of 2.
uint32_t setList(std::span<uint8_t> values, const std::vector<uint32_t>& numbers)
{
    std::vector<uint32_t> kept;
    for (uint32_t n : numbers)
        if (isListNumber(n) && kept.size() < kListValues)
            kept.push_back(n);
    if (kept.empty())
        return setListAll(values);
    for (size_t i = 0; i < kListValues; ++i)
        bytes::setLe32(values, 4 * i, i < kept.size() ? kept[i] : kListUnused);
    return uint32_t(kept.size());
}

// The "all" marker is honoured only in the first value, where it overrides whatever follows. The
// stored count is not consulted: the values alone decide the new one, which the caller must store.
uint32_t sanitizeList(std::span<uint8_t> values)
{
    const auto v = listValues(values);
    if (v[0] == kListAll)
        return setListAll(values);
    return setList(values, v);
}

// An empty result stands for "all" as well as for a count of 0, so callers that must tell them
// apart have to look at the values. A count larger than the list is cut to kListValues.
std::vector<uint32_t> listNumbers(std::span<const uint8_t> values, uint32_t count)
{
    const auto v = listValues(values);
    const size_t n = std::min<size_t>(count, kListValues);
    if (n == 0 || v[0] == kListAll)
        return {};
    return std::vector<uint32_t>(v.begin(), v.begin() + std::ptrdiff_t(n));
}

void putListForUnit(std::span<uint8_t> unit, size_t countOffset, size_t valuesOffset, std::span<const uint8_t> values,
                    uint32_t count)
{
    bytes::setBe32(unit, countOffset, count);
    for (size_t i = 0; i < kListValues; ++i)
        bytes::setBe32(unit, valuesOffset + 4 * i, bytes::le32(values, 4 * i));
}

// Only the count is limited here; the numbers are taken over unchecked. The entry must go through
// sanitizeEntry afterwards, which drops invalid numbers and works out the count again.
uint32_t takeListFromUnit(std::span<const uint8_t> unit, size_t countOffset, size_t valuesOffset,
                          std::span<uint8_t> values)
{
    for (size_t i = 0; i < kListValues; ++i)
        bytes::setLe32(values, 4 * i, bytes::be32(unit, valuesOffset + 4 * i));
    return std::min<uint32_t>(bytes::be32(unit, countOffset), uint32_t(kListValues));
}

QJsonArray listJson(std::span<const uint8_t> values, uint32_t count)
{
    QJsonArray a;
    // The cast is needed because QJsonValue has no constructor for unsigned 32-bit numbers.
    for (uint32_t n : listNumbers(values, count))
        a.append(qint64(n));
    return a;
}

QByteArray rangeHead(uint32_t length, uint32_t offset) { return network_board::rangeHead(length, offset); }

// Entries follow a head of kListHeadBytes, and a range that starts at entry 0 takes the head
// along. With entries of 100 bytes, 8 entries from 0 ask for 800 bytes plus the head at offset 0;
// 8 entries from 8 ask for 800 bytes at offset 800 plus the head.
QByteArray rangeRequest(size_t entryBytes, size_t first, size_t n)
{
    if (first == 0)
        return rangeHead(uint32_t(n * entryBytes + kListHeadBytes), 0);
    return rangeHead(uint32_t(n * entryBytes), uint32_t(kListHeadBytes + first * entryBytes));
}

// Must agree with the length that rangeRequest asks for, as decodePage uses it to reject short
// replies.
size_t rangeReplyBytes(size_t entryBytes, size_t first, size_t n)
{
    return n * entryBytes + (first == 0 ? kListHeadBytes : 0);
}

QByteArray page(size_t entryBytes, size_t first, const std::vector<QByteArray>& entries, bool inUse, uint32_t count)
{
    QByteArray out = rangeRequest(entryBytes, first, entries.size());
    if (first == 0) {
        std::array<uint8_t, kListHeadBytes> head{};
        bytes::setBe32(head, 0, inUse ? 1 : 0);
        bytes::setBe32(head, 4, count);
        out.append(toByteArray(head));
    }
    for (const QByteArray& e : entries)
        out.append(e);
    return out;
}

bool validAddress(uint32_t a) { return a != 0 && a != 0xFFFFFFFF; }
bool validPort(uint32_t p) { return p >= 1 && p <= 65535; }

}  // namespace tempesta::config::recipients

namespace tempesta::config::dvs168 {

using namespace record_fields;
using namespace recipients;

namespace {

struct TextField {
    size_t offset;
    size_t max;
};
// Every short string of an entry with its limit, so that sanitizeEntry can normalize them in one
// loop. A new text field has to be added here too.
constexpr std::array<TextField, 5> kTexts = {{
    {kUserName, kUserNameMax},
    {kPassword, kPasswordMax},
    {kExtraText1, kExtraText1Max},
    {kDeviceName, kDeviceNameMax},
    {kExtraText2, kExtraText2Max},
}};

std::span<uint8_t> listOf(std::span<uint8_t> e) { return e.subspan(kList, kListBytes); }
std::span<const uint8_t> listOf(std::span<const uint8_t> e) { return e.subspan(kList, kListBytes); }

// Moves four bytes without swapping them, unlike the numbers around it: addresses have the same
// byte order in the record and in unit data. Both ranges go through bytes::check first because
// copy_n has no bounds check of its own.
void copy4(std::span<uint8_t> to, size_t toOff, std::span<const uint8_t> from, size_t fromOff)
{
    bytes::check(to, toOff, 4);
    bytes::check(from, fromOff, 4);
    std::copy_n(from.begin() + std::ptrdiff_t(fromOff), 4, to.begin() + std::ptrdiff_t(toOff));
}

// A record text as plain characters in a unit field of `fieldBytes`.
void putText(std::span<uint8_t> unit, size_t offset, size_t fieldBytes, const std::string& s)
{
    text::writePlainText(unit.subspan(offset, fieldBytes), s);
}
// A unit text back into a short string of `max`, read up to the first byte
// outside 32-126 and never beyond the unit field.
void takeText(std::span<const uint8_t> unit, size_t offset, size_t fieldBytes, std::span<uint8_t> e,
              size_t recordOffset, size_t max)
{
    // The smaller of the two sizes is read, so a wide unit field cannot overfill the record's
    // string and a narrow one is not read past its end.
    setShortString(e, recordOffset, max, text::readPlainText(unit.subspan(offset, std::min(fieldBytes, max))));
}

uint32_t kindBit(ServerKind k)
{
    switch (k) {
    case ServerKind::DcmSplicer:
        return kDcmSplicer;
    case ServerKind::TextProtocol:
        return kTextProtocol;
    default:
        return 0;
    }
}

// Both head fields are derived from the entries. Call it after any change that can make an entry
// used or unused, or the head will disagree with the table.
void recount(std::span<uint8_t> r)
{
    const uint32_t n = uint32_t(serversInUse(r));
    bytes::setLe32(r, kServerCount, n);
    bytes::setLe32(r, kInUse, n > 0 ? 1 : 0);
}

// The servers of every kind, one by address and port.
constexpr SlotTable kServerTable{kEntryCount,
                                 kEntryBytes,
                                 [](auto r, size_t i) { return entry(r, i); },
                                 [](std::span<const uint8_t> e) { return inUse(e); },
                                 [](std::span<uint8_t> e) { defaultEntry(e); },
                                 [](std::span<const uint8_t> e) {
                                     return std::pair{bytes::le32(e, kAddress), bytes::le32(e, kPort)};
                                 },
                                 [](std::span<uint8_t> r) { recount(r); }};

}  // namespace

size_t unitEntryBytes(ServerKind kind)
{
    switch (kind) {
    case ServerKind::EacEvertz:
        return kEacBytes;
    case ServerKind::DcmSplicer:
        return kDcmBytes;
    case ServerKind::TextProtocol:
        return kTextBytes;
    case ServerKind::Other:
        break;
    }
    return 0;
}

std::span<uint8_t> entry(std::span<uint8_t> r, size_t i) { return r.subspan(kEntries + i * kEntryBytes, kEntryBytes); }
std::span<const uint8_t> entry(std::span<const uint8_t> r, size_t i)
{
    return r.subspan(kEntries + i * kEntryBytes, kEntryBytes);
}

// Several bits can be set at once, so the order of the tests decides: text protocol wins over DCM,
// and DCM over the extra texts bit. An entry with none of the three counts as EacEvertz, even if
// its FTP bit is set.
ServerKind kindOf(std::span<const uint8_t> e)
{
    const uint32_t k = bytes::le32(e, kKind);
    if (k & kTextProtocol)
        return ServerKind::TextProtocol;
    if (k & kDcmSplicer)
        return ServerKind::DcmSplicer;
    if (k & kKeepExtraTexts)
        return ServerKind::Other;
    return ServerKind::EacEvertz;
}

// This test alone defines a used entry. Clearing the address is enough to free a place, whatever
// else the entry still holds.
bool inUse(std::span<const uint8_t> e)
{
    return validAddress(bytes::le32(e, kAddress)) && validPort(bytes::le32(e, kPort));
}

std::string deviceName(std::span<const uint8_t> e) { return shortString(e, kDeviceName, kDeviceNameMax); }
std::string userName(std::span<const uint8_t> e) { return shortString(e, kUserName, kUserNameMax); }
std::string password(std::span<const uint8_t> e) { return shortString(e, kPassword, kPasswordMax); }

// The port gets a usable default, but the address stays 0, so the entry counts as unused. The list
// is set to "all" and its count of 1 stored with it.
void defaultEntry(std::span<uint8_t> e)
{
    std::fill(e.begin(), e.end(), uint8_t(0));
    bytes::setLe32(e, kPort, kDefaultPort);
    bytes::setLe32(e, kFixed16, kFixed16Value);
    bytes::setLe32(e, kListCount, setListAll(listOf(std::span<uint8_t>(e))));
}

void defaults(std::span<uint8_t> r)
{
    std::fill(r.begin(), r.end(), uint8_t(0));
    for (size_t i = 0; i < kEntryCount; ++i)
        defaultEntry(entry(r, i));
}

// Brings one entry into a consistent state, and leaves it either fully valid or equal to the
// default. It does not touch the record's head, so callers working inside a record must recount.
void sanitizeEntry(std::span<uint8_t> e)
{
    const uint32_t address = bytes::le32(e, kAddress);
    // The whole entry is reset, not just the bad field, so no name or password stays behind in a
    // place that counts as free.
    if (!validAddress(address) || !validPort(bytes::le32(e, kPort))) {
        defaultEntry(e);
        return;
    }
    const uint32_t kind = bytes::le32(e, kKind) & kKindBitsKept;
    // The reduced bits are stored before kindOf reads them, since the kind decides what the token
    // means below.
    bytes::setLe32(e, kKind, kind);
    if (kindOf(e) == ServerKind::TextProtocol) {
        const uint32_t token = bytes::le32(e, kToken);
        if (token < kTokenMin || token > kTokenMax)
            bytes::setLe32(e, kToken, kTokenMin);
    } else {
        // Outside the text protocol this field holds a second copy of the address, which
        // encodeServer sends as the EAC address copy. Setting it here keeps the two equal after an
        // address change.
        bytes::setLe32(e, kToken, address);
    }
    bytes::setLe32(e, kFixed16, kFixed16Value);
    bytes::setLe32(e, kListCount, sanitizeList(listOf(std::span<uint8_t>(e))));
    for (const TextField& t : kTexts)
        normalizeShortString(e, t.offset, t.max);
    // Runs after the normalizing loop and empties both extra texts unless their bit is set, so
    // turning that bit off discards them.
    if (!(kind & kKeepExtraTexts)) {
        setShortString(e, kExtraText1, kExtraText1Max, {});
        setShortString(e, kExtraText2, kExtraText2Max, {});
    }
}

void sanitize(std::span<uint8_t> r)
{
    for (size_t i = 0; i < kEntryCount; ++i)
        sanitizeEntry(entry(r, i));
    recount(r);
}

// ---- editor operations ----------------------------------------------------------

std::vector<size_t> placesOf(std::span<const uint8_t> r, ServerKind kind)
{
    // Gives places in table order, which becomes the order in the unit, and stops at kMaxPerKind.
    // An entry with a list count of 0 is left out; sanitized entries have at least 1.
    std::vector<size_t> out;
    for (size_t i = 0; i < kEntryCount && out.size() < kMaxPerKind; ++i) {
        const auto e = entry(r, i);
        if (inUse(e) && kindOf(e) == kind && bytes::le32(e, kListCount) != 0)
            out.push_back(i);
    }
    return out;
}

size_t countOf(std::span<const uint8_t> r, ServerKind kind)
{
    return kServerTable.countIf(r, [kind](std::span<const uint8_t> e) { return kindOf(e) == kind; });
}

size_t serversInUse(std::span<const uint8_t> r) { return kServerTable.inUseCount(r); }

size_t freePlaces(std::span<const uint8_t> r) { return kEntryCount - serversInUse(r); }

int findDuplicate(std::span<const uint8_t> r, uint32_t address, uint32_t port, int skipPlace)
{
    return kServerTable.findDuplicate(r, {address, port}, skipPlace);
}

int put(std::span<uint8_t> r, std::span<const uint8_t> newEntry, int place)
{
    // A kind the unit lists separately holds at most kMaxPerKind servers; one
    // that replaces a server of its own kind takes no room of its own.
    auto roomForKind = [&](int at, std::span<const uint8_t> e) {
        const ServerKind kind = kindOf(e);
        if (kind == ServerKind::Other)
            return true;
        size_t sameKind = countOf(r, kind);
        const auto old = entry(std::span<const uint8_t>(r), size_t(at));
        if (inUse(old) && kindOf(old) == kind)
            --sameKind;
        return sameKind < kMaxPerKind;
    };
    return kServerTable.put(
        r, newEntry, place, [](std::span<uint8_t> e) { sanitizeEntry(e); }, roomForKind);
}

void compact(std::span<uint8_t> r) { kServerTable.compact(r); }

void remove(std::span<uint8_t> r, int place) { kServerTable.remove(r, place); }

bool removeServer(std::span<uint8_t> r, uint32_t address, uint32_t port)
{
    return kServerTable.removeEntry(r, {address, port});
}

// Tests the bits in a different order from kindOf, so the two can disagree on purposefully
// combined bits: with the extra texts and text protocol bits both set, this gives the Mediaroom
// name while kindOf gives TextProtocol. Use it for display and kindOf for decisions.
std::string protocolTypeText(std::span<const uint8_t> e)
{
    const uint32_t k = bytes::le32(e, kKind);
    if (k & kKeepExtraTexts)
        return "Mediaroom Protocol Adapter";
    if (k & kTextProtocol)
        return "EAS Text Protocol";
    if (k & kFtpAlertFiles)
        return "FTP Alert Files";
    if (k & kDcmSplicer)
        return "DCM Splicer";
    return "EAC / Evertz";
}

// ---- network board ---------------------------------------------------------------

QByteArray encodeServer(std::span<const uint8_t> e, ServerKind kind)
{
    // Expects a sanitized entry, as encodePages provides. The buffer starts at zero, so gaps and
    // unused text bytes go out as 0. Numbers are written in big-endian order, and addresses are
    // copied unchanged.
    const size_t size = unitEntryBytes(kind);
    std::vector<uint8_t> u(size, 0);
    if (size == 0)
        return {};
    // Only the option bits are sent. The kind itself is not, because each kind has its own list in
    // the unit; decodePage adds the kind bit again.
    const uint32_t options = bytes::le32(e, kKind) & kOptionBits;
    const uint32_t port = bytes::le32(e, kPort);
    const uint32_t listCount = std::min<uint32_t>(bytes::le32(e, kListCount), uint32_t(kListValues));
    switch (kind) {
    case ServerKind::EacEvertz:
        bytes::setBe32(u, kEacKind, options);
        copy4(u, kEacAddress, e, kAddress);
        bytes::setBe32(u, kEacPort, port);
        putText(u, kEacName, kEacNameBytes, deviceName(e));
        copy4(u, kEacAddressCopy, e, kToken);
        bytes::setBe32(u, kEacFixed, bytes::le32(e, kFixed16));
        putListForUnit(u, kEacListCount, kEacList, listOf(e), listCount);
        putText(u, kEacUserName, kEacTextBytes, userName(e));
        putText(u, kEacPassword, kEacTextBytes, password(e));
        putText(u, kEacExtraText2, kEacTextBytes, shortString(e, kExtraText2, kExtraText2Max));
        break;
    case ServerKind::DcmSplicer:
        bytes::setBe32(u, kDcmKind, options);
        putText(u, kDcmName, kDcmNameBytes, deviceName(e));
        copy4(u, kDcmAddress, e, kAddress);
        bytes::setBe32(u, kDcmPort, port);
        putListForUnit(u, kDcmListCount, kDcmList, listOf(e), listCount);
        putText(u, kDcmUserName, kDcmTextBytes, userName(e));
        putText(u, kDcmPassword, kDcmTextBytes, password(e));
        putText(u, kDcmExtraText2, kDcmTextBytes, shortString(e, kExtraText2, kExtraText2Max));
        break;
    // This form has no user name, password or extra text, and it sends the token as a number where
    // the EAC form sends an address copy.
    case ServerKind::TextProtocol:
        bytes::setBe32(u, kTextKind, options);
        copy4(u, kTextAddress, e, kAddress);
        bytes::setBe32(u, kTextPort, port);
        putText(u, kTextName, kTextNameBytes, deviceName(e));
        bytes::setBe32(u, kTextToken, bytes::le32(e, kToken));
        putListForUnit(u, kTextListCount, kTextList, listOf(e), listCount);
        break;
    case ServerKind::Other:
        break;
    }
    return toByteArray(u);
}

std::vector<QByteArray> encodePages(std::span<const uint8_t> record, ServerKind kind)
{
    if (kind == ServerKind::Other)
        return {};
    std::vector<uint8_t> r = recordCopy(record, kLength);
    sanitize(r);
    const auto places = placesOf(r, kind);
    const size_t size = unitEntryBytes(kind);
    const uint32_t count = uint32_t(places.size());
    // placesOf returns at most kMaxPerKind places, so the text protocol always fits on a single
    // page; the other kinds are split.
    const size_t perPage = kind == ServerKind::TextProtocol ? kMaxPerKind : kServersPerPage;
    std::vector<QByteArray> pages;
    size_t s = 0;
    // The body runs at least once, so a kind without servers still produces a page whose head says
    // not in use and count 0. With pages of 8, ten servers would give pages starting at 0 and 8,
    // both built with the total of 10.
    do {
        std::vector<QByteArray> servers;
        for (size_t i = s; i < places.size() && i < s + perPage; ++i)
            servers.push_back(encodeServer(entry(std::span<const uint8_t>(r), places[i]), kind));
        pages.push_back(page(size, s, servers, count > 0, count));
        s += perPage;
    } while (s < places.size());
    return pages;
}

std::optional<PageRead> decodePage(std::span<uint8_t> r, ServerKind kind, size_t first, size_t n,
                                   const QByteArray& reply)
{
    const size_t size = unitEntryBytes(kind);
    if (size == 0 || n > kMaxPerKind || first + n > kMaxPerKind)
        return std::nullopt;
    if (size_t(reply.size()) < rangeReplyBytes(size, first, n))
        return std::nullopt;
    const auto in = bytesOf(reply);
    PageRead result;
    size_t pos = 0;
    if (first == 0) {
        result.unitCount = std::min<uint32_t>(in[kListHeadCount], uint32_t(kMaxPerKind));
        pos = kListHeadBytes;
    }
    std::vector<uint8_t> e(kEntryBytes);
    for (size_t i = 0; i < n; ++i) {
        const auto u = in.subspan(pos + i * size, size);
        defaultEntry(e);
        size_t addressAt = 0, portAt = 0;
        switch (kind) {
        case ServerKind::EacEvertz:
            addressAt = kEacAddress;
            portAt = kEacPort;
            break;
        case ServerKind::DcmSplicer:
            addressAt = kDcmAddress;
            portAt = kDcmPort;
            break;
        default:
            addressAt = kTextAddress;
            portAt = kTextPort;
            break;
        }
        copy4(e, kAddress, u, addressAt);
        const uint32_t port = bytes::be32(u, portAt);
        if (!validAddress(bytes::le32(e, kAddress)) || !validPort(port))
            continue;
        bytes::setLe32(e, kPort, port);
        bytes::setLe32(e, kKind, (bytes::be32(u, 0) & kOptionBits) | kindBit(kind));
        switch (kind) {
        case ServerKind::EacEvertz:
            takeText(u, kEacName, kEacNameBytes, e, kDeviceName, kDeviceNameMax);
            copy4(e, kToken, u, kEacAddressCopy);
            bytes::setLe32(e, kListCount, takeListFromUnit(u, kEacListCount, kEacList, listOf(std::span<uint8_t>(e))));
            takeText(u, kEacUserName, kEacTextBytes, e, kUserName, kUserNameMax);
            takeText(u, kEacPassword, kEacTextBytes, e, kPassword, kPasswordMax);
            takeText(u, kEacExtraText2, kEacTextBytes, e, kExtraText2, kExtraText2Max);
            break;
        case ServerKind::DcmSplicer:
            takeText(u, kDcmName, kDcmNameBytes, e, kDeviceName, kDeviceNameMax);
            bytes::setLe32(e, kListCount, takeListFromUnit(u, kDcmListCount, kDcmList, listOf(std::span<uint8_t>(e))));
            takeText(u, kDcmUserName, kDcmTextBytes, e, kUserName, kUserNameMax);
            takeText(u, kDcmPassword, kDcmTextBytes, e, kPassword, kPasswordMax);
            takeText(u, kDcmExtraText2, kDcmTextBytes, e, kExtraText2, kExtraText2Max);
            break;
        default:
            takeText(u, kTextName, kTextNameBytes, e, kDeviceName, kDeviceNameMax);
            bytes::setLe32(e, kToken, bytes::be32(u, kTextToken));
            bytes::setLe32(e, kListCount,
                           takeListFromUnit(u, kTextListCount, kTextList, listOf(std::span<uint8_t>(e))));
            break;
        }
        sanitizeEntry(e);
        const int place = kServerTable.firstFree(r);
        if (place < 0)
            break;
        std::copy(e.begin(), e.end(), entry(r, size_t(place)).begin());
        ++result.placed;
    }
    sanitize(r);
    return result;
}

// ---- older file format -------------------------------------------------------------

void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t, LegacySideData&)
{
    // The defaults are complete before the file is read, so a missing entry leaves a valid, empty
    // table.
    auto r = image.record(Section::Dvs168Config);
    defaults(r);
    std::vector<uint8_t> old(kLegacyBytes);
    if (!file.readEntry("DVS-168", old))
        return;
    // The old block is copied as it is onto the entries, after the record's head, which sanitize
    // then fills in by counting.
    std::copy(old.begin(), old.end(), r.begin() + kEntries);
    // With the kind bits at 0 every converted server becomes EacEvertz. As the extra texts bit is
    // cleared too, sanitize empties both extra texts.
    for (size_t i = 0; i < kEntryCount; ++i)
        bytes::setLe32(entry(r, i), kKind, 0);
    sanitize(r);
}

// Lists used entries only and gives each its place, since positions in the array do not match
// places when there are gaps. The flag and count are read from the head as stored, so the record
// should have been recounted.
QJsonObject fields(std::span<const uint8_t> r)
{
    auto str = [](const std::string& s) { return QString::fromStdString(s); };
    QJsonObject o;
    o["inUse"] = bytes::le32(r, kInUse) != 0;
    o["serverCount"] = qint64(bytes::le32(r, kServerCount));
    QJsonArray servers;
    for (size_t i = 0; i < kEntryCount; ++i) {
        const auto e = entry(r, i);
        if (!inUse(e))
            continue;
        const uint32_t kind = bytes::le32(e, kKind);
        QJsonObject s;
        s["place"] = int(i);
        s["protocolType"] = str(protocolTypeText(e));
        s["useEasDuration"] = (kind & kUseEasDuration) != 0;
        s["includeEanText"] = (kind & kIncludeEanText) != 0;
        s["disableEomAbort"] = (kind & kDisableEomAbort) != 0;
        s["ipAddress"] = str(text::ipv4ToText(bytes::le32(e, kAddress)));
        s["tcpPort"] = qint64(bytes::le32(e, kPort));
        // For other kinds the field holds a copy of the address, which would be misleading as a
        // token.
        if (kindOf(e) == ServerKind::TextProtocol)
            s["token"] = qint64(bytes::le32(e, kToken));
        s["deviceName"] = str(deviceName(e));
        s["userName"] = str(userName(e));
        // Only whether a password is set is reported; the text itself stays out of the JSON.
        s["passwordSet"] = !password(e).empty();
        s["extraText1"] = str(shortString(e, kExtraText1, kExtraText1Max));
        s["extraText2"] = str(shortString(e, kExtraText2, kExtraText2Max));
        s["recipients"] = listJson(listOf(e), bytes::le32(e, kListCount));
        servers.append(s);
    }
    o["servers"] = servers;
    return o;
}

}  // namespace tempesta::config::dvs168
