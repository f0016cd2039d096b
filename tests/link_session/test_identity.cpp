// The identity read at every connection, the About text and the unit's
// clock and mode controls.
#include "common/bytes.h"
#include "common/clock.h"
#include "common/device_time.h"
#include "config/main_config.h"
#include "config/system_config.h"
#include "link_rig.h"

using namespace linkrig;
using namespace tempesta::link;
namespace bi = tempesta::config::board_info;

namespace {

// Warnings are told apart by the title of their message box, so these must match the titles word
// for word.
const QString kVersionWarning = "Tempesta Version Error";
const QString kNetworkWarning = "Linkbay Version Error";

// Works on the site image that the link code fills, so that the stored record, the labels and the
// message boxes can be compared with what the unit sent.
class Identity : public Rig {
protected:
    // A view into the image and not a copy: writing through it changes the record, and it shows
    // what later reads put there.
    std::span<uint8_t> board() { return image.record(config::Section::BoardInfo); }
    int warnings(const QString& title) const
    {
        return int(
            std::count_if(host.shown.begin(), host.shown.end(), [&](const auto& s) { return s.title == title; }));
    }
};

}  // namespace

// The record keeps its numbers little-endian, so each number is turned round while single bytes
// and byte strings are copied as they are. Wire bytes 00 08 00 05 become the value 0x00080005,
// version 8.05, and 00 00 EA 07 becomes port 59911. The record starts out as 0xEE to make a field
// that was not written show up.
TEST(IdentityData, DecodesTheWireLayout)
{
    // Hand-made 60-byte identity: numbers big-endian on the wire.
    const std::vector<uint8_t> wire = {0x00, 0x03, 0x00, 0x02, 0x00, 0x01, 0x00, 0x05, 0x00, 0x08, 0x00, 0x05,
                                       0x00, 0x08, 0x00, 0x01, 0x1A, 0x2B, 0x3C, 0x4D, 0x00, 0x00, 0x00, 0x09,
                                       0x04, 0x01, 0x02, 0x05, 0x26, 0x68, 0x05, 0xB7, 0x00, 0x03, 0x00, 0x05,
                                       0x7F, 0x00, 0x00, 0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0x11, 0x22, 0x33, 0x44,
                                       0x00, 0x00, 0xEA, 0x07, 0x00, 0x00, 0x00, 0x12, 0x34, 0x56, 0x42, 0x43};
    std::vector<uint8_t> r(60, 0xEE);
    ASSERT_TRUE(DecodeIdentityData(r, wire));
    EXPECT_EQ(bytes::le32(r, bi::kBootLoaderVersion), 0x00030002u);
    EXPECT_EQ(bytes::le32(r, bi::kApplicationVersion), 0x00080005u);
    EXPECT_EQ(bytes::le32(r, bi::kUniqueId), 0x1A2B3C4Du);
    EXPECT_EQ(bytes::le32(r, bi::kOptionsWord), 9u);
    EXPECT_EQ(r[bi::kUnitType], 4);
    EXPECT_EQ(r[bi::kManualMode], 1);
    EXPECT_EQ(r[bi::kExpansionBoard], 2);
    EXPECT_EQ(r[bi::kTimeZone], 5);
    EXPECT_EQ(bytes::le32(r, bi::kClock), 0x266805B7u);
    EXPECT_EQ(bytes::le32(r, bi::kNetworkBoardVersion), 0x00030005u);
    // The address and the reserved words keep their byte order.
    EXPECT_EQ((std::vector<uint8_t>(r.begin() + 36, r.begin() + 48)),
              (std::vector<uint8_t>{0x7F, 0, 0, 1, 0xAA, 0xBB, 0xCC, 0xDD, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(bytes::le32(r, bi::kNetworkBoardTcpPort), 59911u);
    EXPECT_EQ((std::vector<uint8_t>(r.begin() + 52, r.begin() + 58)),
              (std::vector<uint8_t>{0, 0, 0, 0x12, 0x34, 0x56}));
    EXPECT_EQ(bytes::le16(r, bi::kModelCode), 0x4243);

    // One byte short: no identity, nothing touched.
    std::vector<uint8_t> untouched(60, 0xEE);
    EXPECT_FALSE(DecodeIdentityData(untouched, std::span(wire).first(59)));
    EXPECT_EQ(untouched, std::vector<uint8_t>(60, 0xEE));
}

// The short form has 12 bytes: application version, two bytes that are passed over, DSP version,
// flags and identifier, all big-endian. 06 5A is 6.90, since 0x5A is 90. Of the versions tried,
// 6.00 and 6.90 are taken, while 5.99 and 6.96 clear every field. An identifier out of range
// clears only itself.
TEST(IdentityData, ShortIdentityChecks)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> wire;
        ShortIdentity expected;
    };
    const Case cases[] = {
        {"6.90 with network board",
         {0x06, 0x5A, 0, 0, 0x01, 0x05, 0x80, 0x01, 0x1A, 0x2B, 0x3C, 0x4D},
         {0x065A, 0x0105, 0x8001, 0x1A2B3C4D}},
        {"identifier out of range",
         {0x06, 0x00, 0, 0, 0x01, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01},
         {0x0600, 0x0105, 0x0001, 0}},
        {"5.99 is cleared", {0x05, 0x63, 0, 0, 0x01, 0x05, 0x80, 0x01, 0x1A, 0x2B, 0x3C, 0x4D}, {}},
        {"6.96 is cleared", {0x06, 0x60, 0, 0, 0x01, 0x05, 0x80, 0x01, 0x1A, 0x2B, 0x3C, 0x4D}, {}},
        {"11 bytes read as zeros", {0x06, 0x5A, 0, 0, 0x01, 0x05, 0x80, 0x01, 0x1A, 0x2B, 0x3C}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShortIdentity id = DecodeShortIdentity(c.wire);
        EXPECT_EQ(id.application, c.expected.application);
        EXPECT_EQ(id.dsp, c.expected.dsp);
        EXPECT_EQ(id.flags, c.expected.flags);
        EXPECT_EQ(id.uniqueId, c.expected.uniqueId);
    }
}

// A known model code decides the name. With an unknown one the unit type does, which is why type 3
// gives Nimbix here. Each part of the text is followed by an empty line, and the address line
// appears only with a network board.
TEST(IdentityText, ModelNamesAndBoardLines)
{
    std::vector<uint8_t> r(60, 0);
    bytes::setLe32(r, bi::kApplicationVersion, 0x00080005);
    bytes::setLe32(r, bi::kUniqueId, 0x00ABCDEF);
    r[bi::kUnitType] = 3;
    bytes::setLe16(r, bi::kModelCode, 0x1234);  // unknown: the type decides
    EXPECT_EQ(IdentityText(r), (QStringList{"Nimbix Version 8.05, Unique Identifier = 00ABCDEF", "",
                                            "Expansion Board Not Installed", ""}));

    bytes::setLe16(r, bi::kModelCode, bi::kModelTempesta);
    r[bi::kExpansionBoard] = 3;
    bytes::setLe32(r, bi::kNetworkBoardVersion, 0x00030005);
    // The first part of the address is in the lowest byte: C0 A8 00 01 in memory reads
    // 192.168.0.1.
    bytes::setLe32(r, bi::kNetworkBoardIp, 0x0100A8C0);
    bytes::setLe32(r, bi::kNetworkBoardTcpPort, 59911);
    const uint8_t mac[] = {0x00, 0x0A, 0x0B, 0xC1, 0xD2, 0xE3};
    std::copy(std::begin(mac), std::end(mac), r.begin() + bi::kMacAddress);
    EXPECT_EQ(IdentityText(r),
              (QStringList{"Tempesta Version 8.05, Unique Identifier = 00ABCDEF", "",
                           "Linkbay Board (NO MODEM) Installed, Version 3.05",
                           "    IP Address 192.168.0.1, TCP Port 59911, MAC Address 00:0A:0B:C1:D2:E3", ""}));
    r[bi::kUnitType] = 9;
    bytes::setLe16(r, bi::kModelCode, 0);
    EXPECT_EQ(ModelName(r), "Aurorine");
}

// One connection is enough to fill the record, mark it for saving and set both labels. A unit of
// this version gives the full identity, so the short query is not sent.
TEST_F(Identity, CurrentUnitFillsBoardInfoAndLabels)
{
    sim::Options o;
    o.manualMode = true;
    o.identity.type = 5;
    startTcp(o);
    dev->ConnectClick();
    ASSERT_TRUE(dev->connected());
    const auto r = board();
    EXPECT_EQ(bytes::le32(r, bi::kApplicationVersion), 0x00080005u);
    EXPECT_EQ(bytes::le32(r, bi::kUniqueId), 0x1A2B3C4Du);
    EXPECT_EQ(r[bi::kExpansionBoard], 2);
    EXPECT_EQ(bytes::le32(r, bi::kNetworkBoardTcpPort), unit->tcpPort());
    // Bytes 52 to 57 of the record are the MAC address.
    EXPECT_EQ(r[bi::kMacAddress + 3], 0x12);  // the maker's block is kept
    EXPECT_TRUE(image.changed(config::Section::BoardInfo));
    EXPECT_TRUE(image.unsavedChanges());
    EXPECT_EQ(host.modeLabel, "Manual Mode");
    EXPECT_EQ(host.typeLabel, "Decoder Only");
    EXPECT_EQ(countOf(cmd::kQueryVersionSystem), 0);
    EXPECT_EQ(warnings(kVersionWarning) + warnings(kNetworkWarning), 0);
}

// 0x5C is 92, so this unit is at 6.92, a version that gets the warning. The second click reads the
// identity again but does not repeat the warning; only a disconnect makes the next connection warn
// anew.
TEST_F(Identity, VersionWarningOncePerConnection)
{
    sim::Options o;
    o.identity.applicationVersion = 0x0006005C;  // 6.92
    startTcp(o);
    dev->ConnectClick();
    ASSERT_TRUE(dev->connected());
    EXPECT_EQ(warnings(kVersionWarning), 1);
    // 6.92 answers the full identity: no short query.
    EXPECT_EQ(countOf(cmd::kQueryVersionSystem), 0);

    dev->ConnectClick();
    ASSERT_TRUE(dev->connected());
    EXPECT_EQ(countOf(cmd::kQueryIdentity), 2);
    EXPECT_EQ(warnings(kVersionWarning), 1);

    dev->click_disconnect();
    dev->ConnectClick();
    EXPECT_EQ(warnings(kVersionWarning), 2);
}

// The two warnings do not depend on each other. 6.95 is new enough to pass, while network board
// version 3.04 is one step below the 3.05 that passes elsewhere.
TEST_F(Identity, OldNetworkBoardGetsItsWarning)
{
    sim::Options o;
    o.identity.applicationVersion = 0x0006005F;  // 6.95
    o.identity.networkBoardVersion = 0x00030004;
    startTcp(o);
    dev->ConnectClick();
    EXPECT_EQ(warnings(kNetworkWarning), 1);
    EXPECT_EQ(warnings(kVersionWarning), 0);
}

// The same 6.92 unit as in the test of the version warning. During start-up the connection is made
// as usual, only without the message box.
TEST_F(Identity, NoWarningsWhileStartingUp)
{
    sim::Options o;
    o.identity.applicationVersion = 0x0006005C;
    startTcp(o);
    host.isStartingUp = true;
    dev->ConnectClick();
    EXPECT_TRUE(dev->connected());
    EXPECT_EQ(warnings(kVersionWarning), 0);
}

// The identity query brings too few bytes, so the reader falls back on the short query and takes
// the unit type and the expansion board from its flags. As the flags tell of a network board, two
// more queries fetch that board's version and identity. The record is then put together from all
// the replies.
TEST_F(Identity, OlderUnitUsesTheShortIdentityAndAsksTheNetworkBoard)
{
    sim::Options o;
    o.generation = sim::Generation::Older;  // answers the identity query with 4 bytes
    o.olderAnswersPackets = true;
    startTcp(o);
    dev->ConnectClick();
    ASSERT_TRUE(dev->connected());
    EXPECT_EQ(countOf(cmd::kQueryVersionSystem), 1);
    EXPECT_EQ(countOf(cmd::kNetQueryVersion), 1);
    EXPECT_EQ(countOf(cmd::kNetQueryIdentity), 1);
    const auto r = board();
    EXPECT_EQ(r[bi::kUnitType], 4);        // flags bit 0
    EXPECT_EQ(r[bi::kExpansionBoard], 2);  // flags bit 15
    EXPECT_EQ(bytes::le32(r, bi::kNetworkBoardVersion), 0x00030005u);
    EXPECT_EQ(bytes::le32(r, bi::kUniqueId), 0x1A2B3C4Du);
    // 0x14 is 20, so this is version 2.20.
    EXPECT_EQ(bytes::le32(r, bi::kBootLoaderVersion), 0x00020014u);
    EXPECT_EQ((std::vector<uint8_t>(r.begin() + 52, r.begin() + 58)),
              (std::vector<uint8_t>{0, 0, 0, 0x12, 0x34, 0x56}));
    // 6.90 is below what the tool supports: cleared by sanitize, warned about.
    EXPECT_EQ(bytes::le32(r, bi::kApplicationVersion), 0u);
    EXPECT_EQ(warnings(kVersionWarning), 1);
    // An older unit's identity is not marked for saving.
    EXPECT_FALSE(image.changed(config::Section::BoardInfo));
}

// Here the fallback fails too: the identity query gives 4 bytes and the short query gets no reply.
// The record must still be written, or the data of another unit would stay in it.
TEST_F(Identity, ShortIdentityReplyIsNoReplyNotAnAllZeroRecord)
{
    sim::Options o;
    o.generation = sim::Generation::Older;
    o.olderAnswersPackets = true;
    startTcp(o);
    unit->faults().noReply = true;
    unit->faults().onlyCommand = cmd::kQueryVersionSystem.value;
    ASSERT_TRUE(dev->OpenTcp("127.0.0.1", unit->tcpPort(), 5000));
    // Filled with 0xEE so that bytes left over from before cannot pass for cleared ones.
    std::fill(board().begin(), board().end(), uint8_t(0xEE));
    ReadIdentity(*dev, image, false);
    // The 4-byte identity reply did not make a record of zeros (type 0,
    // "Decoder Only"): the unit stays an unknown encoder/decoder.
    std::vector<uint8_t> expected(60, 0);
    expected[bi::kUnitType] = 4;
    EXPECT_EQ(std::vector<uint8_t>(board().begin(), board().end()), expected);
    EXPECT_EQ(host.typeLabel, "Full Encoder/Decoder");
}

// The unit counts seconds from the start of 2000. 2020-06-01 18:30:15 UTC is 7457 days and 66615
// seconds later, 644351415 or 0x266805B7. That makes the first four bytes of the payload; the next
// two are the zone from the site's settings, not from the PC.
TEST_F(Identity, SetTimeSendsThePcClockAndTheSiteZone)
{
    startTcp();
    clock::setWallSource([] { return QDateTime(QDate(2020, 6, 1), QTime(18, 30, 15), Qt::UTC); });
    bytes::setLe16(image.record(config::Section::SystemConfig), config::system_info::kTimeZone, 5);
    const bool ok = SetTime(*dev, image, "1234");
    // The real clock is put back before the first ASSERT, which would leave the test at once and
    // keep the fixed time for the tests that follow.
    clock::setWallSource({});
    ASSERT_TRUE(ok);
    const auto* set = lastOf(cmd::kSetClock);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->payload, (std::vector<uint8_t>{0x26, 0x68, 0x05, 0xB7, 0x00, 0x05, 0x00, 0x00}));
    EXPECT_GE(set->parameter, 1000u);
    EXPECT_EQ(unit->options().timeZone, 5);
    // SetTime opens the link and a session for itself and leaves neither behind. Success shows no
    // message box.
    EXPECT_EQ(unit->openSessions(), 0);
    EXPECT_FALSE(dev->tcp().isOpen());
    EXPECT_TRUE(host.shown.empty());
}

// The text of the message box depends on the status: -3 has a text of its own, while 0 has none,
// so the operation's general message is used instead.
TEST_F(Identity, SetTimeFailureMessages)
{
    startTcp();
    unit->faults().onlyCommand = cmd::kSetClock.value;
    unit->faults().forcedStatus = -3;
    EXPECT_FALSE(SetTime(*dev, image, "1234"));
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().title, "Program Time Failed");
    EXPECT_EQ(host.shown.back().text, dev->StatusMessage(-3));

    unit->faults().forcedStatus = 0;
    EXPECT_FALSE(SetTime(*dev, image, "1234"));
    EXPECT_EQ(host.shown.back().text, "An error occurred while trying to program the clock");
    // A refused command must not keep the session from being closed.
    EXPECT_EQ(unit->openSessions(), 0);
}

// The mode goes out as a four-byte big-endian number, 1 for manual. The record and the label
// follow the unit only after it has accepted the command.
TEST_F(Identity, ModeButtons)
{
    startTcp();
    ASSERT_TRUE(SetMode(*dev, image, "1234", true));
    EXPECT_TRUE(unit->manualMode());
    EXPECT_EQ(lastOf(cmd::kSetMode)->payload, (std::vector<uint8_t>{0, 0, 0, 1}));
    EXPECT_EQ(board()[bi::kManualMode], 1);
    EXPECT_EQ(host.modeLabel, "Manual Mode");

    ASSERT_TRUE(SetMode(*dev, image, "1234", false));
    EXPECT_FALSE(unit->manualMode());
    EXPECT_EQ(host.modeLabel, "Automatic Mode");

    unit->faults().onlyCommand = cmd::kSetMode.value;
    unit->faults().forcedStatus = -7;
    EXPECT_FALSE(SetMode(*dev, image, "1234", true));
    EXPECT_EQ(host.shown.back().title, "Set Auto/Manual Mode Failed");
    EXPECT_TRUE(host.shown.back().text.startsWith("User Permissions Error"));
    // The refused switch to manual leaves the record at automatic, so the tool does not show a
    // mode the unit is not in.
    EXPECT_EQ(board()[bi::kManualMode], 0);
}

// The question comes before anything is sent, so Cancel leaves no trace at the unit. The second
// call finds no prepared answer, and the simulated host then agrees.
TEST_F(Identity, EanTestMessageAfterConfirmation)
{
    startTcp();
    host.answers.push_back(link::OperatorHost::Answer::Cancel);
    EXPECT_FALSE(EnableEanTestMessage(*dev, "1234"));
    EXPECT_EQ(unit->requestsReceived(), 0);
    EXPECT_EQ(host.shown.back().title, "Show a Test Message for the next EAN");

    EXPECT_TRUE(EnableEanTestMessage(*dev, "1234"));
    EXPECT_TRUE(unit->eanTestArmed());
    // The value that switches the test message on takes the first byte, and zeros fill the word.
    EXPECT_EQ(lastOf(cmd::kEnableEanTestMessage)->payload, (std::vector<uint8_t>{EanTestEnableValue(), 0, 0, 0}));
}

// The clock is part of the identity record, so the time is read without a logon. The link is
// opened for the read and closed after it.
TEST_F(Identity, CheckTimeShowsTheUnitClock)
{
    sim::Options o;
    o.timeZone = 0;
    startTcp(o);
    unit->setClockSeconds(644351415);  // 2020-06-01 18:30:15 UTC
    const auto text = CheckTime(*dev, image);
    ASSERT_TRUE(text.has_value());
    const uint32_t seconds = bytes::le32(board(), bi::kClock);
    // The simulated clock runs on after it is set, so a range is checked. The expected text is
    // then made from the very seconds that were read.
    EXPECT_GE(seconds, 644351415u);
    EXPECT_LT(seconds, 644351415u + 60);
    EXPECT_EQ(*text, "Current Encoder/Decoder Time: " + unit_time::DeviceTimeToText(0, seconds));
    // 1 June falls into daylight time, hence EDT and not EST for zone 0.
    EXPECT_TRUE(text->endsWith(" EDT"));
    EXPECT_EQ(host.shown.back().text, *text);
    EXPECT_FALSE(dev->tcp().isOpen());
    EXPECT_TRUE(host.pagesAreEnabled);
    // No session was needed.
    EXPECT_EQ(countOf(cmd::kLogon), 0);
}

// The third argument says that no unit is connected: the stored identity is still given as text,
// but both labels are emptied, since they describe a live unit. The same record with false fills
// them again. Neither call sends anything.
TEST_F(Identity, ShowIdentityAtRestHidesTheLabels)
{
    startTcp();
    auto r = board();
    bytes::setLe32(r, bi::kApplicationVersion, 0x00080005);
    bytes::setLe32(r, bi::kUniqueId, 0x1A2B3C4D);
    r[bi::kUnitType] = 0;
    r[bi::kManualMode] = 7;  // out of range: sanitized first
    bytes::setLe16(r, bi::kModelCode, bi::kModelAurorine);
    host.modeLabel = "stale";
    const QStringList atRest = ShowIdentity(*dev, image, true);
    EXPECT_TRUE(host.modeLabel.isEmpty());
    EXPECT_TRUE(host.typeLabel.isEmpty());
    EXPECT_EQ(atRest.front(), "Aurorine Version 8.05, Unique Identifier = 1A2B3C4D");
    ShowIdentity(*dev, image, false);
    // The mode 7 written above was set to 0 by the clean-up, which reads as automatic.
    EXPECT_EQ(host.modeLabel, "Automatic Mode");
    EXPECT_EQ(host.typeLabel, "Decoder Only");
    EXPECT_EQ(unit->requestsReceived(), 0);
}
