// The recipient list, the paged range form and Dvs168Config: defaults, range
// rules, editor operations, the three server forms on the network board and
// the older file form.
#include "recipient_bytes.h"
#include "support/file_builders.h"

#include "config/config_file.h"
#include "config/dvs168_config.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace tempesta::config;
using reciptest::Image;
using reciptest::ip;

namespace {

constexpr size_t kE = 536;  // entry bytes

// The default entry, written out by hand.
Image defaultEntryBytes()
{
    Image e(kE);
    // Port 4098, the fixed 8000 and a count of 1, whose one number at 24 stays 0 and so means all.
    // The 31 words behind it are unused and end at 28 + 124 = 152, where the user name begins.
    e.at(8, "02 10 00 00").at(16, "40 1F 00 00").at(20, "01 00 00 00").fill(28, 124, 0xFF);
    return e;
}

// A list: the numbers, then unused values.
Image listBytes(std::vector<uint32_t> numbers)
{
    // Room for 32 words, unused until set. The loop has no bound of its own, so callers must pass
    // at most 32 numbers.
    Image l(128, 0xFF);
    for (size_t i = 0; i < numbers.size(); ++i)
        l.le32(4 * i, numbers[i]);
    return l;
}

// An EAC/Evertz server entry: 10.1.2.3:4098 "Evertz-1", FTP user and password,
// locations 1001 and user 503, options use duration, EAN text, no EOM abort.
Image eacEntry()
{
    Image e(kE);
    // 0x1A holds option bits but no kind bit, which makes this EAC/Evertz. For that kind
    // sanitizing sets the word at 12 to the address, so it is already written that way here.
    e.at(0, "1A 00 00 00").at(4, "0A 01 02 03").at(8, "02 10 00 00").at(12, "0A 01 02 03");
    e.at(16, "40 1F 00 00").at(20, "02 00 00 00").put(24, listBytes({1001, 503}));
    e.shortString(152, "ftpuser").shortString(280, "secret").shortString(376, "Evertz-1");
    return e;
}

Image serverEntry(uint32_t kind, uint32_t address, uint32_t port, uint32_t token = 0)
{
    Image e(kE);
    e.le32(0, kind).le32(4, address).le32(8, port).le32(12, token).le32(16, 8000).le32(20, 1);
    e.put(24, listBytes({}));
    e.le32(24, 0);
    return e;
}

Image recordWith(const std::vector<Image>& entries)
{
    Image r(dvs168::kLength);
    // Defaults come first so that places without a given entry hold a default one. Sanitizing
    // comes last because it works out the head from the entries.
    dvs168::defaults(r);
    for (size_t i = 0; i < entries.size(); ++i)
        r.put(8 + i * kE, entries[i]);
    dvs168::sanitize(r);
    return r;
}

// Place 1 starts at 8 + 536 = 544. The bytes are copied, so the result outlives a temporary
// record, as RemoveCompacts needs.
std::vector<uint8_t> entryOf(std::span<const uint8_t> r, size_t i) { return reciptest::slice(r, 8 + i * kE, kE); }

}  // namespace

// ---- recipient list --------------------------------------------------------------

TEST(RecipientList, SanitizeTable)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> in;  // the first values; the rest 0xFFFFFFFF
        uint32_t count;
        std::vector<uint32_t> out;  // the stored numbers in order
    };
    const std::vector<Case> cases = {
        {"only unused values mean all", {}, 1, {0}},
        {"a first 0 means all, whatever follows", {0, 1001, 503}, 1, {0}},
        {"bounds stay", {500, 999, 1000, 99999}, 4, {500, 999, 1000, 99999}},
        {"gaps close up, invalid numbers drop", {1001, 0xFFFFFFFF, 503, 499, 100000, 7777}, 3, {1001, 503, 7777}},
        {"nothing valid means all", {499, 100000}, 1, {0}},
    };
    for (const Case& c : cases) {
        Image l = listBytes(c.in);
        EXPECT_EQ(recipients::sanitizeList(l), c.count) << c.what;
        Image expected(128, 0xFF);
        for (size_t i = 0; i < c.out.size(); ++i)
            expected.le32(4 * i, c.out[i]);
        EXPECT_EQ(l.bytes(), expected.bytes()) << c.what;
    }
}

TEST(RecipientList, ThirtyTwoNumbersFillTheList)
{
    std::vector<uint32_t> numbers;
    for (uint32_t i = 0; i < 32; ++i)
        numbers.push_back(1000 + i);
    Image l = listBytes(numbers);
    EXPECT_EQ(recipients::sanitizeList(l), 32u);
    // No unused value ends this list, so the last word counts too: 4 * 31 = 124 and 1000 + 31 =
    // 1031.
    EXPECT_EQ(reciptest::le32(l, 124), 1031u);
}

TEST(RecipientList, UnitCountIsClampedToThirtyTwo)
{
    Image unit(8 + 128);
    // The count is 0x00010000, or 65536, but just 32 words follow it. Without the clamp the copy
    // would run far past the image.
    unit.at(0, "00 00 01 00").at(4, "00 00 03 E9");
    Image values(128);
    EXPECT_EQ(recipients::takeListFromUnit(unit, 0, 4, values), 32u);
    EXPECT_EQ(reciptest::le32(values, 0), 1001u);
}

TEST(RangeForm, HeadsOfRangeReadsAndPages)
{
    // A request is a length and an offset. A range from server 0 also covers the flag and count: 8
    // + 4 * 568 = 2280, or 0x8E8. A later range has length 2272 (0x8E0), but its offset still
    // counts those 8 bytes.
    EXPECT_EQ(recipients::rangeRequest(568, 0, 4).toHex(' '), QByteArray("00 00 08 e8 00 00 00 00"));
    EXPECT_EQ(recipients::rangeRequest(568, 4, 4).toHex(' '), QByteArray("00 00 08 e0 00 00 08 e8"));
    EXPECT_EQ(recipients::rangeReplyBytes(972, 0, 2), 1952u);
    EXPECT_EQ(recipients::rangeReplyBytes(972, 2, 2), 1944u);
    EXPECT_EQ(recipients::page(180, 0, {}, false, 0).toHex(' '),
              QByteArray("00 00 00 08 00 00 00 00 00 00 00 00 00 00 00 00"));
}

// ---- Dvs168Config records ----------------------------------------------------------

TEST(Dvs168, DefaultsAreSixteenDefaultEntries)
{
    // Starting from 0xEE instead of zero shows that defaults writes every byte, the head and the
    // zero fields included.
    Image r(dvs168::kLength, 0xEE);
    dvs168::defaults(r);
    Image expected(dvs168::kLength);
    for (size_t i = 0; i < 16; ++i)
        expected.put(8 + i * kE, defaultEntryBytes());
    EXPECT_EQ(r.bytes(), expected.bytes());
}

TEST(Dvs168, InvalidAddressOrPortGivesTheDefaultEntry)
{
    for (auto [address, port] :
         {std::pair<uint32_t, uint32_t>{0, 4098}, {0xFFFFFFFF, 4098}, {ip(10, 1, 2, 3), 0}, {ip(10, 1, 2, 3), 65536}}) {
        Image e = eacEntry();
        e.le32(4, address).le32(8, port);
        dvs168::sanitizeEntry(e);
        EXPECT_EQ(e.bytes(), defaultEntryBytes().bytes()) << address << ":" << port;
    }
}

TEST(Dvs168, EntrySanitizeRules)
{
    struct Case {
        const char* what;
        uint32_t kind, token;
        uint32_t kindOut, tokenOut;
    };
    const uint32_t a = ip(10, 1, 2, 3);
    // The kind decides what the word at 12 holds: a token from 1 to 9 for the text protocol, the
    // server's own address for the other two. In the last row 0x1FFFFFFF keeps bits 0 to 4, which
    // gives 0x1F.
    const std::vector<Case> cases = {
        {"text protocol token 0 becomes 1", 0x40000000, 0, 0x40000000, 1},
        {"text protocol token 10 becomes 1", 0x40000000, 10, 0x40000000, 1},
        {"text protocol token 9 stays", 0x40000000, 9, 0x40000000, 9},
        {"EAC/Evertz carries its address", 0, 77, 0, a},
        {"DCM splicer carries its address", 0x20000000, 5, 0x20000000, a},
        {"bits 5-28 are cleared", 0x1FFFFFFF, 0, 0x1F, a},
    };
    for (const Case& c : cases) {
        Image e = serverEntry(c.kind, a, 4670, c.token);
        e.le32(16, 1234);
        dvs168::sanitizeEntry(e);
        EXPECT_EQ(reciptest::le32(e, 0), c.kindOut) << c.what;
        EXPECT_EQ(reciptest::le32(e, 12), c.tokenOut) << c.what;
        EXPECT_EQ(reciptest::le32(e, 16), 8000u) << c.what;
    }
}

TEST(Dvs168, ListOfOnlyUnusedValuesMeansAll)
{
    Image e = eacEntry();
    // The stored count of 7 is wrong on purpose: sanitizing must work it out again from the list.
    e.fill(24, 128, 0xFF).le32(20, 7);
    dvs168::sanitizeEntry(e);
    EXPECT_EQ(reciptest::le32(e, 20), 1u);
    EXPECT_EQ(reciptest::le32(e, 24), 0u);
}

TEST(Dvs168, ExtraTextsNeedBit31)
{
    Image e = eacEntry();
    e.shortString(344, "extra one").shortString(408, "extra two");
    Image kept = e;
    dvs168::sanitizeEntry(e);
    EXPECT_EQ(e.bytes()[344], 0);
    EXPECT_EQ(e.bytes()[408], 0);

    // Byte 3 is the top byte of the little-endian kind word, so 80 sets bit 31 and makes the word
    // 0x8000001A.
    kept.at(3, "80");
    dvs168::sanitizeEntry(kept);
    EXPECT_EQ(reciptest::slice(kept, 344, 10), Image(10).shortString(0, "extra one").bytes());
    EXPECT_EQ(reciptest::slice(kept, 408, 10), Image(10).shortString(0, "extra two").bytes());
}

TEST(Dvs168, HeadCountsServersInUse)
{
    // The default entry in the middle has address 0 and is not counted, so three given entries
    // make a count of 2.
    Image r = recordWith({eacEntry(), defaultEntryBytes(), serverEntry(0x40000000, ip(10, 0, 0, 9), 4670, 2)});
    EXPECT_EQ(reciptest::slice(r, 0, 8), Image(8).at(0, "01 00 00 00 02 00 00 00").bytes());
    Image empty(dvs168::kLength);
    dvs168::defaults(empty);
    dvs168::sanitize(empty);
    EXPECT_EQ(reciptest::slice(empty, 0, 8), Image(8).bytes());
}

TEST(Dvs168, KindsAndProtocolTexts)
{
    struct Case {
        uint32_t kind;
        dvs168::ServerKind server;
        const char* text;
    };
    // The text is finer than the kind: low bits 0x0C change the text while the entry stays
    // EAC/Evertz. In 0x60000000 bits 29 and 30 are both set and bit 30 wins, so the order of
    // testing them matters.
    const std::vector<Case> cases = {
        {0x00000000, dvs168::ServerKind::EacEvertz, "EAC / Evertz"},
        {0x0000000C, dvs168::ServerKind::EacEvertz, "FTP Alert Files"},
        {0x20000000, dvs168::ServerKind::DcmSplicer, "DCM Splicer"},
        {0x40000000, dvs168::ServerKind::TextProtocol, "EAS Text Protocol"},
        {0x60000000, dvs168::ServerKind::TextProtocol, "EAS Text Protocol"},
        {0x80000000, dvs168::ServerKind::Other, "Mediaroom Protocol Adapter"},
    };
    for (const Case& c : cases) {
        Image e = serverEntry(c.kind, ip(10, 0, 0, 1), 80);
        EXPECT_EQ(dvs168::kindOf(e), c.server) << c.text;
        EXPECT_EQ(dvs168::protocolTypeText(e), c.text);
    }
}

// ---- editor operations ------------------------------------------------------------

TEST(Dvs168Editor, PutReplacesTheSameAddressAndPortAndRefusesDuplicates)
{
    Image r(dvs168::kLength);
    dvs168::defaults(r);
    EXPECT_EQ(dvs168::put(r, eacEntry()), 0);
    EXPECT_EQ(dvs168::put(r, serverEntry(0, ip(10, 0, 0, 2), 4098)), 1);
    Image renamed = eacEntry();
    renamed.shortString(376, "Renamed");
    EXPECT_EQ(dvs168::put(r, renamed), 0);  // same address and port: replaced
    EXPECT_EQ(dvs168::deviceName(dvs168::entry(std::span<const uint8_t>(r), 0)), "Renamed");
    EXPECT_EQ(dvs168::put(r, eacEntry(), 1), -1);  // would duplicate place 0
    Image otherPort = eacEntry();
    otherPort.le32(8, 4099);
    EXPECT_EQ(dvs168::put(r, otherPort, 1), 1);
    EXPECT_EQ(dvs168::findDuplicate(r, ip(10, 1, 2, 3), 4099), 1);
    EXPECT_EQ(dvs168::findDuplicate(r, ip(10, 1, 2, 3), 4099, 1), -1);
    EXPECT_EQ(dvs168::put(r, serverEntry(0, 0, 4098)), -1);
    EXPECT_EQ(dvs168::put(r, serverEntry(0, ip(10, 0, 0, 3), 0)), -1);
    EXPECT_EQ(reciptest::le32(r, 4), 2u);
}

TEST(Dvs168Editor, NinthServerOfAKindIsRefusedAlthoughTheListHasRoom)
{
    Image r(dvs168::kLength);
    dvs168::defaults(r);
    for (uint8_t i = 0; i < 8; ++i)
        ASSERT_GE(dvs168::put(r, serverEntry(0x20000000, ip(10, 0, 1, i + 1), 80)), 0);
    for (uint8_t i = 0; i < 7; ++i)
        ASSERT_GE(dvs168::put(r, serverEntry(0, ip(10, 0, 2, i + 1), 4098)), 0);
    EXPECT_EQ(dvs168::put(r, serverEntry(0x20000000, ip(10, 0, 1, 99), 80)), -1);
    // Replacing a DCM splicer by another one is no ninth.
    EXPECT_EQ(dvs168::put(r, serverEntry(0x20000000, ip(10, 0, 1, 99), 80), 0), 0);
    EXPECT_EQ(dvs168::put(r, serverEntry(0, ip(10, 0, 2, 99), 4098)), 15);
    EXPECT_EQ(dvs168::put(r, serverEntry(0x40000000, ip(10, 0, 3, 1), 4670, 1)), -1);  // full
    EXPECT_EQ(dvs168::placesOf(r, dvs168::ServerKind::DcmSplicer).size(), 8u);
}

TEST(Dvs168Editor, RemoveCompacts)
{
    Image a = serverEntry(0, ip(10, 0, 0, 1), 4098), b = serverEntry(0, ip(10, 0, 0, 2), 4098),
          c = serverEntry(0, ip(10, 0, 0, 3), 4098);
    Image r = recordWith({a, b, c});
    // Taken from a sanitized record, because c itself still has token 0 where the record holds the
    // address.
    const auto expectedC = entryOf(recordWith({c}), 0);
    // c moves up from place 2 to 1 and a default entry fills the place it left, so the servers in
    // use stay together at the front.
    dvs168::remove(r, 1);
    EXPECT_EQ(entryOf(r, 1), expectedC);
    EXPECT_EQ(entryOf(r, 2), defaultEntryBytes().bytes());
    EXPECT_EQ(reciptest::le32(r, 4), 2u);
    EXPECT_TRUE(dvs168::removeServer(r, ip(10, 0, 0, 1), 4098));
    EXPECT_EQ(entryOf(r, 0), expectedC);
    EXPECT_FALSE(dvs168::removeServer(r, ip(10, 0, 0, 1), 4098));
    // c is still at place 0 here. Passing -1 empties the record and returns the flag as well as
    // the count to 0.
    dvs168::remove(r, -1);
    EXPECT_EQ(reciptest::slice(r, 0, 8), Image(8).bytes());
    EXPECT_EQ(entryOf(r, 0), defaultEntryBytes().bytes());
}

// ---- network board forms --------------------------------------------------------------

TEST(Dvs168Unit, EacEvertzServerForm)
{
    Image u(568);
    // The name moves from 376 in the record to 12, ahead of the token word, the 8000 and the
    // count. Two numbers at 56 leave 30 unused words, or 120 bytes, before the user name at 184.
    u.at(0, "00 00 00 1A").at(4, "0A 01 02 03").at(8, "00 00 10 02").chars(12, "Evertz-1");
    u.at(44, "0A 01 02 03").at(48, "00 00 1F 40").at(52, "00 00 00 02");
    u.at(56, "00 00 03 E9 00 00 01 F7").fill(64, 120, 0xFF);
    u.chars(184, "ftpuser").chars(312, "secret");
    EXPECT_EQ(reciptest::vec(dvs168::encodeServer(eacEntry(), dvs168::ServerKind::EacEvertz)), u.bytes());
}

TEST(Dvs168Unit, DcmSplicerAndTextProtocolForms)
{
    Image dcm = eacEntry();
    // The kind word 0x20000002 goes out as 2, without its kind bit. This form carries neither the
    // token word nor the 8000.
    dcm.at(0, "02 00 00 20");
    Image u(624);
    u.at(0, "00 00 00 02").chars(4, "Evertz-1").at(36, "0A 01 02 03").at(40, "00 00 10 02");
    u.at(44, "00 00 00 02").at(48, "00 00 03 E9 00 00 01 F7").fill(56, 120, 0xFF);
    u.chars(176, "ftpuser").chars(304, "secret");
    EXPECT_EQ(reciptest::vec(dvs168::encodeServer(dcm, dvs168::ServerKind::DcmSplicer)), u.bytes());

    Image text = eacEntry();
    text.at(0, "10 00 00 40").at(12, "07 00 00 00");
    Image t(180);
    // The form ends with the recipient list at 52 + 128 = 180, so the entry's user name and
    // password are not sent.
    t.at(0, "00 00 00 10").at(4, "0A 01 02 03").at(8, "00 00 10 02").chars(12, "Evertz-1");
    t.at(44, "00 00 00 07").at(48, "00 00 00 02").at(52, "00 00 03 E9 00 00 01 F7").fill(60, 120, 0xFF);
    EXPECT_EQ(reciptest::vec(dvs168::encodeServer(text, dvs168::ServerKind::TextProtocol)), t.bytes());
}

TEST(Dvs168Unit, PagesOfFourAtMostEightPerKind)
{
    std::vector<Image> servers;
    for (uint8_t i = 0; i < 10; ++i)
        servers.push_back(serverEntry(0, ip(10, 0, 0, i + 1), 4098));
    servers.push_back(serverEntry(0x40000000, ip(10, 0, 9, 1), 4670, 3));
    // 11 entries: the table holds 16, the board takes 8 EAC/Evertz servers.
    Image r(dvs168::kLength);
    // The entries are placed without sanitizing, so the head still says 0 servers and encodePages
    // must count from the entries themselves.
    dvs168::defaults(r);
    for (size_t i = 0; i < servers.size(); ++i)
        r.put(8 + i * kE, servers[i]);
    const auto pages = dvs168::encodePages(r, dvs168::ServerKind::EacEvertz);
    // Ten servers are cut to eight, or two pages of four. The length word leaves out its own 8
    // bytes of length and offset: 8 + 4 * 568 = 2280, or 0x8E8.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size(), 8 + 8 + 4 * 568);
    EXPECT_EQ(pages[0].left(16).toHex(' '), QByteArray("00 00 08 e8 00 00 00 00 00 00 00 01 00 00 00 08"));
    EXPECT_EQ(pages[1].size(), 8 + 4 * 568);
    EXPECT_EQ(pages[1].left(8).toHex(' '), QByteArray("00 00 08 e0 00 00 08 e8"));
    // The eighth server is the last one sent.
    EXPECT_EQ(pages[1].mid(8 + 3 * 568 + 4, 4).toHex(' '), QByteArray("0a 00 00 08"));

    // A kind without servers still yields one page, which carries a zero flag and count.
    const auto none = dvs168::encodePages(r, dvs168::ServerKind::DcmSplicer);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].toHex(' '), QByteArray("00 00 00 08 00 00 00 00 00 00 00 00 00 00 00 00"));

    const auto text = dvs168::encodePages(r, dvs168::ServerKind::TextProtocol);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].size(), 8 + 8 + 180);
    EXPECT_EQ(text[0].left(16).toHex(' '), QByteArray("00 00 00 bc 00 00 00 00 00 00 00 01 00 00 00 01"));
}

TEST(Dvs168Unit, RetrievingThreeEacServersAndTwoDcmSplicers)
{
    // EAC/Evertz range 0-3: the board holds 3; the fourth slot is empty.
    Image eac(8 + 4 * 568);
    eac.at(0, "00 00 00 01 00 00 00 03");
    for (uint8_t i = 0; i < 3; ++i) {
        const size_t at = 8 + i * 568;
        eac.at(at, "00 00 00 02").byte(at + 4, 10).byte(at + 7, uint8_t(i + 1)).at(at + 8, "00 00 10 02");
        eac.chars(at + 12, "EAC").byte(at + 15, uint8_t('A' + i)).at(at + 52, "00 00 00 01");
        // The user name must end at the byte 0x01, so the junk behind it is dropped.
        eac.chars(at + 184, "user\x01junk");
    }
    Image r(dvs168::kLength);
    dvs168::defaults(r);
    const auto first = dvs168::decodePage(r, dvs168::ServerKind::EacEvertz, 0, 4, eac.qbytes());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->unitCount, 3u);
    EXPECT_EQ(first->placed, 3u);

    Image dcm(8 + 2 * 624);
    dcm.at(0, "00 00 00 01 00 00 00 02");
    for (uint8_t i = 0; i < 2; ++i) {
        const size_t at = 8 + i * 624;
        dcm.chars(at + 4, "DCM").byte(at + 36, 10).byte(at + 37, 9).byte(at + 39, uint8_t(i + 1));
        dcm.at(at + 40, "00 00 00 50").at(at + 44, "00 00 00 01").at(at + 48, "00 00 03 E9");
    }
    // The second kind goes into the free places behind the first, so the splicers land in places 3
    // and 4.
    const auto second = dvs168::decodePage(r, dvs168::ServerKind::DcmSplicer, 0, 2, dcm.qbytes());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->placed, 2u);

    const std::span<const uint8_t> rc(r);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dvs168::kindOf(dvs168::entry(rc, i)), dvs168::ServerKind::EacEvertz);
        EXPECT_EQ(reciptest::le32(dvs168::entry(rc, i), 4), ip(10, 0, 0, uint8_t(i + 1)));
        EXPECT_EQ(dvs168::userName(dvs168::entry(rc, i)), "user");
    }
    EXPECT_EQ(dvs168::deviceName(dvs168::entry(rc, 2)), "EACC");
    for (size_t i = 3; i < 5; ++i) {
        // The reply's kind word was 0; bit 29 comes from the kind passed to decodePage.
        EXPECT_EQ(reciptest::le32(dvs168::entry(rc, i), 0), 0x20000000u);
        EXPECT_EQ(reciptest::le32(dvs168::entry(rc, i), 4), ip(10, 9, 0, uint8_t(i - 2)));
        EXPECT_EQ(reciptest::le32(dvs168::entry(rc, i), 8), 80u);
        EXPECT_EQ(reciptest::le32(dvs168::entry(rc, i), 24), 1001u);
    }
    EXPECT_FALSE(dvs168::inUse(dvs168::entry(rc, 5)));
    EXPECT_EQ(reciptest::slice(r, 0, 8), Image(8).at(0, "01 00 00 00 05 00 00 00").bytes());
    EXPECT_EQ(dvs168::freePlaces(r), 11u);
}

TEST(Dvs168Unit, TextProtocolServersComeBackWithTheirTokenAndKind)
{
    Image reply(8 + 8 * 180);
    reply.at(0, "00 00 00 01 00 00 00 01");
    // Server 0 starts at 8, so its token at 44 lies at 52 and its count at 56. Port 0x123E is 4670
    // and 0x1F8 is 504.
    reply.at(8, "00 00 00 02 C0 A8 01 05 00 00 12 3E").chars(20, "Middleware").at(52, "00 00 00 04");
    reply.at(56, "00 00 00 01 00 00 01 F8");
    Image r(dvs168::kLength);
    dvs168::defaults(r);
    ASSERT_TRUE(dvs168::decodePage(r, dvs168::ServerKind::TextProtocol, 0, 8, reply.qbytes()));
    const auto e = dvs168::entry(std::span<const uint8_t>(r), 0);
    EXPECT_EQ(reciptest::le32(e, 0), 0x40000002u);
    EXPECT_EQ(reciptest::le32(e, 4), ip(192, 168, 1, 5));
    EXPECT_EQ(reciptest::le32(e, 8), 4670u);
    EXPECT_EQ(reciptest::le32(e, 12), 4u);
    EXPECT_EQ(reciptest::le32(e, 20), 1u);
    EXPECT_EQ(reciptest::le32(e, 24), 504u);
    EXPECT_EQ(dvs168::deviceName(e), "Middleware");
}

TEST(Dvs168Unit, ShortReplyOrBadRangeFailsAndLeavesTheRecord)
{
    Image r = recordWith({eacEntry()});
    const auto before = r.bytes();
    // Each call breaks one condition: a reply one byte short with the head, one byte short without
    // it, a range past the eighth server (4 + 5 = 9), and a kind without a board form.
    EXPECT_FALSE(dvs168::decodePage(r, dvs168::ServerKind::EacEvertz, 0, 4, QByteArray(8 + 4 * 568 - 1, '\0')));
    EXPECT_FALSE(dvs168::decodePage(r, dvs168::ServerKind::DcmSplicer, 4, 4, QByteArray(4 * 624 - 1, '\0')));
    EXPECT_FALSE(dvs168::decodePage(r, dvs168::ServerKind::EacEvertz, 4, 5, QByteArray(5 * 568, '\0')));
    EXPECT_FALSE(dvs168::decodePage(r, dvs168::ServerKind::Other, 0, 1, QByteArray(4096, '\0')));
    EXPECT_EQ(r.bytes(), before);
}

TEST(Dvs168Unit, ServerWithBadPortTakesNoPlace)
{
    Image reply(8 + 2 * 568);
    reply.at(7, "02");
    reply.at(8 + 4, "0A 00 00 01").at(8 + 8, "00 01 00 00");  // port 65536
    reply.at(576 + 4, "0A 00 00 02").at(576 + 8, "00 00 10 02");
    Image r(dvs168::kLength);
    dvs168::defaults(r);
    const auto read = dvs168::decodePage(r, dvs168::ServerKind::EacEvertz, 0, 2, reply.qbytes());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->placed, 1u);
    EXPECT_EQ(reciptest::le32(dvs168::entry(std::span<const uint8_t>(r), 0), 4), ip(10, 0, 0, 2));
}

TEST(Dvs168Unit, AHeadCountAboveEightIsClamped)
{
    Image reply(8);
    // Byte 7 is the low byte of the count, which becomes 255. A range of no servers needs just the
    // 8-byte head.
    reply.at(7, "FF");
    Image r(dvs168::kLength);
    dvs168::defaults(r);
    const auto read = dvs168::decodePage(r, dvs168::ServerKind::EacEvertz, 0, 0, reply.qbytes());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->unitCount, 8u);
}

// ---- older file form and the dump ------------------------------------------------------

TEST(Dvs168Legacy, EntriesAsTheyAreAllBecomeEacEvertz)
{
    Image old(8576);
    old.put(0, serverEntry(0x40000000, ip(10, 0, 0, 1), 4670, 3));
    old.put(kE, serverEntry(0x20000000, ip(10, 0, 0, 2), 80));
    old.le32(2 * kE + 4, ip(10, 0, 0, 3));  // port 0: not a server
    testsupport::Bytes f = testsupport::legacyHeader("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, 0x5A, 2);
    QByteArray mainInfo(269, '\0');
    mainInfo[0] = 6;
    mainInfo[2] = 0x5A;
    testsupport::legacyEntry(f, "MAININFO", mainInfo);
    testsupport::legacyEntry(f, "DVS-168", old.qbytes());
    const auto file = LegacyConfigFile::parse(f.d);
    ASSERT_TRUE(file);
    ConfigImage image;
    LegacySideData side;
    dvs168::convertLegacy(image, *file, 0x0006005A, side);
    const auto r = image.record(Section::Dvs168Config);
    EXPECT_EQ(reciptest::slice(r, 0, 8), Image(8).at(0, "01 00 00 00 02 00 00 00").bytes());
    EXPECT_EQ(reciptest::le32(r, 8), 0u);
    EXPECT_EQ(reciptest::le32(r, 8 + 12), ip(10, 0, 0, 1));  // no token: the address
    EXPECT_EQ(reciptest::le32(r, 8 + kE), 0u);
    EXPECT_EQ(entryOf(r, 2), defaultEntryBytes().bytes());

    // Without the entry the record keeps its defaults.
    Image defaults(dvs168::kLength);
    dvs168::defaults(defaults);
    testsupport::Bytes g = testsupport::legacyHeader("Tempesta MANAGEMENT SOFTWARE CONFIG", 6, 0x5A, 2);
    testsupport::legacyEntry(g, "MAININFO", mainInfo);
    testsupport::legacyEntry(g, "DVS-168", old.qbytes().left(8575));
    dvs168::convertLegacy(image, *LegacyConfigFile::parse(g.d), 0x0006005A, side);
    EXPECT_EQ(reciptest::slice(image.record(Section::Dvs168Config), 0, dvs168::kLength), defaults.bytes());
}

TEST(Dvs168Fields, DumpShowsServersButNeverPasswords)
{
    const Image r = recordWith({eacEntry()});
    const QJsonObject o = dvs168::fields(r);
    const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    // Searching the whole JSON text catches the password under any key; passwordSet only tells
    // that there is one.
    EXPECT_FALSE(json.contains("secret")) << json.constData();
    const QJsonObject s = o["servers"].toArray().at(0).toObject();
    EXPECT_EQ(s["ipAddress"].toString(), "10.1.2.3");
    EXPECT_EQ(s["tcpPort"].toInt(), 4098);
    EXPECT_EQ(s["deviceName"].toString(), "Evertz-1");
    EXPECT_TRUE(s["passwordSet"].toBool());
    const QJsonArray list = s["recipients"].toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).toInt(), 1001);
    EXPECT_EQ(list.at(1).toInt(), 503);
    EXPECT_EQ(o["serverCount"].toInt(), 1);
}
