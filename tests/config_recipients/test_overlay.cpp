// OverlayConfig: the overlay devices and their shared display settings -
// defaults, range rules, editor operations, the 864-byte device form and the
// older file form.
#include "recipient_bytes.h"
#include "support/file_builders.h"

#include "common/factory.h"
#include "config/config_file.h"
#include "config/panorific_config.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace tempesta::config;
using reciptest::Image;
using reciptest::ip;

namespace {

// The record is an 8-byte head, then fifteen device blocks, then one display block of the same 864
// bytes. The display block therefore starts at 8 + 15 * 864 = 12968, and every offset used below
// counts from the start of its own block.
constexpr size_t kB = 864;
constexpr size_t kDisplayAt = 8 + 15 * kB;

// The 128-byte list that a device holds at offset 60 when nothing is picked: a first word of 0 and
// FF in all the rest.
Image allList()
{
    Image l(128, 0xFF);
    l.le32(0, 0);
    return l;
}

// A block with no device in it is not all zeros. Numbers are stored low byte first, so FD E9 at 8
// is port 59901, FE E9 at 44 is 59902 and 40 1F at 52 is 8000. The address at 4 stays 0, and that
// is what marks the block as unused.
Image defaultDeviceBytes()
{
    Image d(kB);
    d.at(0, "06 00 00 00").at(8, "FD E9 00 00").at(44, "FE E9 00 00").at(52, "40 1F 00 00").at(56, "01 00 00 00");
    d.put(60, allList());
    d.shortString(188, overlay::factoryAccessText1()).shortString(316, overlay::factoryAccessText2());
    d.at(572, "01 00 00 00").at(588, "FF 10 10 10").at(592, "01 00 00 00").at(736, "01 00 00 00");
    d.at(844, "0A 00 00 00 0A 00 00 00").at(856, "0A 00 00 00 90 01 00 00");
    return d;
}

// The words from 744 are 400 and 440, then 2 at 752. The loop at the end writes four more copies
// of the three colours at 772, one every 12 bytes from 792, so together they end at 840.
Image defaultDisplayBytes()
{
    Image p(kB);
    p.at(736, "01 00 00 00 01 00 00 00 90 01 00 00 B8 01 00 00 02 00 00 00 00 00 00 00");
    p.at(760, "01 00 00 00 02 00 00 00 1E 00 00 00");
    p.at(772, "FF DD DD DD FF 10 10 D0 FF 10 10 10");
    p.at(784, "02 00 00 00 1E 00 00 00");
    for (size_t i = 0; i < 4; ++i)
        p.at(792 + 12 * i, "FF DD DD DD FF 10 10 D0 FF 10 10 10");
    return p;
}

// 192.168.1.50:59901 "Lobby", streaming audio, GPI-2, full screen on a dark
// blue-grey, 720 lines, alert image at 100,200.
Image lobbyDevice()
{
    // Builds on the defaults, so only the fields named here differ. A colour is stored with its
    // opacity byte first and then blue, green and red: FF 60 40 20 is an opaque colour with red
    // 20, green 40 and blue 60.
    Image d = defaultDeviceBytes();
    d.at(0, "01 00 00 00").at(4, "C0 A8 01 32").shortString(12, "Lobby").at(48, "C0 A8 01 32");
    d.at(576, "01 00 00 00").at(584, "01 00 00 00").at(588, "FF 60 40 20").at(592, "02 00 00 00");
    d.at(840, "01 00 00 00 64 00 00 00 C8 00 00 00");
    return d;
}

// Differs from the defaults in fields that the unit form has to take from the display block and
// not from the device. The twelve colours each get their own low byte, so a swapped or skipped one
// shows up in the comparison.
Image sampleDisplay()
{
    Image p = defaultDisplayBytes();
    p.at(0, "0A 00 00 00").at(604, "01 00 00 00").at(752, "03 00 00 00").at(760, "05 00 00 00");
    p.at(784, "01 00 00 00 28 00 00 00");
    for (uint8_t i = 0; i < 12; ++i)
        p.le32(792 + 4 * i, 0x11223300u + i);
    return p;
}

// The unit form of lobbyDevice() with sampleDisplay(), written out by hand.
Image lobbyUnit()
{
    Image u(kB);
    u.at(0, "00 00 00 0B C0 A8 01 32 00 00 E9 FD").chars(12, "Lobby");
    u.at(44, "00 00 E9 FE C0 A8 01 32 00 00 1F 40 00 00 00 01 00 00 00 00").fill(64, 124, 0xFF);
    u.chars(188, overlay::factoryAccessText1()).chars(316, overlay::factoryAccessText2());
    u.at(572, "00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01 FF 20 40 60 00 00 00 02");
    u.at(604, "00 00 00 01");
    u.at(736, "00 00 00 01 00 00 00 01 00 00 01 90 00 00 01 B8");
    u.at(752, "00 00 00 B4");  // speed 3 on 720 lines
    u.at(760, "00 00 00 05 00 00 00 02 00 00 00 1E");
    u.at(772, "FF DD DD DD FF D0 10 10 FF 10 10 10 00 00 00 01 00 00 00 28");
    for (uint8_t i = 0; i < 12; ++i)
        u.byte(792 + 4 * i, i).at(793 + 4 * i, "11 22 33");
    u.at(840, "00 00 00 01 00 00 00 64 00 00 00 C8 00 00 00 00 00 00 00 0A 00 00 01 90");
    return u;
}

// Lays the given blocks over a default record. The final sanitize is needed because it writes the
// in-use flag and the device count into the head; without it the head would still say that the
// record is empty.
Image recordWith(const std::vector<Image>& devices, const Image& display = defaultDisplayBytes())
{
    Image r(overlay::kLength);
    overlay::defaults(r);
    for (size_t i = 0; i < devices.size(); ++i)
        r.put(8 + i * kB, devices[i]);
    r.put(kDisplayAt, display);
    overlay::sanitize(r);
    return r;
}

// Returns a copy, so a block taken before an edit can still be compared with the record
// afterwards.
std::vector<uint8_t> blockOf(std::span<const uint8_t> r, size_t i) { return reciptest::slice(r, 8 + i * kB, kB); }

// The ip() helper puts the first number of the address in the lowest byte, so writing it with le32
// leaves the four bytes in reading order.
Image deviceAt(uint8_t last, uint32_t port = 59901)
{
    Image d = defaultDeviceBytes();
    d.le32(4, ip(10, 0, 0, last)).le32(8, port);
    return d;
}

}  // namespace

// Compares the first text with its build setting and otherwise checks only the length of both,
// which keeps the texts themselves out of the test source.
TEST(Overlay, AccessTextsComeFromTheBuildSettings)
{
    EXPECT_EQ(overlay::factoryAccessText1(), tempesta::factory::value("overlay.access1"));
    EXPECT_EQ(overlay::factoryAccessText1().size(), 7u);
    EXPECT_EQ(overlay::factoryAccessText2().size(), 7u);
}

TEST(Overlay, Defaults)
{
    // The buffer starts as 0xEE so that a byte which defaults() fails to write is noticed. The
    // expected head is all zero, as no device is in use.
    Image r(overlay::kLength, 0xEE);
    overlay::defaults(r);
    Image expected(overlay::kLength);
    for (size_t i = 0; i < 15; ++i)
        expected.put(8 + i * kB, defaultDeviceBytes());
    expected.put(kDisplayAt, defaultDisplayBytes());
    EXPECT_EQ(r.bytes(), expected.bytes());
    // The defaults must already satisfy every range rule; otherwise an untouched record would
    // change each time it is sanitized.
    overlay::sanitize(r);
    EXPECT_EQ(r.bytes(), expected.bytes());
}

TEST(Overlay, DisplaySanitizeTable)
{
    struct Case {
        size_t offset;
        uint32_t in, out;
    };
    const std::vector<Case> cases = {
        {760, 0, 1},     {760, 99, 99},   {760, 100, 1},  // crawl repeat
        {768, 41, 30},   {768, 8, 8},     {768, 7, 30},   // static text size
        {788, 80, 80},   {788, 81, 30},                   // crawl size
        {744, 0, 400},   {744, 479, 479}, {744, 480, 400},
        {748, 478, 478}, {748, 479, 440}, {752, 10, 10},
        {752, 11, 2},    {752, 0, 2},     {764, 3, 3},
        {764, 4, 2},     {784, 0, 2},     {0, 0xFF, 0x0E},
        {600, 5, 0},     {604, 7, 1},     {740, 0, 1},
        {756, 9, 0},     {736, 7, 7},     {772, 0x12345678, 0x12345678},  // carried
    };
    for (const Case& c : cases) {
        Image p = defaultDisplayBytes();
        p.le32(c.offset, c.in);
        overlay::sanitizeDisplay(p);
        EXPECT_EQ(reciptest::le32(p, c.offset), c.out) << "offset " << c.offset << " in " << c.in;
    }
}

TEST(Overlay, DeviceSanitizeTable)
{
    struct Case {
        size_t offset;
        uint32_t in, out;
    };
    const std::vector<Case> cases = {
        {0, 0xFF, 0x0F}, {44, 0, 59902}, {44, 70000, 59902}, {44, 65535, 65535}, {48, 0, ip(192, 168, 1, 50)},
        {52, 1, 8000},   {572, 0, 1},    {576, 7, 1},        {580, 2, 1},        {592, 4, 1},
        {592, 3, 3},     {596, 9, 0},    {600, 9, 0},        {736, 0, 1},        {740, 9, 0},
        {836, 9, 0},     {840, 3, 1},    {844, 850, 850},    {844, 851, 10},     {848, 480, 10},
        {852, 4, 1},     {856, 0, 10},   {860, 480, 400},    {860, 479, 479},
    };
    for (const Case& c : cases) {
        Image d = lobbyDevice();
        d.le32(c.offset, c.in);
        overlay::sanitizeDevice(d);
        EXPECT_EQ(reciptest::le32(d, c.offset), c.out) << "offset " << c.offset << " in " << c.in;
    }
}

TEST(Overlay, BackgroundIsOpaqueOnlyWithFullScreenReplacement)
{
    // The opacity byte is the lowest byte of the word. With the switch at 584 off it is forced to
    // 00, and with any non-zero value there, such as 5, it is forced to FF; the colour itself
    // stays as it was.
    Image d = lobbyDevice();
    d.le32(584, 0);
    overlay::sanitizeDevice(d);
    EXPECT_EQ(reciptest::le32(d, 588), 0x20406000u);
    d.le32(584, 5).le32(588, 0x20406000);
    overlay::sanitizeDevice(d);
    EXPECT_EQ(reciptest::le32(d, 588), 0x204060FFu);
}

TEST(Overlay, TextsAreForcedAndBadDevicesBecomeDefault)
{
    Image d = lobbyDevice();
    d.shortString(188, "guessed").shortString(316, "other").shortString(444, "x").shortString(608, "y");
    overlay::sanitizeDevice(d);
    EXPECT_EQ(d.bytes(), lobbyDevice().bytes());

    for (auto [address, port] : {std::pair<uint32_t, uint32_t>{0, 59901},
                                 {0xFFFFFFFF, 59901},
                                 {ip(10, 0, 0, 1), 0},
                                 {ip(10, 0, 0, 1), 65536}}) {
        Image bad = lobbyDevice();
        bad.le32(4, address).le32(8, port);
        overlay::sanitizeDevice(bad);
        EXPECT_EQ(bad.bytes(), defaultDeviceBytes().bytes());
    }
}

TEST(Overlay, BlocksEightToFourteenStayDefaultAndTheHeadCounts)
{
    Image r(overlay::kLength);
    overlay::defaults(r);
    // Only the first eight blocks may hold a device, so the one in block 9 is wiped. Blocks 0 and
    // 2 remain, and the head reads flag 1 and count 2: it counts devices in use, not the highest
    // block.
    r.put(8, lobbyDevice()).put(8 + 2 * kB, deviceAt(7)).put(8 + 9 * kB, deviceAt(9));
    overlay::sanitize(r);
    EXPECT_EQ(blockOf(r, 9), defaultDeviceBytes().bytes());
    EXPECT_EQ(reciptest::slice(r, 0, 8), Image(8).at(0, "01 00 00 00 02 00 00 00").bytes());
}

// A device is its address and port: a second output of one box on another
// port is a device of its own and must not overwrite the first.
TEST(OverlayEditor, SameAddressAndPortIsADuplicate)
{
    Image r = recordWith({});
    EXPECT_EQ(overlay::put(r, lobbyDevice()), 0);
    const uint32_t lobbyPort = reciptest::le32(lobbyDevice().bytes(), 8);
    Image otherPort = lobbyDevice();
    otherPort.le32(8, 60000).shortString(12, "Second output");
    EXPECT_EQ(overlay::put(r, otherPort), 1);
    EXPECT_EQ(overlay::name(overlay::block(std::span<const uint8_t>(r), 0)), "Lobby");
    EXPECT_EQ(overlay::findDuplicate(r, ip(192, 168, 1, 50), 60000), 1);
    EXPECT_EQ(overlay::findDuplicate(r, ip(192, 168, 1, 50), lobbyPort, 0), -1);

    Image samePort = lobbyDevice();
    samePort.shortString(12, "Renamed");
    EXPECT_EQ(overlay::put(r, samePort, 2), -1);  // the same device twice is refused
    EXPECT_EQ(overlay::put(r, samePort), 0);      // replaces the device with that address and port
    EXPECT_EQ(overlay::name(overlay::block(std::span<const uint8_t>(r), 0)), "Renamed");
    EXPECT_EQ(overlay::devicesInUse(r), 2u);
    for (uint8_t i = 2; i < 8; ++i)
        EXPECT_EQ(overlay::put(r, deviceAt(i)), int(i));
    EXPECT_EQ(overlay::put(r, deviceAt(99)), -1);  // eight devices at most
    EXPECT_EQ(overlay::put(r, deviceAt(99), 8), -1);

    EXPECT_FALSE(overlay::removeDevice(r, ip(192, 168, 1, 50), 1234));
    EXPECT_TRUE(overlay::removeDevice(r, ip(192, 168, 1, 50), 60000));
    EXPECT_EQ(overlay::name(overlay::block(std::span<const uint8_t>(r), 0)), "Renamed");
}

TEST(OverlayEditor, RemoveCompacts)
{
    Image r = recordWith({deviceAt(1), deviceAt(2), deviceAt(3)});
    const auto third = blockOf(r, 2);
    // Devices behind the removed one move down a block, and the block freed at the end becomes
    // default again.
    overlay::remove(r, 0);
    EXPECT_EQ(blockOf(r, 1), third);
    EXPECT_EQ(blockOf(r, 2), defaultDeviceBytes().bytes());
    EXPECT_EQ(reciptest::le32(r, 4), 2u);
    EXPECT_TRUE(overlay::removeDevice(r, ip(10, 0, 0, 3), reciptest::le32(third, 8)));
    EXPECT_EQ(reciptest::le32(r, 4), 1u);
    // An index of -1 empties the table here: the one device still left goes and the in-use flag
    // drops to 0.
    overlay::remove(r, -1);
    EXPECT_EQ(reciptest::le32(r, 0), 0u);
}

TEST(OverlayEditor, ListCells)
{
    Image d = lobbyDevice();
    EXPECT_EQ(overlay::resolutionText(d), "720");
    EXPECT_EQ(overlay::inputTriggersText(d), "GPI-2, Alert");
    // Word 592 picks the resolution: 1 is 525, 2 is 720 and 3 is 1080 lines. Words 576, 580, 840
    // and 852 each add one name to the trigger text, and "None" appears when they are all off.
    d.le32(592, 3).le32(576, 0).le32(840, 0);
    EXPECT_EQ(overlay::resolutionText(d), "1080");
    EXPECT_EQ(overlay::inputTriggersText(d), "None");
    d.le32(592, 1).le32(580, 1).le32(852, 1);
    EXPECT_EQ(overlay::resolutionText(d), "525");
    EXPECT_EQ(overlay::inputTriggersText(d), "GPI-4, Station ID");
}

TEST(OverlayUnit, DeviceFormWithTheDisplaySettings)
{
    EXPECT_EQ(reciptest::vec(overlay::encodeDevice(lobbyDevice(), sampleDisplay())), lobbyUnit().bytes());
}

TEST(OverlayUnit, FiveDevicesGoInTwoPagesNoneInOne)
{
    std::vector<Image> five;
    for (uint8_t i = 1; i <= 5; ++i)
        five.push_back(deviceAt(i));
    // A page is a length word, an offset word and the payload. Up to four devices go in a page,
    // and the first page also carries the 8-byte head: 8 + 4 * 864 = 3464, or 0x0D88. The second
    // page starts at that offset and holds the fifth device.
    const auto pages = overlay::encodePages(recordWith(five));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size(), 16 + 4 * 864);
    EXPECT_EQ(pages[0].left(16).toHex(' '), QByteArray("00 00 0d 88 00 00 00 00 00 00 00 01 00 00 00 05"));
    EXPECT_EQ(pages[1].size(), 8 + 864);
    EXPECT_EQ(pages[1].left(8).toHex(' '), QByteArray("00 00 03 60 00 00 0d 88"));
    EXPECT_EQ(pages[1].mid(8 + 4, 4).toHex(' '), QByteArray("0a 00 00 05"));

    // With no device there is still one page, holding just the zero head, so that the unit learns
    // that its list is empty.
    const auto none = overlay::encodePages(recordWith({}));
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].toHex(' '), QByteArray("00 00 00 08 00 00 00 00 00 00 00 00 00 00 00 00"));
}

TEST(OverlayUnit, DecodingTakesDevicesAndTheDisplaySettingsBack)
{
    Image reply(8 + 4 * kB);
    reply.at(0, "00 00 00 01 00 00 00 01").put(8, lobbyUnit());
    Image r = recordWith({deviceAt(5), deviceAt(6)});
    const auto count = overlay::decodePage(r, 0, 4, reply.qbytes());
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, 1u);
    Image expected = lobbyDevice();
    expected.at(0, "0B");  // the board keeps the display options in the device word
    EXPECT_EQ(blockOf(r, 0), expected.bytes());
    EXPECT_EQ(blockOf(r, 1), defaultDeviceBytes().bytes());
    EXPECT_EQ(reciptest::slice(r, kDisplayAt, kB), sampleDisplay().bytes());
    EXPECT_EQ(reciptest::slice(r, 0, 8), Image(8).at(0, "01 00 00 00 01 00 00 00").bytes());
}

TEST(OverlayUnit, ShortReplyBadRangeAndHugeCount)
{
    Image r = recordWith({lobbyDevice()});
    const auto before = r.bytes();
    // A reply one byte too short is refused, and so is a range of blocks 4 to 8, which runs past
    // the eight usable ones. In both cases the record must stay byte for byte the same.
    EXPECT_FALSE(overlay::decodePage(r, 0, 4, QByteArray(8 + 4 * 864 - 1, '\0')));
    EXPECT_FALSE(overlay::decodePage(r, 4, 5, QByteArray(5 * 864, '\0')));
    EXPECT_EQ(r.bytes(), before);
    Image head(8);
    // C8 in the lowest byte of the count means 200 devices, which is returned as 8. Asking for no
    // blocks reads only the head.
    head.at(7, "C8");
    EXPECT_EQ(overlay::decodePage(r, 0, 0, head.qbytes()), 8u);
    overlay::resetDevicesFrom(r, 0);
    EXPECT_EQ(blockOf(r, 0), defaultDeviceBytes().bytes());
}

TEST(OverlayLegacy, DisplayEntryAndDeviceRecords)
{
    Image panr(268);
    panr.at(136, "04 00 00 00");      // options, folded into every device
    panr.le32(156, 300);              // -> the display's static text position
    panr.le32(172, 7);                // -> the display's crawl repeat
    panr.le32(244, 1).le32(248, 55);  // -> the devices' alert image and its x
    Image devs(4512);
    Image rec(564);
    rec.at(0, "01 00 00 00").at(4, "0A 00 00 07").le32(8, 59901).le32(12, 59950);
    rec.le32(24, 1).le32(28, 1001).fill(32, 124, 0xFF).shortString(380, "Old Lobby");
    rec.le32(540, 1).le32(544, 1);  // fixed, GPI-2
    devs.put(0, rec);
    testsupport::Bytes f = testsupport::legacyHeader("Aurorine PC CONFIG DATABASE", 6, 0x5B, 3);
    QByteArray mainInfo(269, '\0');
    mainInfo[0] = 6;
    mainInfo[2] = 0x5B;
    testsupport::legacyEntry(f, "MAININFO", mainInfo);
    testsupport::legacyEntry(f, "PANR DSP", panr.qbytes());
    testsupport::legacyEntry(f, "PNR DEVS", devs.qbytes());
    const auto file = LegacyConfigFile::parse(f.d);
    ASSERT_TRUE(file);
    ConfigImage image;
    LegacySideData side;
    overlay::convertLegacy(image, *file, 0x0006005B, side);
    const auto r = image.record(Section::OverlayConfig);
    const auto d = reciptest::slice(r, 8, kB);
    EXPECT_EQ(reciptest::le32(d, 0), 0x05u);
    EXPECT_EQ(reciptest::le32(d, 4), ip(10, 0, 0, 7));
    EXPECT_EQ(reciptest::le32(d, 44), 59950u);
    EXPECT_EQ(reciptest::le32(d, 56), 1u);
    EXPECT_EQ(reciptest::le32(d, 60), 1001u);
    EXPECT_EQ(overlay::name(d), "Old Lobby");
    EXPECT_EQ(reciptest::le32(d, 576), 1u);
    EXPECT_EQ(reciptest::le32(d, 840), 1u);
    EXPECT_EQ(reciptest::le32(d, 844), 55u);
    EXPECT_EQ(reciptest::slice(d, 188, 8), Image(8).shortString(0, overlay::factoryAccessText1()).bytes());
    EXPECT_EQ(blockOf(r, 1), defaultDeviceBytes().bytes());
    EXPECT_EQ(reciptest::le32(r, kDisplayAt + 744), 300u);
    EXPECT_EQ(reciptest::le32(r, kDisplayAt + 760), 7u);
    EXPECT_EQ(reciptest::le32(r, kDisplayAt + 588 + 136), 0u);  // the options word moved out
    EXPECT_EQ(reciptest::le32(r, 4), 1u);

    // "PNR DEVS" alone converts nothing.
    testsupport::Bytes g = testsupport::legacyHeader("Aurorine PC CONFIG DATABASE", 6, 0x5B, 2);
    testsupport::legacyEntry(g, "MAININFO", mainInfo);
    testsupport::legacyEntry(g, "PNR DEVS", devs.qbytes());
    overlay::convertLegacy(image, *LegacyConfigFile::parse(g.d), 0x0006005B, side);
    EXPECT_EQ(reciptest::le32(image.record(Section::OverlayConfig), 4), 0u);
}

TEST(OverlayFields, DumpLeavesTheAccessTextsOut)
{
    const Image r = recordWith({lobbyDevice()}, sampleDisplay());
    const QJsonObject o = overlay::fields(r);
    const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    // Only the fact that the texts are set may appear in the dump, as accessTextsSet; the text
    // itself must not occur anywhere in the JSON.
    EXPECT_FALSE(json.contains(QByteArray::fromStdString(overlay::factoryAccessText1()))) << json.constData();
    const QJsonObject d = o["devices"].toArray().at(0).toObject();
    EXPECT_EQ(d["ipAddress"].toString(), "192.168.1.50");
    EXPECT_EQ(d["resolution"].toString(), "720");
    EXPECT_TRUE(d["accessTextsSet"].toBool());
    EXPECT_EQ(o["display"].toObject()["crawlRepeat"].toInt(), 5);
}
