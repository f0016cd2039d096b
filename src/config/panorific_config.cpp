/*
 * Keeps the overlay record as little-endian words at fixed offsets, edited in place through spans
 * into the caller's memory. Sanitizing is the common gate: retrieved pages, converted old files
 * and the copy about to be programmed pass through it, and it finishes by recounting the devices.
 * Towards the board, each device in use becomes one big-endian entry with the shared display
 * settings merged in, and decoding splits the two apart again. The editor's place operations go
 * through one slot table, which uses the same in-use test, default device and recount as the rest.
 */
#include "config/panorific_config.h"

#include "common/bytes.h"
#include "common/factory.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/record_fields.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <utility>

namespace tempesta::config::overlay {

using namespace record_fields;
using namespace recipients;

namespace {

constexpr uint32_t kFixed572Value = 1;
constexpr uint32_t kFixed736Value = 1;
constexpr uint32_t kDisplayFixed740Value = 1;
constexpr uint32_t kDisplayCarried736Default = 1;
// These bounds and the ones below are inclusive. A value outside them is replaced by the field's
// default, not by the nearest bound.
constexpr uint32_t kMaxImageX = 850;
constexpr uint32_t kMaxImageY = 479;
constexpr uint32_t kMaxStaticTextY = 479;
constexpr uint32_t kMaxCrawlY = 478;
constexpr uint32_t kMaxCrawlSpeed = 10;
constexpr uint32_t kMaxCrawlRepeat = 99;
constexpr uint32_t kMaxFont = 3;
constexpr uint32_t kMinTextSize = 8;
constexpr uint32_t kMaxStaticSize = 40;
constexpr uint32_t kMaxCrawlSize = 80;
constexpr uint32_t kMaxResolution = 3;
// The board counts crawl speed in pixels per second of its video lines.
constexpr uint32_t kCrawlStepPerResolution = 30;
// Room for a length byte plus the longest text, the same size as the short string field in the
// block: 188 + 128 = 316, where the next text starts.
constexpr size_t kTextFieldBytes = kTextMax + 1;
constexpr size_t kNameFieldBytes = kNameMax + 1;

// Device u32 fields that travel big-endian at the same offsets.
constexpr std::array<size_t, 4> kDeviceWords572 = {kFixed572, kInputTrigger, kHoldOffInput, kFullScreen};
// These belong to the device, although they lie behind the display settings in the entry (bytes
// 840-863).
constexpr std::array<size_t, 6> kImageWords = {kShowAlertImage, kAlertImageX, kAlertImageY, kShowLogo, kLogoX, kLogoY};
// Display u32 fields that travel big-endian at the same offsets.
constexpr std::array<size_t, 9> kDisplayWords = {kDisplayFixed600, kShowStaticText, kDisplayFixed740,
                                                 kStaticTextY,     kCrawlY,         kDisplayFixed756,
                                                 kCrawlRepeat,     kStaticFont,     kStaticSize};
// The crawl speed and the colours are in none of these lists, because they change form on the way
// to the board: the speed is scaled and the colours are rotated.
constexpr std::array<size_t, 2> kDisplayWords784 = {kCrawlFont, kCrawlSize};

// Moves the low byte of a colour to the top for the board: 0x101010FF becomes 0xFF101010. The
// function below is the exact inverse, so a colour survives a round trip unchanged.
uint32_t rotr8(uint32_t v) { return (v >> 8) | (v << 24); }
uint32_t rotl8(uint32_t v) { return (v << 8) | (v >> 24); }

uint32_t inRange(uint32_t v, uint32_t lo, uint32_t hi, uint32_t otherwise)
{
    return v >= lo && v <= hi ? v : otherwise;
}
// Despite the name, this does not clamp to the nearest bound: an image X of 900 with the range
// 1-850 becomes the default 10, not 850.
void clampField(std::span<uint8_t> b, size_t off, uint32_t lo, uint32_t hi, uint32_t otherwise)
{
    bytes::setLe32(b, off, inRange(bytes::le32(b, off), lo, hi, otherwise));
}
// Any non-zero value becomes exactly 1, so a stored flag has one form only.
void flagField(std::span<uint8_t> b, size_t off) { bytes::setLe32(b, off, bytes::le32(b, off) != 0 ? 1 : 0); }
void zero(std::span<uint8_t> b, size_t off, size_t n)
{
    bytes::check(b, off, n);
    std::fill_n(b.begin() + std::ptrdiff_t(off), n, uint8_t(0));
}
// Copies raw bytes without any swap, which suits fields that have the same byte order on both
// sides. Both ranges go through bytes::check before the first byte is written.
void copyBytes(std::span<uint8_t> to, size_t toOff, std::span<const uint8_t> from, size_t fromOff, size_t n)
{
    bytes::check(to, toOff, n);
    bytes::check(from, fromOff, n);
    std::copy_n(from.begin() + std::ptrdiff_t(fromOff), n, to.begin() + std::ptrdiff_t(toOff));
}

// Both overloads return a view into the block, so a list function that writes through the first
// one changes the record itself.
std::span<uint8_t> listOf(std::span<uint8_t> d) { return d.subspan(kList, kListBytes); }
std::span<const uint8_t> listOf(std::span<const uint8_t> d) { return d.subspan(kList, kListBytes); }

// Gives 1-3 whatever is stored, with 0 or 7 counting as 1. The crawl speed is multiplied and
// divided by the result, so it must not be 0.
uint32_t resolutionOf(uint32_t stored) { return inRange(stored, 1, kMaxResolution, kDefaultResolution); }

// Derives both head words from the blocks, so they are right only until a block changes. Code that
// writes blocks directly has to end with this or with sanitize.
void recount(std::span<uint8_t> r)
{
    const uint32_t n = uint32_t(devicesInUse(r));
    bytes::setLe32(r, kDeviceCount, n);
    bytes::setLe32(r, kInUse, n > 0 ? 1 : 0);
}

// The device blocks (not the display block), one device by address and port.
constexpr SlotTable kDeviceTable{kDeviceBlocks,
                                 kBlockBytes,
                                 [](auto r, size_t i) { return block(r, i); },
                                 [](std::span<const uint8_t> d) { return inUse(d); },
                                 [](std::span<uint8_t> d) { defaultDevice(d); },
                                 [](std::span<const uint8_t> d) {
                                     return std::pair{bytes::le32(d, kAddress), bytes::le32(d, kPort)};
                                 },
                                 [](std::span<uint8_t> r) { recount(r); }};

}  // namespace

// Read through the factory settings on each call, so the texts are not constants of this code.
std::string factoryAccessText1() { return factory::value(kAccessText1Setting); }
std::string factoryAccessText2() { return factory::value(kAccessText2Setting); }

// The index is not checked here and must be below kBlockCount. Block 15, the display block, starts
// at 8 + 15 * 864 = 12968 and ends at 13832, the record length.
std::span<uint8_t> block(std::span<uint8_t> r, size_t i) { return r.subspan(kBlocks + i * kBlockBytes, kBlockBytes); }
std::span<const uint8_t> block(std::span<const uint8_t> r, size_t i)
{
    return r.subspan(kBlocks + i * kBlockBytes, kBlockBytes);
}
std::span<uint8_t> display(std::span<uint8_t> r) { return block(r, kDisplayBlock); }
std::span<const uint8_t> display(std::span<const uint8_t> r) { return block(r, kDisplayBlock); }

// There is no separate used flag: a block counts as a device exactly when both its address and its
// port are valid. Overwriting either with a bad value therefore frees the place.
bool inUse(std::span<const uint8_t> d)
{
    return validAddress(bytes::le32(d, kAddress)) && validPort(bytes::le32(d, kPort));
}

std::string name(std::span<const uint8_t> d) { return shortString(d, kName, kNameMax); }

void defaultDevice(std::span<uint8_t> d)
{
    // Clearing first matters, because only the non-zero defaults are written below. Address, name,
    // flags and reserved bytes get their default from this fill.
    std::fill(d.begin(), d.end(), uint8_t(0));
    bytes::setLe32(d, kOptions, kDefaultOptions);
    bytes::setLe32(d, kPort, kDefaultPort);
    bytes::setLe32(d, kStreamPort, kDefaultStreamPort);
    bytes::setLe32(d, kFixed52, kFixed52Value);
    // The list function fills the list and returns the count to store, so the two always agree
    // here.
    bytes::setLe32(d, kListCount, setListAll(listOf(d)));
    setShortString(d, kAccessText1, kTextMax, factoryAccessText1());
    setShortString(d, kAccessText2, kTextMax, factoryAccessText2());
    bytes::setLe32(d, kFixed572, kFixed572Value);
    bytes::setLe32(d, kBackground, kDefaultBackground);
    bytes::setLe32(d, kResolution, kDefaultResolution);
    bytes::setLe32(d, kFixed736, kFixed736Value);
    bytes::setLe32(d, kAlertImageX, kDefaultImageX);
    bytes::setLe32(d, kAlertImageY, kDefaultImageY);
    bytes::setLe32(d, kLogoX, kDefaultLogoX);
    bytes::setLe32(d, kLogoY, kDefaultLogoY);
}

void defaultDisplay(std::span<uint8_t> p)
{
    // The flags and kDisplayOptions get their default 0 from this fill, as only non-zero defaults
    // follow.
    std::fill(p.begin(), p.end(), uint8_t(0));
    bytes::setLe32(p, kDisplayCarried736, kDisplayCarried736Default);
    bytes::setLe32(p, kDisplayFixed740, kDisplayFixed740Value);
    bytes::setLe32(p, kStaticTextY, kDefaultStaticTextY);
    bytes::setLe32(p, kCrawlY, kDefaultCrawlY);
    bytes::setLe32(p, kCrawlSpeed, kDefaultCrawlSpeed);
    bytes::setLe32(p, kCrawlRepeat, kDefaultCrawlRepeat);
    bytes::setLe32(p, kStaticFont, kDefaultFont);
    bytes::setLe32(p, kStaticSize, kDefaultTextSize);
    bytes::setLe32(p, kCrawlFont, kDefaultFont);
    bytes::setLe32(p, kCrawlSize, kDefaultTextSize);
    // Every colour set (static text and the four crawl levels) starts alike.
    constexpr std::array<uint32_t, 3> kSet = {kDefaultForeground, kDefaultOutline, kDefaultTextBackground};
    for (size_t i = 0; i < 3; ++i)
        bytes::setLe32(p, kStaticColours + 4 * i, kSet[i]);
    // The colours repeat in threes, one set per crawl level: i = 4 is the outline of the second
    // level, since 4 % 3 = 1, and lies at 792 + 16 = 808.
    for (size_t i = 0; i < kCrawlColourCount; ++i)
        bytes::setLe32(p, kCrawlColours + 4 * i, kSet[i % 3]);
}

void defaults(std::span<uint8_t> r)
{
    std::fill(r.begin(), r.end(), uint8_t(0));
    // This runs up to the display block, so the spare blocks 8-14 get the default device too. The
    // two head words stay 0 from the fill above.
    for (size_t i = 0; i < kDisplayBlock; ++i)
        defaultDevice(block(r, i));
    defaultDisplay(display(r));
}

void sanitizeDevice(std::span<uint8_t> d)
{
    const uint32_t address = bytes::le32(d, kAddress);
    // Without a valid address and port the block is no device, so nothing in it is kept, not even
    // a name or a recipient list.
    if (!validAddress(address) || !validPort(bytes::le32(d, kPort))) {
        defaultDevice(d);
        return;
    }
    // Only bits 0-3 survive: 0x16 becomes 0x06.
    bytes::setLe32(d, kOptions, bytes::le32(d, kOptions) & kDeviceOptionBits);
    if (!validPort(bytes::le32(d, kStreamPort)))
        bytes::setLe32(d, kStreamPort, kDefaultStreamPort);
    // The copy is rewritten from the address each time, so callers that change the address need
    // not touch it.
    bytes::setLe32(d, kAddressCopy, address);
    bytes::setLe32(d, kFixed52, kFixed52Value);
    // The count comes from the cleaned list, so a stored count that disagrees with the list does
    // not survive.
    bytes::setLe32(d, kListCount, sanitizeList(listOf(d)));
    normalizeShortString(d, kName, kNameMax);
    // Whatever the block held in these two texts is replaced by the factory values, so they cannot
    // be changed through the record.
    setShortString(d, kAccessText1, kTextMax, factoryAccessText1());
    setShortString(d, kAccessText2, kTextMax, factoryAccessText2());
    setShortString(d, kFixedText444, kTextMax, {});
    bytes::setLe32(d, kFixed572, kFixed572Value);
    flagField(d, kInputTrigger);
    flagField(d, kHoldOffInput);
    flagField(d, kFullScreen);
    // The low byte of the background follows the full screen flag and is never taken from the
    // stored colour: 0x20304055 becomes 0x203040FF with full screen and 0x20304000 without.
    const uint32_t alpha = bytes::le32(d, kFullScreen) != 0 ? kOpaque : 0;
    bytes::setLe32(d, kBackground, (bytes::le32(d, kBackground) & 0xFFFFFF00) | alpha);
    bytes::setLe32(d, kResolution, resolutionOf(bytes::le32(d, kResolution)));
    bytes::setLe32(d, kFixed596, 0);
    // This range and the one at 740 are where the display settings travel in a unit entry. In a
    // device block they have to stay 0.
    zero(d, kReserved600, kReserved600Bytes);
    setShortString(d, kFixedText608, kTextMax, {});
    bytes::setLe32(d, kFixed736, kFixed736Value);
    zero(d, kReserved740, kReserved740Bytes);
    flagField(d, kShowAlertImage);
    clampField(d, kAlertImageX, 1, kMaxImageX, kDefaultImageX);
    clampField(d, kAlertImageY, 1, kMaxImageY, kDefaultImageY);
    flagField(d, kShowLogo);
    clampField(d, kLogoX, 1, kMaxImageX, kDefaultLogoX);
    clampField(d, kLogoY, 1, kMaxImageY, kDefaultLogoY);
}

void sanitizeDisplay(std::span<uint8_t> p)
{
    // The colours and kDisplayCarried736 are not touched in this function: every value is accepted
    // there, unlike in the fields below.
    bytes::setLe32(p, kDisplayOptions, bytes::le32(p, kDisplayOptions) & kDisplayOptionBits);
    bytes::setLe32(p, kDisplayFixed600, 0);
    flagField(p, kShowStaticText);
    bytes::setLe32(p, kDisplayFixed740, kDisplayFixed740Value);
    clampField(p, kStaticTextY, 1, kMaxStaticTextY, kDefaultStaticTextY);
    clampField(p, kCrawlY, 1, kMaxCrawlY, kDefaultCrawlY);
    clampField(p, kCrawlSpeed, 1, kMaxCrawlSpeed, kDefaultCrawlSpeed);
    bytes::setLe32(p, kDisplayFixed756, 0);
    clampField(p, kCrawlRepeat, 1, kMaxCrawlRepeat, kDefaultCrawlRepeat);
    clampField(p, kStaticFont, 1, kMaxFont, kDefaultFont);
    clampField(p, kStaticSize, kMinTextSize, kMaxStaticSize, kDefaultTextSize);
    clampField(p, kCrawlFont, 1, kMaxFont, kDefaultFont);
    clampField(p, kCrawlSize, kMinTextSize, kMaxCrawlSize, kDefaultTextSize);
}

void sanitize(std::span<uint8_t> r)
{
    for (size_t i = 0; i < kDeviceBlocks; ++i)
        sanitizeDevice(block(r, i));
    // The spare blocks are reset each time, whatever they held, so no data can be kept in them.
    for (size_t i = kDeviceBlocks; i < kDisplayBlock; ++i)
        defaultDevice(block(r, i));
    sanitizeDisplay(display(r));
    // The recount must come last, because the loop above may have turned a bad device into the
    // default one.
    recount(r);
}

// ---- editor operations ----------------------------------------------------------

size_t devicesInUse(std::span<const uint8_t> r) { return kDeviceTable.inUseCount(r); }

// When an existing device is edited, its own place goes in as skipPlace, or it would be found as
// its own duplicate.
int findDuplicate(std::span<const uint8_t> r, uint32_t address, uint32_t port, int skipPlace)
{
    return kDeviceTable.findDuplicate(r, {address, port}, skipPlace);
}

int put(std::span<uint8_t> r, std::span<const uint8_t> device, int place)
{
    // The table has no sanitizer of its own, so it is handed in here. A device from the editor
    // thus meets the same rules as one in a sanitized record.
    return kDeviceTable.put(r, device, place, [](std::span<uint8_t> d) { sanitizeDevice(d); });
}

void compact(std::span<uint8_t> r) { kDeviceTable.compact(r); }

void remove(std::span<uint8_t> r, int place) { kDeviceTable.remove(r, place); }

bool removeDevice(std::span<uint8_t> r, uint32_t address, uint32_t port)
{
    return kDeviceTable.removeEntry(r, {address, port});
}

std::string resolutionText(std::span<const uint8_t> d)
{
    switch (bytes::le32(d, kResolution)) {
    case 2:
        return "720";
    case 3:
        return "1080";
    // Covers 1 and anything out of range, in step with resolutionOf, which also treats bad values
    // as 1.
    default:
        return "525";
    }
}

std::string inputTriggersText(std::span<const uint8_t> d)
{
    std::string out;
    // The separator goes in front of every word but the first: with kInputTrigger and kShowLogo
    // set the result is "GPI-2, Station ID".
    auto add = [&out](const char* word) {
        if (!out.empty())
            out += ", ";
        out += word;
    };
    if (bytes::le32(d, kInputTrigger))
        add("GPI-2");
    if (bytes::le32(d, kHoldOffInput))
        add("GPI-4");
    if (bytes::le32(d, kShowAlertImage))
        add("Alert");
    if (bytes::le32(d, kShowLogo))
        add("Station ID");
    return out.empty() ? "None" : out;
}

// ---- network board ---------------------------------------------------------------

QByteArray encodeDevice(std::span<const uint8_t> d, std::span<const uint8_t> p)
{
    // Starts from zeros, so bytes that no field below writes go out as 0.
    std::vector<uint8_t> u(kUnitEntryBytes, 0);
    // Device and display options share one word in the entry, so their bits are joined: device bit
    // 0 with display bold (bit 1) gives 3.
    bytes::setBe32(u, kOptions, bytes::le32(d, kOptions) | bytes::le32(p, kDisplayOptions));
    // The address is copied byte for byte while the port is swapped: its stored bytes are already
    // in the order the entry uses.
    copyBytes(u, kAddress, d, kAddress, 4);
    bytes::setBe32(u, kPort, bytes::le32(d, kPort));
    text::writePlainText(std::span<uint8_t>(u).subspan(kName, kNameFieldBytes), name(d));
    bytes::setBe32(u, kStreamPort, bytes::le32(d, kStreamPort));
    copyBytes(u, kAddressCopy, d, kAddressCopy, 4);
    bytes::setBe32(u, kFixed52, bytes::le32(d, kFixed52));
    // The count is capped at kListValues, so a block that was not sanitized cannot ask for more
    // values than the list has.
    putListForUnit(u, kListCount, kList, listOf(d),
                   std::min<uint32_t>(bytes::le32(d, kListCount), uint32_t(kListValues)));
    for (size_t off : {kAccessText1, kAccessText2, kFixedText444})
        text::writePlainText(std::span<uint8_t>(u).subspan(off, kTextFieldBytes), shortString(d, off, kTextMax));
    for (size_t off : kDeviceWords572)
        bytes::setBe32(u, off, bytes::le32(d, off));
    bytes::setBe32(u, kBackground, rotr8(bytes::le32(d, kBackground)));
    const uint32_t resolution = resolutionOf(bytes::le32(d, kResolution));
    bytes::setBe32(u, kResolution, bytes::le32(d, kResolution));
    bytes::setBe32(u, kFixed596, bytes::le32(d, kFixed596));
    text::writePlainText(std::span<uint8_t>(u).subspan(kFixedText608, kTextFieldBytes),
                         shortString(d, kFixedText608, kTextMax));
    // The display block has a word at this offset too, but the entry carries the device's one. The
    // other display fields fall into 600-607 and 740-839, which a device block keeps at 0, so the
    // two sources do not collide.
    bytes::setBe32(u, kFixed736, bytes::le32(d, kFixed736));
    for (size_t off : kDisplayWords)
        bytes::setBe32(u, off, bytes::le32(p, off));
    // The stored speed is a step of 1-10, and the entry holds pixels per second for the device's
    // own resolution: speed 2 gives 2 * 30 * 1 = 60 at 525 lines and 2 * 30 * 3 = 180 at 1080. The
    // same display settings can therefore give different numbers in different entries.
    bytes::setBe32(u, kCrawlSpeed, bytes::le32(p, kCrawlSpeed) * kCrawlStepPerResolution * resolution);
    for (size_t i = 0; i < 3; ++i)
        bytes::setBe32(u, kStaticColours + 4 * i, rotr8(bytes::le32(p, kStaticColours + 4 * i)));
    for (size_t off : kDisplayWords784)
        bytes::setBe32(u, off, bytes::le32(p, off));
    for (size_t i = 0; i < kCrawlColourCount; ++i)
        bytes::setBe32(u, kCrawlColours + 4 * i, rotr8(bytes::le32(p, kCrawlColours + 4 * i)));
    for (size_t off : kImageWords)
        bytes::setBe32(u, off, bytes::le32(d, off));
    return toByteArray(u);
}

std::vector<QByteArray> encodePages(std::span<const uint8_t> record)
{
    std::vector<uint8_t> r = recordCopy(record, kLength);
    // Works on the copy, so the caller's record stays as it is, and the ranges that encodeDevice
    // relies on hold.
    sanitize(r);
    const std::span<const uint8_t> rc(r);
    std::vector<size_t> places;
    // Gaps are closed on the way out: devices in blocks 0, 2 and 5 are sent as entries 0, 1 and 2.
    // After a retrieve they can sit in other blocks than before.
    for (size_t i = 0; i < kDeviceBlocks; ++i)
        if (inUse(block(rc, i)))
            places.push_back(i);
    const uint32_t count = uint32_t(places.size());
    std::vector<QByteArray> pages;
    size_t s = 0;
    // The body runs once even with no places, which gives the page without entries. With 5 devices
    // s takes the values 0 and 4, for pages of 4 and 1 entries.
    do {
        std::vector<QByteArray> devices;
        for (size_t i = s; i < places.size() && i < s + kDevicesPerPage; ++i)
            devices.push_back(encodeDevice(block(rc, places[i]), display(rc)));
        // Here s is the position among the devices sent, not a block number, and the count is the
        // total over all pages, not the number on this one.
        pages.push_back(page(kUnitEntryBytes, s, devices, bytes::le32(r, kInUse) != 0, count));
        s += kDevicesPerPage;
    } while (s < places.size());
    return pages;
}

namespace {

void decodeDisplay(std::span<const uint8_t> u, std::span<uint8_t> p)
{
    bytes::setLe32(p, kDisplayOptions, bytes::be32(u, kOptions) & kDisplayOptionBits);
    for (size_t off : kDisplayWords)
        bytes::setLe32(p, off, bytes::be32(u, off));
    // Uses the resolution in this same entry, because the speed was scaled with it. The resolution
    // is forced into 1-3, so the divisor is at least 30.
    const uint32_t step = kCrawlStepPerResolution * resolutionOf(bytes::be32(u, kResolution));
    // Whole division undoes the scaling: 180 at resolution 3 gives 180 / 90 = 2. A value below one
    // step gives 0, which sanitizeDisplay later turns into the default speed.
    bytes::setLe32(p, kCrawlSpeed, bytes::be32(u, kCrawlSpeed) / step);
    for (size_t i = 0; i < 3; ++i)
        bytes::setLe32(p, kStaticColours + 4 * i, rotl8(bytes::be32(u, kStaticColours + 4 * i)));
    for (size_t off : kDisplayWords784)
        bytes::setLe32(p, off, bytes::be32(u, off));
    for (size_t i = 0; i < kCrawlColourCount; ++i)
        bytes::setLe32(p, kCrawlColours + 4 * i, rotl8(bytes::be32(u, kCrawlColours + 4 * i)));
}

// False when the entry's address or port is bad (the device is then default).
bool decodeDevice(std::span<const uint8_t> u, std::span<uint8_t> d)
{
    // Fields not read from the entry, such as the access texts, keep the default written here.
    defaultDevice(d);
    copyBytes(d, kAddress, u, kAddress, 4);
    const uint32_t port = bytes::be32(u, kPort);
    // A bad entry is reset again, because the address has already been copied into the block by
    // now.
    if (!validAddress(bytes::le32(d, kAddress)) || !validPort(port)) {
        defaultDevice(d);
        return false;
    }
    bytes::setLe32(d, kPort, port);
    bytes::setLe32(d, kOptions, bytes::be32(u, kOptions) & kDeviceOptionBits);
    setShortString(d, kName, kNameMax, text::readPlainText(u.subspan(kName, kNameMax)));
    bytes::setLe32(d, kStreamPort, bytes::be32(u, kStreamPort));
    bytes::setLe32(d, kListCount, takeListFromUnit(u, kListCount, kList, listOf(d)));
    for (size_t off : kDeviceWords572)
        bytes::setLe32(d, off, bytes::be32(u, off));
    bytes::setLe32(d, kBackground, rotl8(bytes::be32(u, kBackground)));
    bytes::setLe32(d, kResolution, bytes::be32(u, kResolution));
    for (size_t off : kImageWords)
        bytes::setLe32(d, off, bytes::be32(u, off));
    // The words above were taken over unchecked. This brings them into range and sets the address
    // copy, which is not read from the entry.
    sanitizeDevice(d);
    return true;
}

}  // namespace

std::optional<uint32_t> decodePage(std::span<uint8_t> r, size_t first, size_t n, const QByteArray& reply)
{
    // This test and the length test below come before any write, which is what leaves the record
    // unchanged on failure.
    if (n > kDeviceBlocks || first + n > kDeviceBlocks)
        return std::nullopt;
    if (size_t(reply.size()) < rangeReplyBytes(kUnitEntryBytes, first, n))
        return std::nullopt;
    const auto in = bytesOf(reply);
    uint32_t unitCount = 0;
    size_t pos = 0;
    // Only a reply that starts at device 0 has the head in front of its entries. Later pages
    // return 0 as the count, so the caller has to remember the one from the first page.
    if (first == 0) {
        unitCount = std::min<uint32_t>(in[kListHeadCount], uint32_t(kDeviceBlocks));
        pos = kListHeadBytes;
    }
    // Starts as true for later pages, so they do not overwrite the display settings taken from the
    // first.
    bool displayTaken = first != 0;
    for (size_t i = 0; i < n; ++i) {
        const auto u = in.subspan(pos + i * kUnitEntryBytes, kUnitEntryBytes);
        // decodeDevice must stay on the left of the &&: it has to run for every entry, also after
        // the display settings have been taken. If no entry is valid, the display block keeps what
        // it had.
        if (decodeDevice(u, block(r, first + i)) && !displayTaken) {
            decodeDisplay(u, display(r));
            displayTaken = true;
        }
    }
    // Sanitizes the whole record, not just the blocks read, so the head words match the blocks
    // after each page.
    sanitize(r);
    return unitCount;
}

void resetDevicesFrom(std::span<uint8_t> r, size_t count)
{
    // A count of 3 resets blocks 3-7. With 8 or more the loop does nothing and only the sanitizing
    // remains.
    for (size_t i = count; i < kDeviceBlocks; ++i)
        defaultDevice(block(r, i));
    sanitize(r);
}

// ---- older file format -------------------------------------------------------------

namespace {
// "PNR DEVS" device record.
constexpr size_t kOldOptions = 0;
constexpr size_t kOldAddress = 4;   // address and port, 8 bytes
constexpr size_t kOldWords12 = 12;  // four u32 -> the block's u32 at 44-56
constexpr size_t kOldWords12Bytes = 16;
constexpr size_t kOldList = 28;
constexpr size_t kOldText1 = 156;  // short string of 127
constexpr size_t kOldText2 = 284;  // short string, up to the name at 380
// Shorter than the other texts because the name follows: 284 + 1 length byte + 95 = 380.
constexpr size_t kOldText2Max = 95;
constexpr size_t kOldName = 380;   // short string of 31
constexpr size_t kOldText3 = 412;  // short string of 127
constexpr size_t kOldTail = 540;   // 24 bytes -> the block's bytes 572-595
constexpr size_t kOldTailBytes = 24;
// "PANR DSP".
constexpr size_t kOldDisplayOptions = 136;
constexpr size_t kDeviceDisplayCopy = 596;  // where a device block takes "PANR DSP"
constexpr size_t kDisplayCopy = 588;        // where the display block takes it
}  // namespace

void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t, LegacySideData&)
{
    auto r = image.record(Section::OverlayConfig);
    // Defaults go in before anything is read, so a file that lacks either entry leaves a complete
    // default record instead of a half converted one.
    defaults(r);
    std::vector<uint8_t> panr(kLegacyDisplayBytes), devs(kLegacyDevicesBytes);
    if (!file.readEntry("PANR DSP", panr) || !file.readEntry("PNR DEVS", devs))
        return;
    const uint32_t displayOptions = bytes::le32(panr, kOldDisplayOptions);
    // The flags move into each device's options below. Clearing them here keeps the block copies
    // from carrying them a second time: in a device block they would land at 596 + 136 = 732,
    // inside a text field.
    bytes::setLe32(panr, kOldDisplayOptions, 0);
    const std::span<const uint8_t> panrView(panr);
    for (size_t i = 0; i < kDeviceBlocks; ++i) {
        const std::span<const uint8_t> old =
            std::span<const uint8_t>(devs).subspan(i * kLegacyDeviceBytes, kLegacyDeviceBytes);
        auto d = block(r, i);
        bytes::setLe32(d, kOptions, bytes::le32(old, kOldOptions) | displayOptions);
        copyBytes(d, kAddress, old, kOldAddress, 8);
        setShortString(d, kName, kNameMax, shortString(old, kOldName, kNameMax));
        // These 16 bytes cover the stream port, the address copy, the word at 52 and the list
        // count. Sanitizing sets the last three anew, so only the stream port really comes from
        // the file.
        copyBytes(d, kStreamPort, old, kOldWords12, kOldWords12Bytes);
        copyBytes(d, kList, old, kOldList, kListBytes);
        setShortString(d, kAccessText1, kTextMax, shortString(old, kOldText1, kTextMax));
        setShortString(d, kAccessText2, kTextMax, shortString(old, kOldText2, kOldText2Max));
        setShortString(d, kFixedText444, kTextMax, shortString(old, kOldText3, kTextMax));
        // Six words in the same order as in the block: 572, the two inputs, full screen,
        // background and resolution.
        copyBytes(d, kFixed572, old, kOldTail, kOldTailBytes);
        // 596 + 268 = 864, so the copy ends exactly at the end of the block. In a valid device,
        // sanitizing then clears or fixes everything up to 839, and what remains is the image and
        // logo fields, bytes 244-267 of the old entry.
        copyBytes(d, kDeviceDisplayCopy, panrView, 0, kLegacyDisplayBytes);
    }
    copyBytes(display(r), kDisplayCopy, panrView, 0, kLegacyDisplayBytes);
    // Old devices with a bad address or port become the default device here, and the head words
    // get their values.
    sanitize(r);
}

QJsonObject fields(std::span<const uint8_t> r)
{
    auto str = [](const std::string& s) { return QString::fromStdString(s); };
    QJsonObject o;
    // The head words are reported as stored, while the device list is built from the blocks. They
    // agree for a record that has been sanitized or recounted.
    o["inUse"] = bytes::le32(r, kInUse) != 0;
    // The cast is needed because QJsonValue has no constructor for uint32_t; qint64 holds its
    // whole range without a sign change.
    o["deviceCount"] = qint64(bytes::le32(r, kDeviceCount));
    QJsonArray devices;
    for (size_t i = 0; i < kDeviceBlocks; ++i) {
        const auto d = block(r, i);
        if (!inUse(d))
            continue;
        QJsonObject j;
        // The block number, not the position in the array: with block 1 free, the second device
        // listed can have place 2. It is the number that put and remove expect.
        j["place"] = int(i);
        j["name"] = str(name(d));
        j["ipAddress"] = str(text::ipv4ToText(bytes::le32(d, kAddress)));
        j["tcpPort"] = qint64(bytes::le32(d, kPort));
        j["streamPort"] = qint64(bytes::le32(d, kStreamPort));
        j["streamingAudio"] = (bytes::le32(d, kOptions) & kStreamingAudio) != 0;
        j["options"] = qint64(bytes::le32(d, kOptions));
        j["accessTextsSet"] =
            !shortString(d, kAccessText1, kTextMax).empty() && !shortString(d, kAccessText2, kTextMax).empty();
        j["inputTrigger"] = bytes::le32(d, kInputTrigger) != 0;
        j["holdOffInput"] = bytes::le32(d, kHoldOffInput) != 0;
        j["fullScreen"] = bytes::le32(d, kFullScreen) != 0;
        j["background"] = str(text::hex(bytes::le32(d, kBackground), 8));
        j["resolution"] = str(resolutionText(d));
        j["showAlertImage"] = bytes::le32(d, kShowAlertImage) != 0;
        j["alertImageX"] = qint64(bytes::le32(d, kAlertImageX));
        j["alertImageY"] = qint64(bytes::le32(d, kAlertImageY));
        j["showLogo"] = bytes::le32(d, kShowLogo) != 0;
        j["logoX"] = qint64(bytes::le32(d, kLogoX));
        j["logoY"] = qint64(bytes::le32(d, kLogoY));
        j["recipients"] = listJson(listOf(d), bytes::le32(d, kListCount));
        devices.append(j);
    }
    o["devices"] = devices;
    const auto p = display(r);
    QJsonObject disp;
    const uint32_t opts = bytes::le32(p, kDisplayOptions);
    disp["boldText"] = (opts & kBoldText) != 0;
    disp["fadeVideo"] = (opts & kFadeVideo) != 0;
    disp["imagesOnTop"] = (opts & kImagesOnTop) != 0;
    disp["showStaticText"] = bytes::le32(p, kShowStaticText) != 0;
    disp["staticTextY"] = qint64(bytes::le32(p, kStaticTextY));
    disp["crawlY"] = qint64(bytes::le32(p, kCrawlY));
    disp["crawlSpeed"] = qint64(bytes::le32(p, kCrawlSpeed));
    disp["crawlRepeat"] = qint64(bytes::le32(p, kCrawlRepeat));
    disp["staticFont"] = qint64(bytes::le32(p, kStaticFont));
    disp["staticSize"] = qint64(bytes::le32(p, kStaticSize));
    disp["crawlFont"] = qint64(bytes::le32(p, kCrawlFont));
    disp["crawlSize"] = qint64(bytes::le32(p, kCrawlSize));
    QJsonArray staticColours, crawlColours;
    for (size_t i = 0; i < 3; ++i)
        staticColours.append(str(text::hex(bytes::le32(p, kStaticColours + 4 * i), 8)));
    // The array is flat, three colours per alert level: index 7 is the outline of the third level,
    // as 7 = 2 * 3 + 1.
    for (size_t i = 0; i < kCrawlColourCount; ++i)
        crawlColours.append(str(text::hex(bytes::le32(p, kCrawlColours + 4 * i), 8)));
    disp["staticColours"] = staticColours;
    disp["crawlColours"] = crawlColours;
    o["display"] = disp;
    return o;
}

}  // namespace tempesta::config::overlay
