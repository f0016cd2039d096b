// Retrieve and Program against the simulated unit: what the unit is asked and
// sent, in which order, what the site's configuration holds afterwards, and
// what the operator is told when a step fails.
#include "link_session/link_rig.h"

#include "common/bytes.h"
#include "config/config_file.h"
#include "config/county_config.h"
#include "config/eas_config.h"
#include "config/main_config.h"
#include "config/nic_config.h"
#include "config/scte18_config.h"
#include "config/system_config.h"
#include "config/user_config.h"
#include "sim_config_store.h"
#include "transfer/compare.h"
#include "transfer/preview.h"
#include "transfer/program.h"
#include "transfer/retrieve.h"

#include <QDir>
#include <QFileInfo>

using namespace linkrig;
namespace tr = tempesta::transfer;
using config::Section;
using Outcome = tr::StepResult::Outcome;

namespace {

// Drives the transfer functions directly, without the command line, against a simulated unit over
// TCP or a serial cable. Most tests start the unit, retrieve it into image so that both hold the
// same data, make a change or add a fault, and then program or retrieve again. Checks look at the
// result, at the request log for what was sent and in which order, at the unit's store, and at the
// boxes shown to the scripted host. The constant is the station message query, which is also the
// key of that section in the store.
constexpr uint32_t kStationQuery = 0x00050009;

class TransferTest : public Rig {
protected:
    void SetUp() override
    {
        // No unit exists yet; the test picks the link and the identity with startTcp() or
        // startSerial(). The name set here outlives a retrieve, which keeps the site's own name.
        image.setAllDefaults();
        config::main_info::setSiteName(image.record(Section::MainInfo), "plant");
    }

    sim::ConfigStore& store() { return unit->configStore(); }
    void startTcp(sim::Options o = {})
    {
        // Hides the rig's method of the same name and adds the default configuration, which can be
        // loaded once the unit exists.
        Rig::startTcp(std::move(o));
        ASSERT_TRUE(unit->loadDefaultConfiguration());
    }
    void startSerial(sim::Options o = {})
    {
        Rig::startSerial(std::move(o));
        ASSERT_TRUE(unit->loadDefaultConfiguration());
    }

    tr::RetrieveResult retrieve(config::ConfigImage& into)
    {
        // confirmed skips the question box, so host.shown holds what the run itself had to say. A
        // pause of 0 spares the wait at the end.
        tr::RetrieveOptions o;
        o.confirmed = true;
        o.finishPauseMs = 0;
        return tr::RetrieveConfiguration(*dev, into, "1234", o);
    }
    // The default is the full run: backup read, sections, read-back. Turning backup off leaves out
    // the read before the first section. Questions go to the scripted host, which takes its
    // answers from host.answers.
    tr::ProgramResult program(bool backup = true, bool verify = true, bool debugMode = false)
    {
        tr::ProgramOptions o;
        o.backup = backup;
        o.verify = verify;
        o.debugMode = debugMode;
        o.boardSettleMs = 0;
        o.finishPauseMs = 0;
        o.backupFolder = dir.path() + "/Configs/archive";
        o.siteName = "plant";
        return tr::ProgramConfiguration(*dev, image, "1234", o);
    }

    // Commands the unit took in, in order, repeats of one command folded.
    std::vector<uint32_t> commandsFrom(size_t start = 0) const
    {
        // start is an index into the log. Neighbours alone are folded: A A B A becomes A B A, so a
        // section sent in pages is one entry, and a command that comes back later still shows.
        std::vector<uint32_t> out;
        const auto& log = unit->requestLog();
        for (size_t i = start; i < log.size(); ++i)
            if (out.empty() || out.back() != log[i].command)
                out.push_back(log[i].command);
        return out;
    }
    bool asked(link::CommandId id) const { return countOf(id) > 0; }
    static std::vector<uint8_t> bytesOf(const QByteArray& b) { return {b.begin(), b.end()}; }
    // An empty list gives true, so the number of steps is checked beside it.
    static bool allDone(const std::vector<tr::StepResult>& steps)
    {
        return std::all_of(steps.begin(), steps.end(), [](const auto& s) { return s.outcome == Outcome::Done; });
    }
};

TEST_F(TransferTest, CurrentUnitRoundTripStoresExactlyWhatWasSent)
{
    startTcp();
    const tr::RetrieveResult read = retrieve(image);
    ASSERT_EQ(read.outcome, tr::RetrieveResult::Outcome::Succeeded) << read.message.toStdString();
    EXPECT_TRUE(allDone(read.steps));
    EXPECT_EQ(read.steps.size(), 18u);
    EXPECT_TRUE(config::county_table::validLocation(
        config::county_table::locationNumber(image.record(Section::CountyTable), 0)));
    EXPECT_EQ(config::system_info::siteName(image.record(Section::SystemConfig)), "plant")
        << "the site keeps its own name";
    EXPECT_TRUE(image.changed(Section::CountyTable));
    EXPECT_EQ(host.progressHistory.front().maximum, 44);
    EXPECT_TRUE(host.pagesAreEnabled);
    EXPECT_EQ(unit->openSessions(), 0);

    // An edit, then the whole configuration back to the unit.
    config::station_messages::setText(image.record(Section::StationMessages), "EDITED STATION TEXT");
    // Clearing the log drops the retrieve, so that commandsFrom() below sees the program run by
    // itself.
    unit->clearRequestLog();
    const tr::ProgramResult sent = program();
    ASSERT_EQ(sent.outcome, tr::ProgramResult::Outcome::Succeeded) << sent.message.toStdString();
    EXPECT_TRUE(sent.differences.empty()) << tr::ToJson(sent.differences).size();
    EXPECT_TRUE(sent.verified);
    // The store keeps this section under its query command, in the form the unit would answer it,
    // so the bytes can be compared with the encoded section of the site.
    EXPECT_EQ(store().sections().at(kStationQuery),
              bytesOf(config::station_messages::encode(image.record(Section::StationMessages))));
    EXPECT_EQ(store().counters().endMarker, 1);
    EXPECT_EQ(store().endMarkerPayload(), (std::vector<uint8_t>{'s', 'Y', 'n', 'C'}));
    EXPECT_EQ(store().counters().scte18Close, 1);
    EXPECT_EQ(store().counters().flashStore, 1);

    // The backup is the unit as it was, in the normal file format, owner-only.
    ASSERT_FALSE(sent.backupPath.isEmpty());
    EXPECT_TRUE(QFileInfo(sent.backupPath).fileName().startsWith("plant."));
    EXPECT_TRUE(sent.backupPath.endsWith(".unit.cfg"));
    // The mask leaves the read bits of group and others; 0 means that neither is set.
    EXPECT_EQ(QFileInfo(sent.backupPath).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    config::ConfigImage backup;
    ASSERT_TRUE(config::LoadConfigFile(backup, sent.backupPath));
    // The backup is read before the first section goes, so it has the old text and not the edit.
    EXPECT_NE(config::station_messages::text(backup.record(Section::StationMessages)), "EDITED STATION TEXT");

    // The order of the program run: the unit's sections, the end marker, the
    // board's sections, the FLASH store.
    const std::vector<uint32_t> programmed = [&] {
        std::vector<uint32_t> out;
        for (const uint32_t c : commandsFrom())
            if ((c >> 16) == 4 || (c >> 16) == 13)
                out.push_back(c);
        return out;
    }();
    // Queries of the backup and the read-back have groups 5 and 14 and were dropped above. What is
    // left is eight commands of group 4, then thirteen of group 13.
    EXPECT_EQ(programmed, (std::vector<uint32_t>{0x0004000A, 0x00040009, 0x0004000B, 0x00040013, 0x0004000C, 0x0004000D,
                                                 0x0004000F, 0x00040011, 0x000D000D, 0x000D0009, 0x000D0008, 0x000D0006,
                                                 0x000D000C, 0x000D0004, 0x000D0005, 0x000D0003, 0x000D000F, 0x000D0010,
                                                 0x000D0007, 0x000D000B, 0x000D000E}));

    // Read again: the unit holds what the site holds.
    config::ConfigImage again;
    // A fresh image with the same site name: a retrieve keeps the name of the image it fills, so
    // another name here would show up as a difference.
    again.setAllDefaults();
    config::main_info::setSiteName(again.record(Section::MainInfo), "plant");
    ASSERT_EQ(retrieve(again).outcome, tr::RetrieveResult::Outcome::Succeeded);
    const auto differences = tr::Compare(image, again, tr::UnitSections());
    EXPECT_TRUE(differences.empty()) << (differences.empty() ? ""
                                                             : differences.front().section.toStdString() + " " +
                                                                   differences.front().field.toStdString());
}

TEST_F(TransferTest, AFailedRetrieveStepKeepsWhatTheSectionHeldBefore)
{
    startTcp();
    // record() gives a view into the image and not a copy: writing through it changes the image,
    // and the comparison after the run sees what the retrieve left there. The vector named before
    // is the real copy.
    auto counties = image.record(Section::CountyTable);
    bytes::setLe32(config::county_table::entry(counties, 0), config::county_table::kLocation, 1001);
    const std::vector<uint8_t> before(counties.begin(), counties.end());
    sim::Faults f;
    f.onlyCommand = 0x00050010;  // the county table query
    f.forcedStatus = -1;
    unit->faultRules().push_back(f);

    const tr::RetrieveResult r = retrieve(image);
    EXPECT_EQ(r.outcome, tr::RetrieveResult::Outcome::Failed);
    EXPECT_EQ(std::vector<uint8_t>(counties.begin(), counties.end()), before);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().title, "Get County Configuration Failed");
    EXPECT_FALSE(asked(link::cmd::kQueryGNet)) << "the steps after a failure are skipped";
    EXPECT_TRUE(host.pagesAreEnabled);
    EXPECT_EQ(unit->openSessions(), 0);

    unit->faultRules().clear();
    EXPECT_EQ(retrieve(image).outcome, tr::RetrieveResult::Outcome::Succeeded) << "a re-run completes";
}

TEST_F(TransferTest, AnOldNetworkBoardKeepsNoSnmpOrSwitches)
{
    sim::Options o;
    o.identity.networkBoardVersion = 0x00010063;  // 1.99
    startTcp(o);
    ASSERT_EQ(retrieve(image).outcome, tr::RetrieveResult::Outcome::Succeeded);
    EXPECT_FALSE(asked(link::cmd::kNetQueryIpSwitches));
    EXPECT_EQ(countOf(link::cmd::kNetQuerySnmp), 0);
    // Marked as changed although no query was sent for it. The skip is per section, and the SCTE
    // 18 query below still goes out.
    EXPECT_TRUE(image.changed(Section::SnmpConfig));
    EXPECT_TRUE(asked(link::cmd::kNetQueryScte18));
}

TEST_F(TransferTest, AnScte18HeadAboveSixtyFourReadsOnlyTheFirstTwo)
{
    startTcp();
    // The reference changes the unit's stored reply itself. With 70 in byte 7, above the limit of
    // 64, one query is sent and the paging does not go on.
    auto& copy = store().board().at(0x000E000D);
    ASSERT_GE(copy.size(), 8u);
    copy[7] = 70;
    ASSERT_EQ(retrieve(image).outcome, tr::RetrieveResult::Outcome::Succeeded);
    EXPECT_EQ(countOf(link::cmd::kNetQueryScte18), 1);
}

TEST_F(TransferTest, ProgramChecksRefuseBeforeAnythingIsSent)
{
    startTcp();
    ASSERT_EQ(retrieve(image).outcome, tr::RetrieveResult::Outcome::Succeeded);
    // The rest of the image comes from the unit and would program without complaint, so 999 is the
    // one thing the check can refuse.
    bytes::setLe32(config::county_table::entry(image.record(Section::CountyTable), 0), config::county_table::kLocation,
                   999);
    unit->clearRequestLog();
    const tr::ProgramResult r = program();
    EXPECT_EQ(r.outcome, tr::ProgramResult::Outcome::CheckFailed);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().title, "Error - Invalid Configuration");
    // Group 4 holds the commands that change the unit's settings; a query in the log would be
    // allowed here.
    for (const auto& q : unit->requestLog())
        EXPECT_NE(q.command >> 16, 4u) << "nothing is programmed";
    EXPECT_TRUE(host.pagesAreEnabled);
}

TEST_F(TransferTest, AFailedStepSaysWhatReachedTheUnitAndCanSendTheBackupBack)
{
    startTcp();
    ASSERT_EQ(retrieve(image).outcome, tr::RetrieveResult::Outcome::Succeeded);
    const std::vector<uint8_t> unitStation = store().sections().at(kStationQuery);
    config::station_messages::setText(image.record(Section::StationMessages), "NEW TEXT");
    sim::Faults f;
    f.onlyCommand = link::cmd::kSetCounties.value;
    f.forcedStatus = -3;
    unit->faultRules().push_back(f);
    // The answers are taken in order: Ok for the county error, Yes to sending the backup back, Ok
    // for a box after that.
    host.answers = {link::OperatorHost::Answer::Ok, link::OperatorHost::Answer::Yes, link::OperatorHost::Answer::Ok};

    const tr::ProgramResult r = program();
    EXPECT_EQ(r.outcome, tr::ProgramResult::Outcome::Failed);
    ASSERT_GE(host.shown.size(), 2u);
    EXPECT_EQ(host.shown[0].title, "County Configuration Error");
    EXPECT_EQ(host.shown[1].title, "Encoder/Decoder Partly Programmed");
    EXPECT_TRUE(host.shown[1].text.contains("Sent: system, audio, devices, station-messages, events"))
        << host.shown[1].text.toStdString();
    EXPECT_TRUE(host.shown[1].text.contains("counties"));
    // The backup went back: the station message is the unit's own again.
    EXPECT_EQ(store().sections().at(kStationQuery), unitStation);
    // The rule is still in force during the restore, so the counties are refused again and neither
    // pass gets as far as the end marker. The station messages go before the counties, which is
    // why they are back.
    EXPECT_EQ(store().counters().endMarker, 0) << "the end marker follows only a complete unit configuration";
    EXPECT_TRUE(host.pagesAreEnabled);
    EXPECT_EQ(unit->openSessions(), 0);

    unit->faultRules().clear();
    // An empty script leaves the host to its own default answers, with which the run goes through.
    host.answers.clear();
    EXPECT_EQ(program().outcome, tr::ProgramResult::Outcome::Succeeded) << "a re-run completes";
}

TEST_F(TransferTest, AReadBackThatDiffersIsReportedBySectionAndField)
{
    startTcp();
    ASSERT_EQ(retrieve(image).outcome, tr::RetrieveResult::Outcome::Succeeded);
    // The handler runs after the section has been stored and before the read-back asks for it, so
    // it plays a unit that altered the data. The run itself still succeeds; the mismatch is
    // reported in differences and in a box.
    QObject::connect(unit.get(), &sim::SimUnit::requestHandled, [&](quint32 command, int) {
        if (command == link::cmd::kSetStationMessages.value) {
            auto& stored = store().sections()[kStationQuery];
            if (stored.size() > 4)
                stored[4] = 'Z';  // the unit kept something else than it was sent
        }
    });
    const tr::ProgramResult r = program(false, true);
    EXPECT_EQ(r.outcome, tr::ProgramResult::Outcome::Succeeded);
    ASSERT_FALSE(r.differences.empty());
    EXPECT_EQ(r.differences.front().section, "StationMessages");
    EXPECT_EQ(host.shown.back().title, "Configuration Read-Back Differs");
}

TEST_F(TransferTest, DebugModeSendsNoScte18ClosingAndTheFlashStoreFollowsAFailedSwitchStep)
{
    startTcp();
    ASSERT_EQ(retrieve(image).outcome, tr::RetrieveResult::Outcome::Succeeded);
    // A failing switch step makes the outcome Failed, yet the board has taken other sections by
    // then, so the store to FLASH still follows, once.
    sim::Faults f;
    f.onlyCommand = link::cmd::kNetSetIpSwitches.value;
    f.forcedStatus = -1;
    unit->faultRules().push_back(f);
    const tr::ProgramResult r = program(false, false, true);
    EXPECT_EQ(r.outcome, tr::ProgramResult::Outcome::Failed);
    EXPECT_EQ(store().counters().scte18Close, 0);
    EXPECT_EQ(store().counters().flashStore, 1);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.front().title, "IP Switch Configuration Failed");
}

TEST_F(TransferTest, IpSettingsOnAnOlderApplicationSendNoFlashStore)
{
    sim::Options o;
    o.identity.applicationVersion = 0x0006005E;  // 6.94
    o.olderAnswersPackets = true;
    startTcp(o);
    auto nic = image.record(Section::NetworkBoardConfig);
    // Written little-endian, the value lies in memory as C0 A8 01 0A, so the first octet is the
    // lowest byte of the number.
    bytes::setLe32(nic, config::network_board::kIpAddress, 0x0A01A8C0);   // 192.168.1.10
    bytes::setLe32(nic, config::network_board::kSubnetMask, 0x00FFFFFF);  // 255.255.255.0
    // Works from the image, without a password and without a retrieve before it; the log below
    // shows no logon.
    const tr::ProgramResult r = tr::ProgramIpSettings(*dev, image);
    EXPECT_EQ(r.outcome, tr::ProgramResult::Outcome::Succeeded) << r.message.toStdString();
    const auto* ip = lastOf(link::cmd::kNetSetIpAddress);
    // lastOf() gives a null pointer when the command was not sent, so the ASSERT has to stand
    // before the fields are read.
    ASSERT_NE(ip, nullptr);
    EXPECT_EQ(ip->parameter, 0u);
    EXPECT_FALSE(asked(link::cmd::kNetStoreFiles));
    EXPECT_FALSE(asked(link::cmd::kLogon));
}

TEST_F(TransferTest, UserDefaultsOnADirectCableNeedNoLogon)
{
    startSerial();
    host.answers = {link::OperatorHost::Answer::Ok};
    // Over the cable no session is opened, so the password given here does not lead to a logon.
    const tr::ProgramResult r = tr::ProgramUserDefaults(*dev, "1234");
    EXPECT_EQ(r.outcome, tr::ProgramResult::Outcome::Succeeded) << r.message.toStdString();
    EXPECT_EQ(host.shown.front().title, "Set User Account Defaults");
    EXPECT_TRUE(host.shown.front().text.endsWith("Press OK to Continue or Cancel to Abort."));
    // The factory password and PIN come from the factory values.
    const auto admin = config::user_accounts::administrator();
    EXPECT_TRUE(host.shown.front().text.contains(QString::fromStdString(admin.password)));
    EXPECT_TRUE(host.shown.front().text.contains(QString::fromStdString(admin.pin)));
    const auto* reset = lastOf(link::cmd::kUserAccountDefaults);
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->parameter, 0u);
    EXPECT_EQ(reset->payload, (std::vector<uint8_t>{0, 0, 0, 25}));
    EXPECT_FALSE(asked(link::cmd::kLogon));
    EXPECT_EQ(store().counters().userDefaults, 1);
}

class OlderTransferTest : public TransferTest {
protected:
    sim::Options older()
    {
        sim::Options o;
        o.generation = sim::Generation::Older;
        o.identity.expansionBoard = 0;
        return o;
    }
};

TEST_F(TransferTest, ABoardWithoutModemIsNotReadOverADirectCable)
{
    sim::Options o;
    o.identity.expansionBoard = 3;
    startSerial(o);
    const tr::RetrieveResult r = retrieve(image);
    ASSERT_EQ(r.outcome, tr::RetrieveResult::Outcome::Succeeded) << r.message.toStdString();
    // Nine and seven, where the full run has 44 and 18: without the network board's sections seven
    // steps are left.
    EXPECT_EQ(host.progressHistory.front().maximum, 9);
    EXPECT_EQ(r.steps.size(), 7u);
    for (const auto& q : unit->requestLog())
        EXPECT_NE(q.command >> 16, 14u) << "no network board query on a serial link to board 3";
}

TEST_F(OlderTransferTest, AnOlderUnitIsReadWithoutASession)
{
    startSerial(older());
    const tr::RetrieveResult r = retrieve(image);
    ASSERT_EQ(r.outcome, tr::RetrieveResult::Outcome::Succeeded) << r.message.toStdString();
    EXPECT_FALSE(asked(link::cmd::kLogon));
    EXPECT_EQ(host.progressHistory.front().maximum, 9);
    EXPECT_EQ(r.steps.size(), 7u);
    // One step can take many requests: the events need 62 queries here, while the run has seven
    // steps.
    EXPECT_EQ(countOf(link::cmd::kQueryEvt), 62);
    EXPECT_TRUE(config::county_table::validLocation(
        config::county_table::locationNumber(image.record(Section::CountyTable), 0)));
}

TEST_F(OlderTransferTest, CountyZeroOutOfRangeFailsAndKeepsTheTable)
{
    startSerial(older());
    auto& counties = store().olderReplies().at(link::cmd::kQuerySco.value);
    ASSERT_GE(counties.size(), 96u);
    // Entry 0 carries its location at byte 7: 999.
    counties[7] = 0;
    counties[8] = 0;
    counties[9] = 0x03;
    counties[10] = 0xE7;
    auto table = image.record(Section::CountyTable);
    // Gives the table a known entry 0 to lose: the county from the unit is refused, and the table
    // must come out byte for byte as before.
    bytes::setLe32(config::county_table::entry(table, 0), config::county_table::kLocation, 18097);
    const std::vector<uint8_t> before(table.begin(), table.end());
    const tr::RetrieveResult r = retrieve(image);
    EXPECT_EQ(r.outcome, tr::RetrieveResult::Outcome::Failed);
    EXPECT_EQ(host.shown.back().title, "Get County Configuration Failed");
    EXPECT_EQ(std::vector<uint8_t>(table.begin(), table.end()), before);
}

TEST_F(OlderTransferTest, ARefusedCountyQueryIsAFailureNotTheEndOfTheList)
{
    startSerial(older());
    auto table = image.record(Section::CountyTable);
    bytes::setLe32(config::county_table::entry(table, 0), config::county_table::kLocation, 18097);
    bytes::setLe32(config::county_table::entry(table, 1), config::county_table::kLocation, 18057);
    const std::vector<uint8_t> before(table.begin(), table.end());
    int asked = 0;
    QObject::connect(unit.get(), &sim::SimUnit::requestHandled, [&](quint32 command, int) {
        // The command is tested first, so asked counts county queries alone. The first one is
        // answered, and the rule added after it refuses the second: the run has a first answer by
        // then, but the image must not get a half-read table.
        if (command == link::cmd::kQuerySco.value && ++asked == 1) {
            sim::Faults f;
            f.onlyCommand = link::cmd::kQuerySco.value;
            f.forcedStatus = -1;
            unit->faultRules().push_back(f);
        }
    });
    const tr::RetrieveResult r = retrieve(image);
    EXPECT_EQ(r.outcome, tr::RetrieveResult::Outcome::Failed);
    EXPECT_EQ(host.shown.back().title, "Get County Configuration Failed");
    EXPECT_EQ(std::vector<uint8_t>(table.begin(), table.end()), before) << "the table read before stays";
}

// The read-back against a unit that says it took a section and kept its
// old one, over both links: the verify must name the section.
class ReadBackLines : public TransferTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReadBackLines, ASectionAcceptedButNotStoredIsNamed)
{
    // The parameter picks the link: true is serial, false is TCP.
    GetParam() ? startSerial() : startTcp();
    ASSERT_EQ(retrieve(image).outcome, tr::RetrieveResult::Outcome::Succeeded);
    // After the retrieve the image matches the unit, so this text is the one difference the
    // read-back can find.
    config::station_messages::setText(image.record(Section::StationMessages), "NOT KEPT");
    sim::Faults f;
    f.onlyCommand = link::cmd::kSetStationMessages.value;
    f.forcedStatus = 1;  // accepted, not carried out
    unit->faultRules().push_back(f);
    const tr::ProgramResult r = program(false, true);
    ASSERT_EQ(r.outcome, tr::ProgramResult::Outcome::Succeeded) << r.message.toStdString();
    ASSERT_TRUE(r.verified);
    ASSERT_EQ(r.differences.size(), 1u) << tr::DifferenceLines(r.differences, 5).join('|').toStdString();
    EXPECT_EQ(r.differences[0].section, "StationMessages");
    EXPECT_EQ(r.differences[0].field, "text");
    // The file member holds the site's side, which is the text that was sent and not kept.
    EXPECT_EQ(r.differences[0].file, "NOT KEPT");
    EXPECT_EQ(host.shown.back().title, "Configuration Read-Back Differs");

    // The same unit, now honest: nothing differs, the site's own name included.
    unit->faultRules().clear();
    // With the rule gone the same image is stored, and the read-back agrees with it.
    const tr::ProgramResult again = program(false, true);
    EXPECT_TRUE(again.verified);
    EXPECT_TRUE(again.differences.empty()) << tr::DifferenceLines(again.differences, 5).join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(TcpAndSerial, ReadBackLines, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Serial" : "Tcp"; });

TEST_F(TransferTest, TheWindowsProgramReadsTheUnitOnceAndAsksInThePagesWords)
{
    startTcp();
    ASSERT_EQ(retrieve(image).outcome, tr::RetrieveResult::Outcome::Succeeded);
    auto counties = image.record(Section::CountyTable);
    ASSERT_TRUE(config::county_table::inUse(counties, 1));
    // Taken before the write below, because counties is a view and the expected text needs both
    // numbers.
    const uint16_t parts = config::county_table::parts(counties, 1);
    // Flips bits 1 and 2, which gives another value whatever was there: 7 becomes 1, and 1 becomes
    // 7.
    bytes::setLe16(config::county_table::entry(counties, 1), config::county_table::kParts, uint16_t(parts ^ 0x0006));
    unit->clearRequestLog();
    tr::ProgramOptions o;
    o.preview = true;
    o.boardSettleMs = 0;
    o.finishPauseMs = 0;
    o.backupFolder = dir.path() + "/Configs/archive";
    o.siteName = "plant";
    host.answers = {link::OperatorHost::Answer::No};
    const tr::ProgramResult declined = tr::ProgramConfiguration(*dev, image, "1234", o);
    EXPECT_EQ(declined.outcome, tr::ProgramResult::Outcome::Declined);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().title, "Program Encoder/Decoder Configuration");
    const QJsonObject county = config::body(Section::CountyTable).fields(counties)["counties"].toArray()[1].toObject();
    const QString expected = QStringLiteral("Counties › Subdivisions of %1: %2 → %3")
                                 .arg(county["name"].toString())
                                 .arg(parts)
                                 .arg(parts ^ 0x0006);
    EXPECT_TRUE(host.shown.back().text.contains(expected)) << host.shown.back().text.toStdString();
    EXPECT_FALSE(host.shown.back().text.contains("CountyTable"));
    EXPECT_FALSE(declined.backupPath.isEmpty()) << "the preview's read is the backup";
    for (const auto& q : unit->requestLog())
        EXPECT_NE(q.command >> 16, 4u) << "a No sends nothing";
    // This query stands for one full read of the unit. A second one would mean that the preview
    // and the backup read it separately.
    EXPECT_EQ(countOf(link::cmd::kQueryTune), 1);
    EXPECT_EQ(unit->openSessions(), 0);

    // Yes: the same single read before the first section goes.
    unit->clearRequestLog();
    host.answers.clear();
    const tr::ProgramResult sent = tr::ProgramConfiguration(*dev, image, "1234", o);
    ASSERT_EQ(sent.outcome, tr::ProgramResult::Outcome::Succeeded) << sent.message.toStdString();
    const auto& log = unit->requestLog();
    // The read-back after programming sends the same query, so the count stops at the first
    // command of group 4.
    const auto first = std::find_if(log.begin(), log.end(), [](const auto& q) { return (q.command >> 16) == 4; });
    ASSERT_NE(first, log.end());
    EXPECT_EQ(std::count_if(log.begin(), first, [](const auto& q) { return q.command == link::cmd::kQueryTune.value; }),
              1);
    EXPECT_TRUE(sent.differences.empty());

    // A county check that fails comes before any question or read.
    bytes::setLe32(config::county_table::entry(counties, 0), config::county_table::kLocation, 999);
    unit->clearRequestLog();
    // Boxes of the earlier runs must go, or the count of one box below would not hold.
    host.shown.clear();
    EXPECT_EQ(tr::ProgramConfiguration(*dev, image, "1234", o).outcome, tr::ProgramResult::Outcome::CheckFailed);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Error - Invalid Configuration");
    EXPECT_EQ(countOf(link::cmd::kQueryTune), 0);
}

// ABORT pressed while the unit answers a page of a paged section: the run
// stops there without a failure box; a retrieve says what it read, a program
// reads nothing back and offers no restore.
struct PagedStep {
    // Becomes part of the test name, where gtest allows letters, digits and underscores.
    const char* name;
    // The request after which ABORT is pressed. It has to occur in the chosen run, or the search
    // in the log finds nothing and the test fails.
    uint32_t command;
    bool program;
};

class AbortAtPage : public TransferTest, public ::testing::WithParamInterface<PagedStep> {};

TEST_P(AbortAtPage, StopsCleanly)
{
    const PagedStep step = GetParam();
    startTcp();
    ASSERT_EQ(retrieve(image).outcome, tr::RetrieveResult::Outcome::Succeeded);
    host.shown.clear();
    unit->clearRequestLog();
    // Connected after the first retrieve, which has to run to its end to give a full image. The
    // handler acts on each page, so the abort is pending from the first one on.
    QObject::connect(unit.get(), &sim::SimUnit::requestHandled, [&](quint32 command, int) {
        if (command == step.command)
            host.abortPending = true;
    });
    if (step.program) {
        const tr::ProgramResult r = program(false, true);
        EXPECT_EQ(r.outcome, tr::ProgramResult::Outcome::Aborted);
        EXPECT_FALSE(r.verified);
        EXPECT_FALSE(r.restored);
        // The message after << is evaluated when the check has failed, so front() is not called on
        // an empty list.
        EXPECT_TRUE(host.shown.empty()) << host.shown.front().title.toStdString();
        // The board stores what it holds after an abort, as after a failed step.
        EXPECT_EQ(store().counters().flashStore, 1);
    } else {
        // A copy takes the partial read, so image stays as the full retrieve left it.
        config::ConfigImage into = image;
        const tr::RetrieveResult r = retrieve(into);
        EXPECT_EQ(r.outcome, tr::RetrieveResult::Outcome::Aborted);
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].title, "Retrieve Aborted");
        EXPECT_TRUE(host.shown[0].text.startsWith("Retrieve Aborted: ")) << host.shown[0].text.toStdString();
        EXPECT_TRUE(host.shown[0].text.endsWith(" of 18 sections read; the sections read replace the file's"));
    }
    const auto& log = unit->requestLog();
    const auto hit = std::find_if(log.begin(), log.end(), [&](const auto& q) { return q.command == step.command; });
    ASSERT_NE(hit, log.end());
    // The step's own command may be repeated, logoff ends the session, and the store belongs to a
    // stopped program run. Another command here would mean that a later step had started.
    for (auto it = hit + 1; it != log.end(); ++it)
        EXPECT_TRUE(it->command == step.command || it->command == link::cmd::kLogoff.value ||
                    it->command == link::cmd::kNetStoreFiles.value)
            << std::hex << it->command << " went after the abort";
    EXPECT_TRUE(host.pagesAreEnabled);
    EXPECT_EQ(unit->openSessions(), 0);
}

// The retrieve cases use query commands of group 14 (high half 000E), the program cases use set
// commands of group 13 (high half 000D).
INSTANTIATE_TEST_SUITE_P(Pages, AbortAtPage,
                         ::testing::Values(PagedStep{"RetrieveOverlays", 0x000E000B, false},
                                           PagedStep{"RetrieveEacServers", 0x000E0002, false},
                                           PagedStep{"RetrieveDcmSplicers", 0x000E0010, false},
                                           PagedStep{"RetrieveScte18", 0x000E000D, false},
                                           PagedStep{"ProgramOverlays", 0x000D000C, true},
                                           PagedStep{"ProgramEacServers", 0x000D0004, true},
                                           PagedStep{"ProgramDcmSplicers", 0x000D0005, true},
                                           PagedStep{"ProgramScte18", 0x000D000F, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(OlderTransferTest, ARefusedUserAccountQueryEndsTheListAndSucceeds)
{
    startSerial(older());
    int asked = 0;
    QObject::connect(unit.get(), &sim::SimUnit::requestHandled, [&](quint32 command, int) {
        // The rule is added after the second answer, so the third query is refused. For this list
        // a refusal is the normal end, unlike the county list, where it is a failure.
        if (command == link::cmd::kQueryTUser.value && ++asked == 2) {
            sim::Faults f;
            f.onlyCommand = link::cmd::kQueryTUser.value;
            f.forcedStatus = -1;
            unit->faultRules().push_back(f);
        }
    });
    const tr::RetrieveResult r = retrieve(image);
    EXPECT_EQ(r.outcome, tr::RetrieveResult::Outcome::Succeeded) << r.message.toStdString();
    EXPECT_EQ(countOf(link::cmd::kQueryTUser), 4) << "two accounts read, the third refused (and tried once more)";
    const auto accounts = image.record(Section::UserAccounts);
    // User number 0 marks a place the run did not fill: two accounts were read, so the third is
    // empty.
    EXPECT_NE(config::user_accounts::account(accounts, 1).userNumber, 0);
    EXPECT_NE(config::user_accounts::account(accounts, 2).userNumber, 0);
    EXPECT_EQ(config::user_accounts::account(accounts, 3).userNumber, 0);
}

TEST_F(TransferTest, IpSettingsNeedTheBoardAndItsAddressNeedsStatusOne)
{
    sim::Options o;
    o.identity.expansionBoard = 3;  // a board without MODEM: not reachable over the cable
    startSerial(o);
    auto nic = image.record(Section::NetworkBoardConfig);
    bytes::setLe32(nic, config::network_board::kIpAddress, 0x0A01A8C0);   // 192.168.1.10
    bytes::setLe32(nic, config::network_board::kSubnetMask, 0x00FFFFFF);  // 255.255.255.0
    // There was no retrieve, so the image has to be told by hand which board the unit has.
    image.record(Section::BoardInfo)[config::board_info::kExpansionBoard] = 3;
    unit->clearRequestLog();
    const tr::ProgramResult none = tr::ProgramIpSettings(*dev, image);
    EXPECT_NE(none.outcome, tr::ProgramResult::Outcome::Succeeded);
    EXPECT_EQ(countOf(link::cmd::kNetSetIpAddress), 0);
    EXPECT_EQ(countOf(link::cmd::kNetStoreFiles), 0);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().title, "Set IP Address Failed");
}

TEST_F(TransferTest, AnIpAddressAnsweredWithStatusZeroIsAFailure)
{
    startTcp();
    auto nic = image.record(Section::NetworkBoardConfig);
    bytes::setLe32(nic, config::network_board::kIpAddress, 0x0A01A8C0);
    bytes::setLe32(nic, config::network_board::kSubnetMask, 0x00FFFFFF);
    sim::Faults f;
    f.onlyCommand = link::cmd::kNetSetIpAddress.value;
    // For this command 0 is not success: the address counts as set when the answer has status 1.
    f.forcedStatus = 0;
    unit->faultRules().push_back(f);
    tr::ProgramIpSettings(*dev, image);
    // Looks through the boxes and not at the last one alone, because the place of this box is not
    // part of the check.
    EXPECT_TRUE(std::any_of(host.shown.begin(), host.shown.end(),
                            [](const auto& m) { return m.title == "Set IP Address Failed"; }));
}

TEST(Preview, DifferencesReadInThePagesWords)
{
    config::ConfigImage file, unit;
    file.setAllDefaults();
    unit.setAllDefaults();
    // Both sides get the same county, so that entry 0 has a name for the preview to show in place
    // of its index.
    config::county_table::put(file.record(Section::CountyTable), 18097, 0);
    config::county_table::put(unit.record(Section::CountyTable), 18097, 0);
    // The order is section, field, file value, unit value, while a line reads unit first: file 23
    // and unit 7 give "7 → 23". Six differences make five lines, since partsText gets no line of
    // its own beside parts.
    const std::vector<tr::Difference> d = {
        {"CountyTable", "counties.0.parts", "23", "7"},
        {"CountyTable", "counties.0.partsText", "x", "y"},
        {"NetworkBoardConfig", "ipAddress", "10.0.0.2", "10.0.0.1"},
        {"SystemConfig", "rwtEarliestHour", "3", "1"},
        {"Dvs168Config", "servers.[EAC / Evertz 10.0.0.5:4098].deviceName", "B", "A"},
        {"SnmpConfig", "trapServerCount", "1", ""},
    };
    const QStringList lines = tr::PreviewLines(d, file, unit);
    const QString county = config::body(Section::CountyTable)
                               .fields(file.record(Section::CountyTable))["counties"]
                               .toArray()[0]
                               .toObject()["name"]
                               .toString();
    ASSERT_FALSE(county.isEmpty());
    EXPECT_EQ(
        lines.join('|').toStdString(),
        QStringList({QStringLiteral("Counties › Subdivisions of %1: 7 → 23").arg(county),
                     "Interfaces › IP Address: 10.0.0.1 → 10.0.0.2", "General › Automatic RWT › Earliest Hour: 1 → 3",
                     "IP Devices › EAC/Evertz/DCM › EAC / Evertz 10.0.0.5:4098 › Device Name: A → B",
                     "Management › Trap Server Count: (empty) → 1"})
            .join('|')
            .toStdString());
    // Two of the five lines stay and the last element tells the rest, 5 - 2 = 3. A limit equal to
    // the number of lines changes nothing.
    EXPECT_EQ(tr::LimitedLines(lines, 2).back(), "and 3 more");
    EXPECT_EQ(tr::LimitedLines(lines, 5), lines);
}

}  // namespace
