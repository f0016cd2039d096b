// Scte18Config: defaults, range rules, the descriptor check, editor
// operations, the 972-byte device form (with the Vecima layout), the version 1
// record and the older file form.
#include "recipient_bytes.h"
#include "support/file_builders.h"

#include "config/config_file.h"
#include "config/scte18_config.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace tempesta::config;
using reciptest::Image;
using reciptest::ip;

namespace {

// An entry of 1572 bytes is laid out back to back: the exception count at 160 with 48 slots of 6
// bytes up to 450, the descriptor count at 450, four descriptor slots from 452, and at 1540 a
// length byte with up to 31 characters of name. Numbers are little-endian here and big-endian in
// the unit form, so the hex strings of the two forms differ in byte order.
constexpr size_t kE = 1572;
// Each descriptor slot takes 272 bytes: kind and length, two bytes each, then up to 268 bytes of
// content. Four of them end at 452 + 4 * 272 = 1540, where the name begins.
constexpr size_t kSlot0 = 452;

// An unused entry is not all zero: it keeps port 5050 (BA 13), PID 8188 (FC 1F), MTU 1500 (DC 05)
// and a 1 at offsets 29 and 31. The address stays 0, which marks the entry as unused.
Image defaultEntryBytes()
{
    Image e(kE);
    e.at(8, "BA 13 FC 1F DC 05").byte(29, 1).byte(31, 1);
    return e;
}

// The smallest entry that survives sanitizing: the defaults plus a usable address and port. Tests
// add one feature to it, so that a difference in the result comes from that feature.
Image minimalDevice(uint32_t address, uint16_t port = 5050)
{
    Image e = defaultEntryBytes();
    e.le32(4, address).le16(8, port);
    return e;
}

// "Headend A" at 10.20.30.40:5050 with every option field set, two exceptions
// and three descriptors (in-band, NDS, custom).
Image headendA()
{
    Image e(kE);
    e.at(0, "40 00 00 00").at(4, "0A 14 1E 28").at(8, "BA 13 FC 1F 78 05").byte(14, 0).byte(15, 10);
    e.at(16, "02 01 23 01 45 00 04 03");  // details source, major, minor, audio source
    e.at(24,
         "01 01 01 00 01 03 05 01");  // discontinuity, twice, no start time, crawl, audio, repeat 3, group 5, count 1
    e.le32(32, 1001).fill(36, 124, 0xFF);
    e.at(160, "02 00").at(162, "01 00 23 01 45 00").at(168, "02 00 34 12 00 00");
    e.at(450, "03 00");
    // In-band: details RF 7 program 0x0101, one exception RF 9 program 0x0202.
    e.at(kSlot0, "01 00 0A 00 01 01 07 00 01 01 09 00 02 02");
    // NDS: details 1, 2, 3; audio 4, 5, 6; one exception 7, 8, 9.
    e.at(kSlot0 + 272, "E8 E8 14 00 01 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00");
    // Custom: four raw bytes.
    e.at(kSlot0 + 544, "55 43 04 00 80 02 AA BB");
    e.shortString(1540, "Headend A");
    return e;
}

// The same device as headendA() in the 972-byte big-endian form, written by hand so that encoder
// and decoder are each checked against fixed bytes. The exceptions take 48 slots of 5 bytes from
// 216, which end at 456, where the length word for the 512 descriptor bytes at 460 stands.
Image headendAUnit()
{
    Image u(972);
    // Group 5 sits in the top five bits of the first word (5 << 27 gives the 28), and start-up
    // repeat 3 is shifted left by two within the 4D.
    u.at(0, "28 00 00 4D 0A 14 1E 28 00 00 13 BA").chars(12, "Headend A");
    u.at(44, "00 00 00 01 00 00 03 E9").fill(52, 124, 0xFF);
    u.at(176, "00 00 00 02 00 00 1F FC 00 00 00 01 00 00 00 01 00 00 00 0A 00 00 05 78 00 00 00 00");
    // The ten-bit major and minor numbers carry six set bits above them: 0x0123 becomes FD 23 and
    // 0x0045 becomes FC 45. Both source and value pairs stand in the opposite order to the entry,
    // 01 02 here against 02 01 there.
    u.at(204, "01 02 FD 23 FC 45 03 04 00 00 00 02");
    // Two exceptions of 5 bytes: FF and the padded major and minor for the in-band one, 7F FF FF
    // and the plain 16-bit number for the out-of-band one.
    u.at(216, "FF FD 23 FC 45 7F FF FF 12 34");
    // 0x27 is 39, the sum of the descriptors that follow: 11 bytes in-band, 24 NDS and 4 custom.
    u.at(456, "00 00 00 27");
    // One in-band slot becomes two tagged parts here, tag 0 for the details channel and tag 1 for
    // the exception list, which starts with its count. RF channels shrink to one byte, which is
    // why the slot check caps them at 255.
    u.at(460, "00 03 07 01 01 01 04 01 09 02 02");
    u.at(471, "E8 16 00 0D F9 00 01 00 02 00 03 00 04 00 05 00 06 01 00 07 00 08 00 09");
    u.at(495, "80 02 AA BB");
    return u;
}

Image vecimaDevice()
{
    Image e = minimalDevice(ip(10, 0, 0, 50));
    e.at(450, "01 00");
    e.at(kSlot0, "E2 E1 14 00 EF 01 02 03 0A 00 00 01 00 00 00 00 00 01 88 13 02 00 03 00");
    return e;
}

// Places the entries from index 0 and lets sanitize() work out the 8-byte header, so callers need
// not set the device count themselves.
Image recordWith(const std::vector<Image>& entries)
{
    Image r(scte18::kLength);
    scte18::defaults(r);
    for (size_t i = 0; i < entries.size(); ++i)
        r.put(8 + i * kE, entries[i]);
    scte18::sanitize(r);
    return r;
}

std::vector<uint8_t> entryOf(std::span<const uint8_t> r, size_t i) { return reciptest::slice(r, 8 + i * kE, kE); }

// The length field may claim more than a slot can hold, as in the 300-byte case, but the fill
// stops at 268 so the helper stays inside its 272 bytes.
Image customSlot(size_t length, uint8_t fill)
{
    Image s(272);
    s.at(0, "55 43").le16(2, uint16_t(length)).fill(4, std::min<size_t>(length, 268), fill);
    return s;
}

}  // namespace

TEST(Scte18, DefaultsAndSanitizeOfDefaults)
{
    // The 0xEE fill shows that defaults() writes the whole record, padding included, and does not
    // rely on zeroed memory.
    Image r(scte18::kLength, 0xEE);
    scte18::defaults(r);
    Image expected(scte18::kLength);
    for (size_t i = 0; i < 64; ++i)
        expected.put(8 + i * kE, defaultEntryBytes());
    EXPECT_EQ(r.bytes(), expected.bytes());
    // Sanitizing the defaults must change nothing; otherwise an untouched record would differ
    // after its first pass.
    scte18::sanitize(r);
    EXPECT_EQ(r.bytes(), expected.bytes());
}

// Each case damages one field of a fully valid entry and looks only at the bytes named in its
// output list. The limits are tested on both sides where it matters, such as MTU 259 and 260 or
// group 31 and 32.
TEST(Scte18, EntrySanitizeTable)
{
    struct Case {
        const char* what;
        size_t offset;
        std::string_view in;  // hex at offset
        std::vector<std::pair<size_t, std::string_view>> out;
    };
    const std::vector<Case> cases = {
        {"MTU 259 becomes 1500", 12, "03 01", {{12, "DC 05"}}},
        {"MTU 260 stays", 12, "04 01", {{12, "04 01"}}},
        {"MTU 1501 becomes 1500", 12, "DD 05", {{12, "DC 05"}}},
        {"PID 0 becomes 8188", 10, "00 00", {{10, "FC 1F"}}},
        {"PID 8192 becomes 8188", 10, "00 20", {{10, "FC 1F"}}},
        {"PID 8191 stays", 10, "FF 1F", {{10, "FF 1F"}}},
        {"transport 3 becomes 0", 14, "03", {{14, "00"}}},
        {"repeat rate 61 becomes 0", 15, "3D", {{15, "00"}}},
        {"repeat rate 60 stays", 15, "3C", {{15, "3C"}}},
        {"transport 1 clears both", 14, "01", {{24, "00 00"}}},
        {"transport 2 clears the discontinuity indicator", 14, "02", {{24, "00 01"}}},
        {"transport 0 keeps both", 14, "00", {{24, "01 01"}}},
        {"start-up repeat keeps bits 0-2", 29, "FF", {{29, "07"}}},
        {"group 32 becomes 0", 30, "20", {{30, "00"}}},
        {"group 31 stays", 30, "1F", {{30, "1F"}}},
        {"option bits 7-31 are cleared, no Vecima bit", 0, "FF FF FF FF", {{0, "5F 00 00 00"}}},
        {"name length beyond 31 is cut", 1540, "40", {{1540, "1F"}}},
    };
    for (const Case& c : cases) {
        Image e = headendA();
        e.at(c.offset, c.in);
        scte18::sanitizeEntry(e);
        for (const auto& [off, hex] : c.out) {
            const QByteArray want = QByteArray::fromHex(QByteArray(hex.data(), qsizetype(hex.size())));
            EXPECT_EQ(reciptest::slice(e, off, size_t(want.size())), reciptest::vec(want)) << c.what;
        }
    }
}

// Address 0, the all-ones address and port 0 each make the device unusable. The whole entry is
// then reset, name and descriptors included, rather than just the bad field.
TEST(Scte18, BadAddressOrPortGivesTheDefaultEntry)
{
    for (auto [address, port] : {std::pair<uint32_t, uint16_t>{0, 5050}, {0xFFFFFFFF, 5050}, {ip(10, 0, 0, 1), 0}}) {
        Image e = headendA();
        e.le32(4, address).le16(8, port);
        scte18::sanitizeEntry(e);
        EXPECT_EQ(e.bytes(), defaultEntryBytes().bytes());
    }
}

TEST(Scte18, ExceptionsCloseUpAndAreCounted)
{
    Image e = minimalDevice(ip(10, 0, 0, 1));
    // The stored count of 9 is ignored: it is rebuilt from the slots. Kinds 0 and 3 are dropped,
    // and the kind 2 entry moves from the third slot to the second.
    e.at(160, "09 00").at(162, "01 00 01 00 02 00").at(168, "00 00 05 00 05 00").at(174, "02 00 07 00 00 00");
    e.at(180, "03 00 08 00 08 00");
    scte18::sanitizeEntry(e);
    EXPECT_EQ(reciptest::slice(e, 160, 2 + 18), Image(20).at(0, "02 00 01 00 01 00 02 00 02 00 07 00 00 00").bytes());
}

// The descriptors share a budget of 512 bytes, in which each costs its length plus 4. Two of 200
// bytes use 408; a third would bring that to 612.
TEST(Scte18Descriptors, FourOf200BytesKeepTheFirstTwo)
{
    Image e = minimalDevice(ip(10, 0, 0, 1));
    for (size_t i = 0; i < 4; ++i)
        e.put(kSlot0 + 272 * i, customSlot(200, uint8_t(i + 1)));
    EXPECT_EQ(scte18::checkDescriptors(e), 2u);
    EXPECT_EQ(reciptest::slice(e, kSlot0, 272), customSlot(200, 1).bytes());
    EXPECT_EQ(reciptest::slice(e, kSlot0 + 272, 272), customSlot(200, 2).bytes());
    // Dropped slots have to be zeroed as well as left out of the count.
    EXPECT_EQ(reciptest::slice(e, kSlot0 + 544, 544), Image(544).bytes());
    EXPECT_EQ(reciptest::slice(e, 450, 2), Image(2).at(0, "02 00").bytes());
}

TEST(Scte18Descriptors, ALaterSmallDescriptorStillFitsAndMovesUp)
{
    Image e = minimalDevice(ip(10, 0, 0, 1));
    e.put(kSlot0, customSlot(200, 1)).put(kSlot0 + 272, customSlot(200, 2));
    // The 300-byte descriptor is dropped without ending the scan. The last one costs 54, which
    // brings the total to 462, so it is kept and closes the gap.
    e.put(kSlot0 + 544, customSlot(300, 3)).put(kSlot0 + 816, customSlot(50, 4));
    EXPECT_EQ(scte18::checkDescriptors(e), 3u);
    EXPECT_EQ(reciptest::slice(e, kSlot0 + 544, 272), customSlot(50, 4).bytes());
}

// Lengths are recomputed from the channel count, not taken from the input: in-band is 6 + 4 per
// channel, NDS is 14 + 6 per channel, and Vecima is fixed at 20. Bytes beyond the new length are
// cleared, as the stray FF and 99 in the inputs show.
TEST(Scte18Descriptors, NormalisingEachKind)
{
    struct Case {
        const char* what;
        std::string_view in;
        std::string_view out;  // empty: the slot is dropped
    };
    const std::vector<Case> cases = {
        {"custom of length 1 is dropped", "55 43 01 00 AA", ""},
        {"custom of length 2 stays", "55 43 02 00 AA BB CC", "55 43 02 00 AA BB"},
        {"unknown kind is dropped", "07 00 10 00 01 02 03", ""},
        {"in-band of length 5 is dropped", "01 00 05 00 01 00 07 00", ""},
        {"in-band channels capped at 255, length recomputed", "01 00 40 00 05 01 2C 01 01 01 10 01 02 00 FF",
         "01 00 0A 00 01 01 FF 00 01 01 FF 00 02 00"},
        {"NDS of length 13 is dropped", "E8 E8 0D 00", ""},
        {"NDS length recomputed", "E8 E8 FF 00 00 00 01 00", "E8 E8 0E 00 00 00 01 00"},
        {"Vecima of length 19 is dropped", "E2 E1 13 00", ""},
        {"Vecima ranges", "E2 E1 18 00 01 02 03 04 05 06 07 08 05 00 00 00 FF 1F 64 00 03 00 00 00 99",
         "E2 E1 14 00 01 02 03 04 05 06 07 08 00 00 00 00 10 00 00 01 01 00 01 00"},
        {"Vecima keeps -1 and valid values", "E2 E1 14 00 00 00 00 00 00 00 00 00 FF FF FF FF FE 1F 00 01 02 00 09 00",
         "E2 E1 14 00 00 00 00 00 00 00 00 00 FF FF FF FF FE 1F 00 01 02 00 09 00"},
    };
    for (const Case& c : cases) {
        Image e = minimalDevice(ip(10, 0, 0, 1));
        e.at(kSlot0, c.in);
        const size_t n = scte18::checkDescriptors(e);
        Image want(272);
        want.at(0, c.out);
        EXPECT_EQ(n, c.out.empty() ? 0u : 1u) << c.what;
        EXPECT_EQ(reciptest::slice(e, kSlot0, 272), want.bytes()) << c.what;
    }
}

// The length follows the capped count: 64 in-band channels give 6 + 4 * 64 = 262 (06 01), and 39
// NDS channels give 14 + 6 * 39 = 248 (F8).
TEST(Scte18Descriptors, CountsAreCappedSixtyFourAndThirtyNine)
{
    Image e = minimalDevice(ip(10, 0, 0, 1));
    e.at(kSlot0, "01 00 FF 00 00 46");  // in-band claiming 70 channels
    EXPECT_EQ(scte18::checkDescriptors(e), 1u);
    EXPECT_EQ(reciptest::slice(e, kSlot0, 6), Image(6).at(0, "01 00 06 01 00 40").bytes());
    Image n = minimalDevice(ip(10, 0, 0, 1));
    n.at(kSlot0, "E8 E8 FF 00 32 00");  // NDS claiming 50
    EXPECT_EQ(scte18::checkDescriptors(n), 1u);
    EXPECT_EQ(reciptest::slice(n, kSlot0, 6), Image(6).at(0, "E8 E8 F8 00 27 00").bytes());
    // Together they would need 266 + 252 bytes: the second is dropped.
    Image both = e;
    both.put(kSlot0 + 272, Image(272).at(0, "E8 E8 FF 00 32 00"));
    EXPECT_EQ(scte18::checkDescriptors(both), 1u);
}

TEST(Scte18Descriptors, VecimaBitFollowsSlotZero)
{
    Image e = vecimaDevice();
    scte18::sanitizeEntry(e);
    EXPECT_EQ(e.bytes()[0], 0x20);
    Image second = minimalDevice(ip(10, 0, 0, 1));
    // The bit is set by hand while the Vecima descriptor sits in slot 1. It must be cleared, yet
    // the descriptor itself stays, as the count of 2 shows.
    second.at(0, "20").put(kSlot0, customSlot(4, 9));
    second.at(kSlot0 + 272, "E2 E1 14 00 EF 01 02 03 0A 00 00 01 00 00 00 00 00 01 88 13 02 00 03 00");
    scte18::sanitizeEntry(second);
    EXPECT_EQ(second.bytes()[0], 0x00);
    EXPECT_EQ(reciptest::slice(second, 450, 2), Image(2).at(0, "02 00").bytes());
}

// ---- editor operations --------------------------------------------------------------

TEST(Scte18Editor, DuplicatesAreAddressAndPort)
{
    Image r = recordWith({});
    EXPECT_EQ(scte18::put(r, minimalDevice(ip(10, 0, 0, 1))), 0);
    EXPECT_EQ(scte18::put(r, minimalDevice(ip(10, 0, 0, 1), 5051)), 1);
    // With an explicit index, a put fails if another entry already has that address and port.
    // Without one, as on the next line, the matching entry is reused and its index returned.
    EXPECT_EQ(scte18::put(r, minimalDevice(ip(10, 0, 0, 1), 5051), 2), -1);
    EXPECT_EQ(scte18::put(r, minimalDevice(ip(10, 0, 0, 1), 5051)), 1);
    EXPECT_EQ(scte18::put(r, minimalDevice(0)), -1);
    EXPECT_EQ(reciptest::slice(r, 0, 8), Image(8).at(0, "01 00 00 00 02 00 00 00").bytes());
    // Removing an entry moves the later ones up, so indexes held from before the call no longer
    // fit.
    scte18::remove(r, 0);
    EXPECT_EQ(reciptest::le16(r, 8 + 8), 5051);
    EXPECT_TRUE(scte18::removeDevice(r, ip(10, 0, 0, 1), 5051));
    // With the last device gone both header words return to 0, not just the count.
    EXPECT_EQ(reciptest::slice(r, 0, 8), Image(8).bytes());
}

TEST(Scte18Editor, TableHoldsSixtyFour)
{
    Image r = recordWith({});
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ(scte18::put(r, minimalDevice(ip(10, 0, 1, uint8_t(i + 1)))), int(i));
    EXPECT_EQ(scte18::put(r, minimalDevice(ip(10, 0, 2, 1))), -1);
}

// Index -1 asks for an append, a real index overwrites that slot. An append of an identical
// exception returns the existing index and does not grow the list.
TEST(Scte18Editor, ExceptionOperations)
{
    Image e = minimalDevice(ip(10, 0, 0, 1));
    EXPECT_EQ(scte18::putException(e, -1, scte18::kInBand, 10, 1), 0);
    EXPECT_EQ(scte18::putException(e, -1, scte18::kOutOfBand, 0x1234, 0), 1);
    EXPECT_EQ(scte18::putException(e, -1, scte18::kInBand, 10, 1), 0);  // identical: reused
    EXPECT_EQ(scte18::putException(e, 1, scte18::kOutOfBand, 0x4321, 0), 1);
    EXPECT_EQ(scte18::putException(e, -1, 3, 1, 1), -1);
    EXPECT_EQ(reciptest::le16(e, 160), 2);
    // Two exceptions exist already, so starting at 2 makes each value equal to its index and fills
    // the 48 slots exactly.
    for (uint16_t i = 2; i < 48; ++i)
        ASSERT_EQ(scte18::putException(e, -1, scte18::kOutOfBand, i, 0), int(i));
    EXPECT_EQ(scte18::putException(e, -1, scte18::kOutOfBand, 999, 0), -1);  // full
    EXPECT_TRUE(scte18::removeException(e, 0));
    EXPECT_EQ(reciptest::slice(e, 160, 8), Image(8).at(0, "2F 00 02 00 21 43 00 00").bytes());
    // Value 47 was stored at index 47; removing index 0 moved it down by one.
    EXPECT_EQ(scte18::findException(e, scte18::kOutOfBand, 47, 0), 46);
}

TEST(Scte18Editor, ChannelListsOfTheDescriptors)
{
    Image s(272);
    s.at(0, "01 00 06 00");
    EXPECT_EQ(scte18::addInBandChannel(s, 9, 0x0202), 0);
    // The cap is applied before storing, so the channel must be looked up as 255 afterwards, not
    // as 300.
    EXPECT_EQ(scte18::addInBandChannel(s, 300, 1), 1);  // RF channel capped
    EXPECT_EQ(scte18::addInBandChannel(s, 9, 0x0202), 0);
    EXPECT_EQ(scte18::findInBandChannel(s, 255, 1), 1);
    // Each added channel also updates the slot's own length: two channels give 6 + 4 * 2 = 14
    // (0E).
    EXPECT_EQ(reciptest::slice(s, 0, 18),
              Image(18).at(0, "01 00 0E 00 00 02 00 00 00 00 09 00 02 02 FF 00 01 00").bytes());
    EXPECT_TRUE(scte18::removeInBandChannel(s, 0));
    EXPECT_EQ(reciptest::slice(s, 0, 18), Image(18).at(0, "01 00 0A 00 00 01 00 00 00 00 FF 00 01 00").bytes());
    // One channel is left from above, so 63 more bring the list to its limit of 64. The next,
    // although new, is refused.
    for (uint16_t i = 1; i < 64; ++i)
        ASSERT_GE(scte18::addInBandChannel(s, 1, i), 0);
    EXPECT_EQ(scte18::addInBandChannel(s, 2, 2), -1);

    Image n(272);
    n.at(0, "E8 E8 0E 00");
    EXPECT_EQ(scte18::addNdsChannel(n, 1, 2, 3), 0);
    // The first channel lands at offset 18, after the 4-byte slot header, the count and the 12
    // bytes of details and audio numbers.
    EXPECT_EQ(reciptest::slice(n, 0, 24), Image(24).at(0, "E8 E8 14 00 01 00").at(18, "01 00 02 00 03 00").bytes());
    for (uint16_t i = 1; i < 39; ++i)
        ASSERT_EQ(scte18::addNdsChannel(n, i, i, i), int(i));
    EXPECT_EQ(scte18::addNdsChannel(n, 99, 99, 99), -1);
    // With 39 channels the last valid index is 38; an index past the end returns false.
    EXPECT_FALSE(scte18::removeNdsChannel(n, 39));
    EXPECT_TRUE(scte18::removeNdsChannel(n, 38));
    EXPECT_EQ(scte18::findNdsChannel(n, 38, 38, 38), -1);
}

TEST(Scte18Editor, ListCells)
{
    Image e = headendA();
    scte18::sanitizeEntry(e);
    EXPECT_EQ(scte18::transportText(e), "UDP MPEG Packets");
    EXPECT_EQ(scte18::optionsText(e),
              "Repeat every 10 seconds, 2 exceptions, send twice, use start time of 0, "
              "include discontinuity indicator, timing based on audio");
    Image m = minimalDevice(ip(10, 0, 0, 1));
    // A single exception checks the singular wording, and the untouched repeat rate of 0 gives "No
    // Repeats".
    m.byte(14, 1).byte(27, 1).at(160, "01 00").at(162, "02 00 01 00");
    EXPECT_EQ(scte18::transportText(m), "TCP, RAW MPEG Table");
    EXPECT_EQ(scte18::optionsText(m), "No Repeats, 1 exception, do not include text");
    m.byte(14, 2);
    EXPECT_EQ(scte18::transportText(m), "Docsis Set-top Gateway");
}

// ---- the unit form --------------------------------------------------------------------

TEST(Scte18Unit, DeviceForm) { EXPECT_EQ(reciptest::vec(scte18::encodeDevice(headendA())), headendAUnit().bytes()); }

TEST(Scte18Unit, DeviceFormReadsBack)
{
    // The 0x5A fill would show through at any byte that decoding left unwritten.
    Image e(kE, 0x5A);
    ASSERT_TRUE(scte18::decodeDevice(e, headendAUnit()));
    Image expected = headendA();
    expected.at(0, "4D");  // the unit's option bits are kept as a copy
    EXPECT_EQ(e.bytes(), expected.bytes());
}

// A Vecima device uses the 512 descriptor bytes differently: four blocks of 44 bytes, at 456, 500,
// 544 and 588, each starting with its own length word. The first is an E2 part, the other three
// are E1 parts.
TEST(Scte18Unit, VecimaLayout)
{
    Image e = vecimaDevice();
    // Needed before encoding, since it sets the 0x20 option bit that appears in the first word as
    // part of 24.
    scte18::sanitizeEntry(e);
    Image u(972);
    u.at(0, "00 00 00 24 0A 00 00 32 00 00 13 BA").at(44, "00 00 00 01").fill(52, 124, 0xFF);
    u.at(176, "00 00 00 01 00 00 1F FC").at(196, "00 00 05 DC").at(204, "00 00 FC 00 FC 00 00 00");
    u.at(456, "00 00 00 12 E2 10 42 52 57 EF 01 02 03 0A 00 00 01 13 88 00 03 02");
    const char* tune = "00 00 00 13 E1 11 42 52 57 01 00 00 EF 01 02 03 0A 00 00 01 13 88 02";
    u.at(500, tune).at(544, tune).at(588, tune);
    // The three E1 blocks are equal except for the byte 11 places in, which numbers them 0, 1 and
    // 2.
    u.byte(544 + 11, 1).byte(588 + 11, 2);
    EXPECT_EQ(reciptest::vec(scte18::encodeDevice(e)), u.bytes());

    Image back(kE);
    ASSERT_TRUE(scte18::decodeDevice(back, u));
    // The four bytes after the two addresses were 0 in the entry and come back as -1, so a round
    // trip does not restore that field.
    EXPECT_EQ(reciptest::slice(back, kSlot0, 28),
              Image(28).at(0, "E2 E1 14 00 EF 01 02 03 0A 00 00 01 FF FF FF FF 00 01 88 13 02 00 03 00").bytes());
    EXPECT_EQ(back.bytes()[0], 0x24);
}

// Group 5 in the top five bits gives 28, and start-up repeat 3 shifted left by two gives 0c. Both
// fields have to come back from the one word.
TEST(Scte18Unit, GroupAndStartupRepeatInTheFirstWord)
{
    Image e = minimalDevice(ip(10, 0, 0, 1));
    e.byte(29, 3).byte(30, 5);
    const QByteArray u = scte18::encodeDevice(e);
    EXPECT_EQ(u.left(4).toHex(' '), QByteArray("28 00 00 0c"));
    Image back(kE);
    ASSERT_TRUE(scte18::decodeDevice(back, reciptest::vec(u)));
    EXPECT_EQ(back.bytes()[29], 3);
    EXPECT_EQ(back.bytes()[30], 5);
}

TEST(Scte18Unit, OutOfBandExceptionForm)
{
    Image e = minimalDevice(ip(10, 0, 0, 1));
    scte18::putException(e, -1, scte18::kOutOfBand, 0x1234, 0);
    const QByteArray u = scte18::encodeDevice(e);
    // The exception count stands at 212, directly before the first 5-byte exception.
    EXPECT_EQ(u.mid(212, 9).toHex(' '), QByteArray("00 00 00 01 7f ff ff 12 34"));
    Image back(kE);
    ASSERT_TRUE(scte18::decodeDevice(back, reciptest::vec(u)));
    EXPECT_EQ(reciptest::slice(back, 160, 8), Image(8).at(0, "01 00 02 00 34 12 00 00").bytes());
}

// Tags the decoder does not know keep their raw tag and length bytes inside a custom slot, so that
// nothing of them is lost. The cut NDS case claims three channels, but its 26 bytes hold one
// complete channel and a two-byte remainder, so one is kept.
TEST(Scte18Unit, DescriptorParsing)
{
    struct Case {
        const char* what;
        std::string_view bytes;  // at 460
        uint32_t total;          // the length word at 456
        std::vector<std::string_view> expected;
    };
    const std::vector<Case> cases = {
        {"exceptions without details", "01 04 01 09 02 02", 6, {"01 00 0A 00 00 01 00 00 00 00 09 00 02 02"}},
        {"details alone", "00 03 07 01 01", 5, {"01 00 06 00 01 00 07 00 01 01"}},
        {"unknown tags become custom slots",
         "80 02 AA BB 81 01 CC",
         7,
         {"55 43 04 00 80 02 AA BB", "55 43 03 00 81 01 CC"}},
        {"a cut NDS keeps the channels present",
         "E8 22 00 0D F9 00 01 00 02 00 03 00 04 00 05 00 06 03 00 07 00 08 00 09 00 0A",
         26,
         {"E8 E8 14 00 01 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00"}},
        {"four slots at most",
         "80 01 01 80 01 02 80 01 03 80 01 04 80 01 05",
         15,
         {"55 43 03 00 80 01 01", "55 43 03 00 80 01 02", "55 43 03 00 80 01 03", "55 43 03 00 80 01 04"}},
        {"a length word beyond 512 reads 512 at most",
         "80 01 01",
         0xFFFFFFFF,
         {"55 43 03 00 80 01 01", "55 43 02 00 00 00", "55 43 02 00 00 00", "55 43 02 00 00 00"}},
        {"fewer than 3 bytes left make no slot", "80 01 01 00 00", 5, {"55 43 03 00 80 01 01"}},
    };
    for (const Case& c : cases) {
        Image u = headendAUnit();
        // The valid descriptors of headendAUnit() are wiped first, since they would otherwise
        // supply bytes behind a short test string. In the oversized length case the zeros read as
        // further two-byte descriptors until the four slots are full.
        u.fill(460, 512, 0).at(460, c.bytes).le32(456, 0);
        // Eight hex digits give the big-endian length word: 26 becomes 00 00 00 1a.
        u.at(456, QByteArray::number(c.total, 16).rightJustified(8, '0').toStdString());
        Image e(kE);
        ASSERT_TRUE(scte18::decodeDevice(e, u)) << c.what;
        EXPECT_EQ(reciptest::le16(e, 450), c.expected.size()) << c.what;
        // All four slots are compared, with an empty expectation for unused ones, so leftovers in
        // them would fail the test.
        for (size_t i = 0; i < 4; ++i) {
            Image want(272);
            if (i < c.expected.size())
                want.at(0, c.expected[i]);
            EXPECT_EQ(reciptest::slice(e, kSlot0 + 272 * i, 272), want.bytes()) << c.what << " slot " << i;
        }
    }
}

// An unusable address counts as an empty device, not as an error: decoding succeeds and yields the
// default entry. Data one byte short fails and leaves the target untouched.
TEST(Scte18Unit, BadAddressLeavesTheDefaultEntryAndShortDataFails)
{
    Image u = headendAUnit();
    u.at(4, "FF FF FF FF");
    Image e(kE, 0x33);
    ASSERT_TRUE(scte18::decodeDevice(e, u));
    EXPECT_EQ(e.bytes(), defaultEntryBytes().bytes());
    Image keep(kE, 0x33);
    EXPECT_FALSE(scte18::decodeDevice(keep, reciptest::slice(headendAUnit(), 0, 971)));
    EXPECT_EQ(keep.bytes(), Image(kE, 0x33).bytes());
}

TEST(Scte18Unit, SevenDevicesInFourPages)
{
    std::vector<Image> seven;
    for (uint8_t i = 1; i <= 7; ++i)
        seven.push_back(minimalDevice(ip(10, 0, 0, i)));
    const auto pages = scte18::encodePages(recordWith(seven));
    ASSERT_EQ(pages.size(), 4u);
    // Every page starts with the length of its data and its offset in the whole. The first also
    // carries the 8-byte record header, so its length is 8 + 2 * 972 = 1952 (07 a0), which is the
    // offset of the second page.
    EXPECT_EQ(pages[0].left(16).toHex(' '), QByteArray("00 00 07 a0 00 00 00 00 00 00 00 01 00 00 00 07"));
    EXPECT_EQ(pages[0].size(), 16 + 2 * 972);
    EXPECT_EQ(pages[1].left(8).toHex(' '), QByteArray("00 00 07 98 00 00 07 a0"));
    EXPECT_EQ(pages[2].left(8).toHex(' '), QByteArray("00 00 07 98 00 00 0f 38"));
    // The seventh device is alone on the last page: length 972 (03 cc), offset 1952 + 2 * 1944 =
    // 5840 (16 d0).
    EXPECT_EQ(pages[3].left(8).toHex(' '), QByteArray("00 00 03 cc 00 00 16 d0"));
    EXPECT_EQ(pages[3].size(), 8 + 972);
    EXPECT_EQ(pages[3].mid(8 + 4, 4).toHex(' '), QByteArray("0a 00 00 07"));

    // An empty table still gives one page holding just the header, which states a count of 0.
    const auto none = scte18::encodePages(recordWith({}));
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].toHex(' '), QByteArray("00 00 00 08 00 00 00 00 00 00 00 00 00 00 00 00"));
}

TEST(Scte18Unit, PagesReadBackIntoTheirEntries)
{
    Image reply(8 + 2 * 972);
    // Only the page starting at entry 0 begins with the 8-byte header; later pages hold device
    // forms alone. The second form stays all zero here, so its address of 0 gives a default entry.
    reply.at(0, "00 00 00 01 00 00 00 03").put(8, headendAUnit());
    Image r = recordWith({minimalDevice(ip(10, 9, 9, 9))});
    const auto count = scte18::decodePage(r, 0, 2, reply.qbytes());
    ASSERT_TRUE(count);
    // The count is the one the reply states, not the number of devices found in this page.
    EXPECT_EQ(*count, 3u);
    EXPECT_EQ(scte18::name(scte18::entry(std::span<const uint8_t>(r), 0)), "Headend A");
    EXPECT_EQ(entryOf(r, 1), defaultEntryBytes().bytes());

    Image later(2 * 972);
    later.put(972, headendAUnit());
    ASSERT_TRUE(scte18::decodePage(r, 2, 2, later.qbytes()));
    EXPECT_EQ(scte18::name(scte18::entry(std::span<const uint8_t>(r), 3)), "Headend A");
    // The record's count is worked out from the entries in use, 0 and 3, so it is 2 although the
    // reply stated 3.
    EXPECT_EQ(reciptest::slice(r, 0, 8), Image(8).at(0, "01 00 00 00 02 00 00 00").bytes());
    scte18::clearFrom(r, 3);
    EXPECT_EQ(entryOf(r, 3), defaultEntryBytes().bytes());

    reply.at(7, "46");  // 70 devices: taken as 2
    EXPECT_EQ(scte18::decodePage(r, 0, 2, reply.qbytes()), 2u);
    const auto before = r.bytes();
    // Both failures, a page one byte short and a range running past entry 63, must be found before
    // anything is written, as the comparison below requires.
    EXPECT_FALSE(scte18::decodePage(r, 0, 2, reply.qbytes().left(8 + 2 * 972 - 1)));
    EXPECT_FALSE(scte18::decodePage(r, 63, 2, QByteArray(2 * 972, '\0')));
    EXPECT_EQ(r.bytes(), before);
}

// ---- version 1 and the older file -------------------------------------------------------

TEST(Scte18Version1, SixtyThreeDevicesConvertOnlyTheFirstSixtyTwo)
{
    // A version 1 block: 64 entries of 964 bytes; the old entry keeps its
    // name at 932 and descriptors (never converted) within 450-643.
    Image v1(61704);
    v1.at(0, "01 00 00 00 3F 00 00 00");
    for (size_t i = 0; i < 64; ++i) {
        const size_t at = 8 + i * 964;
        v1.le32(at + 4, ip(10, 0, uint8_t(i / 100), uint8_t(i % 100 + 1))).le16(at + 8, 5050);
        v1.at(at + 10, "FC 1F DC 05").byte(at + 29, 1).byte(at + 31, 1);
        v1.fill(at + 450, 194, 0xAB);
        v1.shortString(at + 932, "Old " + std::to_string(i));
    }
    testsupport::Bytes f = testsupport::currentHeader();
    testsupport::block(f, 0x652D3138, 0x69534374, 1, v1.qbytes());
    const ContainerBytes file(f.d + QByteArray(64, '\0'));
    // The current record is longer than the old block, so the 0xEE bytes behind the 61704 read
    // ones remain until convert() rebuilds the record in place.
    Image r(scte18::kLength, 0xEE);
    ASSERT_EQ(file.readBlock(0x652D3138, 0x69534374, 61704, r), 1u);
    scte18::convert(1, r);
    scte18::sanitize(r);

    // A device in use holds the stored "all" list: 0, then unused values.
    Image e61 = minimalDevice(ip(10, 0, 0, 62));
    e61.fill(36, 124, 0xFF).shortString(1540, "Old 61");
    // A comparison of the whole entry also proves that none of the 0xAB descriptor bytes reached
    // the new form.
    EXPECT_EQ(entryOf(r, 61), e61.bytes());
    Image e0 = minimalDevice(ip(10, 0, 0, 1));
    e0.fill(36, 124, 0xFF).shortString(1540, "Old 0");
    EXPECT_EQ(entryOf(r, 0), e0.bytes());
    EXPECT_EQ(entryOf(r, 62), defaultEntryBytes().bytes());
    EXPECT_EQ(entryOf(r, 63), defaultEntryBytes().bytes());
    EXPECT_EQ(reciptest::slice(r, 0, 8), Image(8).at(0, "01 00 00 00 3E 00 00 00").bytes());
}

// The only device sits in the last old entry. Even the largest possible count does not bring entry
// 63 over, so the result is an empty table.
TEST(Scte18Version1, CountBeyondTheTableIsCapped)
{
    Image v1(61704);
    v1.at(4, "FF FF FF FF");
    v1.le32(8 + 63 * 964 + 4, ip(10, 0, 0, 1)).le16(8 + 63 * 964 + 8, 5050);
    Image r(scte18::kLength);
    std::copy(v1.bytes().begin(), v1.bytes().end(), r.bytes().begin());
    scte18::convert(1, r);
    scte18::sanitize(r);
    EXPECT_EQ(entryOf(r, 63), defaultEntryBytes().bytes());
    EXPECT_EQ(reciptest::le32(r, 4), 0u);
}

TEST(Scte18Legacy, EntriesAsTheyAre)
{
    // The older form is the bare table, 64 * 1572 = 100608 bytes without a header, so the first
    // word and the count have to be derived. Entry 3 keeps its place behind two unused entries.
    Image old(100608);
    old.put(0, headendA()).put(3 * kE, minimalDevice(ip(10, 0, 0, 4)));
    testsupport::Bytes f = testsupport::legacyHeader("Tempesta MANAGEMENT SOFTWARE CONFIG", 7, 0, 2);
    QByteArray mainInfo(269, '\0');
    mainInfo[0] = 7;
    testsupport::legacyEntry(f, "MAININFO", mainInfo);
    testsupport::legacyEntry(f, "SCTE-18", old.qbytes());
    const auto file = LegacyConfigFile::parse(f.d);
    ASSERT_TRUE(file);
    ConfigImage image;
    LegacySideData side;
    scte18::convertLegacy(image, *file, 0x00070000, side);
    const auto r = image.record(Section::Scte18Config);
    EXPECT_EQ(reciptest::slice(r, 0, 8), Image(8).at(0, "01 00 00 00 02 00 00 00").bytes());
    EXPECT_EQ(entryOf(r, 0), headendA().bytes());
    EXPECT_EQ(reciptest::le32(r, 8 + 3 * kE + 4), ip(10, 0, 0, 4));
}

// Only the two devices in use are expected in the dump, not all 64 entries, with addresses given
// as dotted text and descriptor kinds as words.
TEST(Scte18Fields, DumpNamesTheDevices)
{
    const Image r = recordWith({headendA(), vecimaDevice()});
    const QJsonObject o = scte18::fields(r);
    const QJsonArray devices = o["devices"].toArray();
    ASSERT_EQ(devices.size(), 2);
    const QJsonObject a = devices.at(0).toObject();
    EXPECT_EQ(a["name"].toString(), "Headend A");
    EXPECT_EQ(a["ipAddress"].toString(), "10.20.30.40");
    EXPECT_EQ(a["group"].toInt(), 5);
    EXPECT_EQ(a["exceptions"].toArray().size(), 2);
    EXPECT_EQ(a["descriptors"].toArray().at(1).toObject()["kind"].toString(), "nds");
    EXPECT_EQ(devices.at(1).toObject()["descriptors"].toArray().at(0).toObject()["groupAddress"].toString(),
              "239.1.2.3");
}
