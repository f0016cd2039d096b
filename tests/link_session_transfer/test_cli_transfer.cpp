// tempesta-cli config retrieve | program | diff against the simulated unit.
#include "link_session/cli_rig.h"
#include "support/file_builders.h"

#include "app/cli/cli_abort.h"
#include "app/cli/cli_transfer.h"
#include "common/bytes.h"
#include "config/county_config.h"
#include "config/dvs168_config.h"
#include "config/eas_config.h"
#include "config/system_config.h"
#include "link/coms.h"
#include "transfer/compare.h"
#include "transfer/program.h"

#include <QFileInfo>
#include <QJsonArray>

#include <csignal>

using namespace tempesta;

namespace {

// Runs config retrieve, program and diff in-process against a simulated unit with a default
// configuration, and judges them by exit code, JSON, stderr text and the unit's request log. The
// usual path is to write a site, retrieve the unit into its file, edit the file, then program it
// and look at the read-back. Failures come from fault rules that force a status for one command,
// and from handlers on requestHandled that act between requests. The abort flag outlives a run, so
// it is cleared around each fixture test and between aborted runs. The last tests check question
// answers and signal handling without a unit.
class CliTransfer : public clirig::CliRig {
protected:
    void SetUp() override
    {
        // The rig comes first because it makes the unit that gets the default configuration here.
        // The abort flag belongs to the process, so one left by an earlier test would stop the
        // first command.
        CliRig::SetUp();
        cli::ClearAbort();
        ASSERT_TRUE(unit->loadDefaultConfiguration());
    }
    void TearDown() override
    {
        cli::ClearAbort();
        CliRig::TearDown();
    }
    // A unit of another kind in place of the default one.
    void replaceUnit(sim::Options o)
    {
        // Call this before plantSite(), whose serial port is opened by the unit that exists at
        // that moment; the assignment destroys the old unit and what it had opened.
        unit = std::make_unique<sim::SimUnit>(std::move(o));
        ASSERT_TRUE(unit->listenTcp());
        ASSERT_TRUE(unit->loadDefaultConfiguration());
    }
    // The site "plant" reaches the unit over TCP, or over a direct cable.
    bool serial = false;
    void plantSite()
    {
        if (!serial) {
            writeSite("plant", "Ethernet TCP Port", "1234");
            return;
        }
        const QString pty = unit->openSerialPty();
        ASSERT_FALSE(pty.isEmpty());
        // The command finds the cable by its port name: comports.txt under the root maps COM4 to
        // the pseudo terminal the unit opened, and the site names COM4.
        ASSERT_TRUE(testsupport::writeFile(root() + "comports.txt", ("COM4 = " + pty + "\n").toUtf8()));
        writeSite("plant", "Direct to COM4", "1234");
    }
    // A site whose file holds what the unit holds.
    void retrievedSite()
    {
        plantSite();
        ASSERT_EQ(run({"retrieve", "--site", "plant", "--yes"}), 0) << err.toStdString();
    }
    // Changes the file alone: load, edit, save. The unit keeps its state, so an edit after
    // retrievedSite() is a known difference between the two.
    void editSite(const std::function<void(config::ConfigImage&)>& edit)
    {
        config::ConfigImage image = site();
        edit(image);
        ASSERT_TRUE(config::SaveConfigFile(image, configPath("plant")));
    }
    // The high 16 bits of a command are its group: 0x0004000A gives 4 (the unit's settings),
    // 0x000D000C gives 13 (the network board's settings). Queries such as 0x00050009 give 5 and do
    // not count, so a backup read leaves the result at 0.
    int programRequests() const
    {
        int n = 0;
        // The unit's and the board's configuration commands (a serial link's
        // baud rate command shares the group but changes nothing stored).
        for (const auto& r : unit->requestLog())
            n += ((r.command >> 16) == 4 && r.command != link::cmd::kSetBaud.value) || (r.command >> 16) == 13;
        return n;
    }
    int countOf(link::CommandId id) const
    {
        int n = 0;
        for (const auto& r : unit->requestLog())
            n += r.command == id.value;
        return n;
    }
    // Joins section and field into one text, for example "SystemConfig siteName", and keeps the
    // order of the JSON array.
    QStringList fieldsOf(const QJsonArray& differences) const
    {
        QStringList out;
        for (const auto& d : differences)
            out << d.toObject()["section"].toString() + " " + d.toObject()["field"].toString();
        return out;
    }
    int run(const QStringList& args)
    {
        return runWith([](const QString& r, const QStringList& a, QByteArray& o,
                          QByteArray& e) { return cli::transferCommand(r, a, o, e); },
                       args);
    }
    config::ConfigImage site()
    {
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this method
        // has to return the image.
        config::ConfigImage image;
        EXPECT_TRUE(config::LoadConfigFile(image, configPath("plant")));
        return image;
    }
};

// The program contract over both links.
class CliLines : public CliTransfer, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // Set from the parameter before a test body can call plantSite(), which reads it: false
        // for TCP, true for the cable.
        serial = GetParam();
        CliTransfer::SetUp();
    }
};

TEST_F(CliTransfer, RetrieveThenDiffThenProgram)
{
    writeSite("plant", "Ethernet TCP Port", "1234");
    // Without --yes the command prints the question and ends with exit 2 before the unit gets a
    // request.
    EXPECT_EQ(run({"retrieve", "--site", "plant"}), 2);
    EXPECT_TRUE(err.contains("This Operation will Retrieve and Save the Encoder/Decoder Configuration."));
    EXPECT_EQ(unit->requestsReceived(), 0);

    ASSERT_EQ(run({"retrieve", "--site", "plant", "--yes"}), 0) << err.toStdString();
    const QJsonArray sections = json()["sections"].toArray();
    ASSERT_EQ(sections.size(), 18);
    for (const auto& s : sections)
        EXPECT_EQ(s.toObject()["result"].toString(), "read") << s.toObject()["step"].toString().toStdString();
    EXPECT_TRUE(config::county_table::validLocation(
        config::county_table::locationNumber(site().record(config::Section::CountyTable), 0)));

    // The site names the unit its own way (a retrieve keeps the site's name),
    // and programming would send that name: the one true difference.
    ASSERT_EQ(run({"diff", "--site", "plant"}), 3) << out.toStdString() << err.toStdString();
    EXPECT_EQ(fieldsOf(json()["differences"].toArray()), QStringList{"SystemConfig siteName"});

    // The site's file changes; the unit does not yet.
    config::ConfigImage edited = site();
    config::station_messages::setText(edited.record(config::Section::StationMessages), "CHANGED IN THE FILE");
    ASSERT_TRUE(config::SaveConfigFile(edited, configPath("plant")));
    ASSERT_EQ(run({"diff", "--site", "plant"}), 3);
    const QJsonArray differences = json()["differences"].toArray();
    ASSERT_FALSE(differences.isEmpty());
    EXPECT_TRUE(fieldsOf(differences).contains("StationMessages text")) << out.toStdString();

    // The runs before this one sent queries, so the count is compared with a snapshot and not with
    // 0.
    const int before = unit->requestsReceived();
    EXPECT_EQ(run({"program", "--site", "plant"}), 2);
    EXPECT_EQ(unit->requestsReceived(), before) << "without --yes nothing is sent";

    ASSERT_EQ(run({"program", "--site", "plant", "--yes"}), 0) << out.toStdString() << err.toStdString();
    const QJsonObject o = json();
    EXPECT_TRUE(QFileInfo(o["backup"].toString()).isFile());
    EXPECT_TRUE(o["verify"].toObject()["ran"].toBool());
    EXPECT_TRUE(o["verify"].toObject()["differences"].toArray().isEmpty());
    for (const auto& s : o["steps"].toArray())
        EXPECT_EQ(s.toObject()["result"].toString(), "sent") << s.toObject()["step"].toString().toStdString();
    // Exit 0 now, where the first diff gave 3: programming sent the site's own name too, so the
    // last difference is gone.
    ASSERT_EQ(run({"diff", "--site", "plant"}), 0) << out.toStdString();
}

TEST_F(CliTransfer, PartialRunsAndUsage)
{
    writeSite("plant", "Ethernet TCP Port", "1234");
    // Both are usage errors, exit 2: the first names a step that does not exist, the second gives
    // --only to diff, though program accepts the same "audio" below.
    EXPECT_EQ(run({"program", "--site", "plant", "--yes", "--only", "everything"}), 2);
    EXPECT_EQ(run({"diff", "--site", "plant", "--only", "audio"}), 2);
    ASSERT_EQ(run({"program", "--site", "plant", "--yes", "--only", "user-defaults"}), 0) << err.toStdString();
    EXPECT_EQ(unit->configStore().counters().userDefaults, 1);
    ASSERT_EQ(run({"program", "--site", "plant", "--yes", "--only", "audio"}), 0) << err.toStdString();
    EXPECT_EQ(json()["steps"].toArray()[0].toObject()["step"].toString(), "audio-general");
    // An unknown site is a failure (1), not bad usage (2), and is told in a single line.
    EXPECT_EQ(run({"retrieve", "--site", "nowhere", "--yes"}), 1);
    EXPECT_EQ(errLines(), 1);
}

TEST_P(CliLines, ASectionTheUnitAcceptedButDidNotStoreIsADifference)
{
    retrievedSite();
    editSite([](config::ConfigImage& image) {
        config::system_info::setSiteName(image.record(config::Section::SystemConfig), "NEW NAME");
    });
    // Status 1, and the unit keeps what it had.
    sim::Faults f;
    // The rule touches one command, so the other sections are stored as sent. Status 1 does not
    // count as an error, so the run goes on, and it is the read-back that finds the old name: exit
    // 4.
    f.onlyCommand = link::cmd::kSetSystem.value;
    f.forcedStatus = 1;
    unit->faultRules().push_back(f);
    EXPECT_EQ(run({"program", "--site", "plant", "--yes"}), 4) << out.toStdString() << err.toStdString();
    const QJsonObject v = json()["verify"].toObject();
    EXPECT_TRUE(v["ran"].toBool());
    EXPECT_TRUE(fieldsOf(v["differences"].toArray()).contains("SystemConfig siteName")) << out.toStdString();
    EXPECT_TRUE(err.contains("SystemConfig siteName"));
    EXPECT_EQ(v["derivedFieldsExcluded"].toArray().size(), int(tempesta::transfer::DerivedFields().size()));
    EXPECT_FALSE(json()["restored"].toBool());

    // The diff uses the same comparison: the unit still differs from the file.
    EXPECT_EQ(run({"diff", "--site", "plant"}), 3);
    EXPECT_TRUE(fieldsOf(json()["differences"].toArray()).contains("SystemConfig siteName"));
    for (const QString& field : fieldsOf(json()["differences"].toArray()))
        EXPECT_FALSE(field.contains("audioTcpPort")) << "the unit sets its own audio port";
}

TEST_P(CliLines, ServersInAnotherOrderThanTheUnitKeepsThemAreNoDifference)
{
    namespace dv = config::dvs168;
    retrievedSite();
    editSite([](config::ConfigImage& image) {
        auto r = image.record(config::Section::Dvs168Config);
        // Clears the list first, so that the three entries put below are the whole of it, as the
        // count of 3 at the end requires.
        dv::remove(r, -1);
        auto server = [&](uint32_t kind, uint32_t address, uint32_t port) {
            std::vector<uint8_t> e(dv::kEntryBytes, 0);
            dv::defaultEntry(e);
            bytes::setLe32(e, dv::kKind, kind);
            bytes::setLe32(e, dv::kAddress, address);
            bytes::setLe32(e, dv::kPort, port);
            ASSERT_GE(dv::put(r, e), 0);
        };
        // An EAC server, a DCM splicer, and an FTP server behind it: the unit
        // keeps the FTP server in the EAC list, before the splicer.
        server(0x80000000u, 0x0A00000Au, 4098);
        server(0x80000000u | dv::kDcmSplicer, 0x0B00000Au, 80);
        server(0x80000000u | dv::kFtpAlertFiles | dv::kIncludeEanText, 0x0C00000Au, 21);
        ASSERT_EQ(dv::serversInUse(r), 3u);
    });
    // Sent as EAC, splicer, FTP and read back as EAC, FTP, splicer: a comparison by position would
    // report the last two entries.
    ASSERT_EQ(run({"program", "--site", "plant", "--yes"}), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(json()["verify"].toObject()["ran"].toBool());
    EXPECT_TRUE(json()["verify"].toObject()["differences"].toArray().isEmpty()) << out.toStdString();
    EXPECT_EQ(run({"diff", "--site", "plant"}), 0) << out.toStdString();
}

TEST_P(CliLines, ABoardBelowTwoIsNotAskedForSnmpOrSwitchesAndSaysSo)
{
    sim::Options o;
    o.identity.networkBoardVersion = 0x00010063;  // 1.99
    replaceUnit(o);
    retrievedSite();
    ASSERT_EQ(run({"program", "--site", "plant", "--yes"}), 0) << out.toStdString() << err.toStdString();
    const QJsonObject v = json()["verify"].toObject();
    EXPECT_TRUE(v["ran"].toBool());
    EXPECT_TRUE(v["differences"].toArray().isEmpty()) << out.toStdString();
    // What the run could not read back is listed by name, so the empty list of differences does
    // not speak for these two sections.
    EXPECT_EQ(v["notReadBack"].toArray(), (QJsonArray{"SnmpConfig", "IpSwitchConfig"}));
    EXPECT_EQ(countOf(link::cmd::kNetQueryIpSwitches), 0);
}

TEST_P(CliLines, AMiddlewareRefusalIsAWarningAndTheUnitIsProgrammedOnce)
{
    retrievedSite();
    sim::Faults f;
    // Status -3 fails the middleware step, which is reported as a warning: the exit stays 0, no
    // restore starts, and the system section and the store go out once.
    f.onlyCommand = link::cmd::kNetSetMiddleware.value;
    f.forcedStatus = -3;
    unit->faultRules().push_back(f);
    unit->clearRequestLog();
    ASSERT_EQ(run({"program", "--site", "plant", "--yes"}), 0) << out.toStdString() << err.toStdString();
    const QJsonObject o = json();
    ASSERT_EQ(o["warnings"].toArray().size(), 1);
    EXPECT_EQ(o["warnings"].toArray()[0].toObject()["step"].toString(), "middleware");
    EXPECT_TRUE(err.contains("warning: middleware"));
    EXPECT_FALSE(o["restored"].toBool());
    EXPECT_TRUE(o["restoreSteps"].toArray().isEmpty());
    EXPECT_EQ(countOf(link::cmd::kSetSystem), 1) << "no second run";
    EXPECT_EQ(countOf(link::cmd::kNetStoreFiles), 1);
    EXPECT_TRUE(o["verify"].toObject()["ran"].toBool());
}

TEST_P(CliLines, ARetrieveGoesPastTheStepsItOnlyReports)
{
    plantSite();
    sim::Faults f;
    // The refused step is a warning here too. The switch queries come after it in the run, so
    // finding them in the log proves that the run went on.
    f.onlyCommand = link::cmd::kNetQueryDcmSplicers.value;
    f.forcedStatus = -3;
    unit->faultRules().push_back(f);
    ASSERT_EQ(run({"retrieve", "--site", "plant", "--yes"}), 0) << err.toStdString();
    const QJsonObject o = json();
    ASSERT_EQ(o["warnings"].toArray().size(), 1);
    EXPECT_EQ(o["warnings"].toArray()[0].toObject()["step"].toString(), "dcm-splicers");
    EXPECT_TRUE(err.contains("warning: dcm-splicers"));
    EXPECT_TRUE(o["saved"].toBool());
    EXPECT_GT(countOf(link::cmd::kNetQueryIpSwitches), 0) << "the run went on";
}

TEST_P(CliLines, AnOlderUnitIsBackedUpAndVerifiedToo)
{
    sim::Options o;
    o.generation = sim::Generation::Older;
    o.olderAnswersPackets = true;
    o.identity.applicationVersion = 0x0006005F;  // 6.95
    replaceUnit(o);
    retrievedSite();
    ASSERT_EQ(run({"program", "--site", "plant", "--yes"}), 0) << out.toStdString() << err.toStdString();
    const QJsonObject r = json();
    EXPECT_TRUE(QFileInfo(r["backup"].toString()).isFile()) << out.toStdString();
    EXPECT_TRUE(r["verify"].toObject()["ran"].toBool());
    // The older unit does not give this section back, so the run names it here while the verify
    // still counts as run.
    EXPECT_TRUE(r["verify"].toObject()["notReadBack"].toArray().contains("StationMessages"));
}

TEST_P(CliLines, WithoutABackupNothingIsSentUnlessAskedAndWithoutAReadBackItSaysSo)
{
    retrievedSite();
    sim::Faults f;
    // One refused query breaks both reads: the backup before programming and the read-back after
    // it. The rule stays for the three runs, which differ in their options alone: exit 1, then 5,
    // then 0.
    f.onlyCommand = 0x00050009;  // the station message query
    f.forcedStatus = -1;
    unit->faultRules().push_back(f);
    unit->clearRequestLog();
    EXPECT_EQ(run({"program", "--site", "plant", "--yes"}), 1) << out.toStdString();
    EXPECT_EQ(programRequests(), 0) << "nothing is sent without a backup";
    EXPECT_TRUE(json()["backup"].isNull());
    EXPECT_FALSE(json()["backupSkipped"].toString().isEmpty());
    EXPECT_EQ(unit->openSessions(), 0);

    // Without a backup on purpose it goes, and the read-back that cannot
    // run is no "verified".
    ASSERT_EQ(run({"program", "--site", "plant", "--yes", "--no-backup"}), 5) << out.toStdString();
    EXPECT_GT(programRequests(), 0);
    EXPECT_FALSE(json()["verify"].toObject()["ran"].toBool());
    EXPECT_TRUE(err.contains("programmed, not verified"));
    // Asked not to verify, the run owes no read-back, so the same unit gives 0 and not 5.
    EXPECT_EQ(run({"program", "--site", "plant", "--yes", "--no-backup", "--no-verify"}), 0);
}

TEST_P(CliLines, AFailedRunIsRestoredOnlyWhenAskedFor)
{
    retrievedSite();
    // A copy of the unit's own bytes from before the edit, with which both halves of the test
    // compare.
    const std::vector<uint8_t> unitStation = unit->configStore().sections().at(0x00050009);
    editSite([](config::ConfigImage& image) {
        config::station_messages::setText(image.record(config::Section::StationMessages), "NEW TEXT");
    });
    // The county table is refused once, so a restore could go through.
    auto refuseCountiesOnce = [&] {
        sim::Faults f;
        f.onlyCommand = link::cmd::kSetCounties.value;
        f.forcedStatus = -3;
        unit->faultRules().push_back(f);
    };
    // requestHandled comes after the unit has dealt with the request, so the rule holds for one
    // refusal and is gone when the restore sends the counties again. The handler stays connected
    // and serves the second half as well.
    QObject::connect(unit.get(), &sim::SimUnit::requestHandled, [&](quint32 command, int) {
        if (command == link::cmd::kSetCounties.value)
            unit->faultRules().clear();
    });
    refuseCountiesOnce();
    // Station messages go out before the counties, so the new text is already in the unit when the
    // refusal comes, and there is something to put back.
    EXPECT_EQ(run({"program", "--site", "plant", "--yes", "--restore-on-failure"}), 1);
    EXPECT_TRUE(json()["restored"].toBool()) << out.toStdString();
    EXPECT_FALSE(json()["restoreSteps"].toArray().isEmpty());
    EXPECT_EQ(unit->configStore().sections().at(0x00050009), unitStation) << "the backup went back";

    refuseCountiesOnce();
    EXPECT_EQ(run({"program", "--site", "plant", "--yes"}), 1);
    EXPECT_FALSE(json()["restored"].toBool());
    EXPECT_TRUE(json()["restoreSteps"].toArray().isEmpty());
    EXPECT_NE(unit->configStore().sections().at(0x00050009), unitStation) << "without asking, the new text stays";
}

TEST_P(CliLines, AnAbortStopsEachCommandWithExit130)
{
    retrievedSite();
    // A signal arrives while the unit answers the event table query.
    cli::InstallAbortSignals();
    // std::raise runs the signal handler before it returns, so the flag is set at a fixed point of
    // the run and not at a random moment.
    QObject::connect(unit.get(), &sim::SimUnit::requestHandled, [](quint32 command, int) {
        if (command == 0x0005000F)
            std::raise(SIGINT);
    });
    EXPECT_EQ(run({"retrieve", "--site", "plant", "--yes"}), cli::kAbortedExit) << err.toStdString();
    EXPECT_TRUE(err.contains("Retrieve Aborted: 5 of 18 sections read; the sections read replace the file's"))
        << err.toStdString();
    EXPECT_FALSE(err.contains("Failed")) << "an abort shows no step failure";
    EXPECT_TRUE(json()["saved"].toBool());
    EXPECT_EQ(unit->openSessions(), 0);

    // The flag would stop the next run at its start. The event table handler is still connected,
    // so this run is aborted again at the same query, now as part of the backup.
    cli::ClearAbort();
    unit->clearRequestLog();
    EXPECT_EQ(run({"program", "--site", "plant", "--yes"}), cli::kAbortedExit) << err.toStdString();
    EXPECT_EQ(programRequests(), 0) << "the abort came during the backup read";
    EXPECT_EQ(unit->openSessions(), 0);

    cli::ClearAbort();
    unit->clearRequestLog();
    // The two null arguments remove every handler of this signal. Left connected, the first one
    // would abort the backup read, and the run would not reach the counties.
    QObject::disconnect(unit.get(), &sim::SimUnit::requestHandled, nullptr, nullptr);
    QObject::connect(unit.get(), &sim::SimUnit::requestHandled, [](quint32 command, int) {
        if (command == link::cmd::kSetCounties.value)
            cli::RequestAbort();
    });
    EXPECT_EQ(run({"program", "--site", "plant", "--yes", "--restore-on-failure"}), cli::kAbortedExit);
    EXPECT_EQ(countOf(link::cmd::kSetUserAccounts), 0) << "nothing after the abort";
    EXPECT_FALSE(json()["verify"].toObject()["ran"].toBool()) << "no read-back after an abort";
    EXPECT_FALSE(json()["restored"].toBool()) << "an abort is no failure to restore";
    EXPECT_EQ(unit->openSessions(), 0);
}

INSTANTIATE_TEST_SUITE_P(TcpAndSerial, CliLines, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "Serial" : "Tcp"; });

TEST(CliQuestions, EveryQuestionHasItsDeliberateAnswer)
{
    using A = link::OperatorHost::Answer;
    using B = link::OperatorHost::Buttons;
    // Each question is asked under the four pairs of yes and restore. The added " ..." shows that
    // a question is recognised by the start of its text.
    for (const cli::CliQuestion& q : cli::CliQuestions()) {
        SCOPED_TRACE(std::string(q.command) + ": " + q.title);
        const QString text = QString::fromLatin1(q.textStart) + QStringLiteral(" ...");
        for (const bool yes : {false, true})
            for (const bool restore : {false, true}) {
                cli::CliHost host;
                host.answerAs({QString::fromLatin1(q.command), yes, restore});
                const bool agree = q.agree({QString::fromLatin1(q.command), yes, restore});
                EXPECT_EQ(host.message(q.title, text, B::YesNo, {}), agree ? A::Yes : A::No);
                EXPECT_EQ(host.message(q.title, text, B::OkCancel, {}), agree ? A::Ok : A::Cancel);
                EXPECT_TRUE(host.unanswered().empty());
                EXPECT_FALSE(host.takeAbortRequest());
            }
        // --yes confirms only the operation named on the command line.
        cli::CliHost other;
        other.answerAs({QStringLiteral("some other command"), true, true});
        EXPECT_EQ(other.message(q.title, text, B::YesNo, {}), A::No);
        EXPECT_EQ(other.unanswered().size(), 1u);
        EXPECT_TRUE(other.takeAbortRequest()) << "an unanswered question stops the operation";
    }
    // The answers themselves.
    auto answer = [](const char* command, const QString& title, const QString& text, bool yes, bool restore) {
        cli::CliHost host;
        host.answerAs({QString::fromLatin1(command), yes, restore});
        return host.message(title, text, B::YesNo, {});
    };
    namespace pt = tempesta::transfer::program_text;
    // The loop takes its expected answers from the table; these calls fix them by hand. A failed
    // backup is answered No even with both options, and a partial run gets Yes with restore but No
    // without it.
    EXPECT_EQ(answer("config program", pt::kBackupFailedTitle, "x", true, true), A::No);
    EXPECT_EQ(
        answer("config program", pt::kPartialTitle, "Programming the Encoder/Decoder did not complete. x", true, false),
        A::No);
    EXPECT_EQ(
        answer("config program", pt::kPartialTitle, "Programming the Encoder/Decoder did not complete. x", true, true),
        A::Yes);
    EXPECT_EQ(answer("config program", pt::kConfirmTitle, "x", true, false), A::Yes);
    EXPECT_EQ(answer("config program", pt::kConfirmTitle, "x", false, false), A::No);
    // An information box is no question.
    cli::CliHost info;
    EXPECT_EQ(info.message("Anything", "at all", B::Ok, {}), A::Ok);
    EXPECT_TRUE(info.unanswered().empty());
}

TEST(CliAbort, TheSignalHandlerSetsTheAbort)
{
    cli::ClearAbort();
    cli::InstallAbortSignals();
    // raise returns after the handler has run, so the flag can be read at once. Asking for the
    // abort does not use it up: the cancel request after it is still true, until ClearAbort().
    std::raise(SIGTERM);
    EXPECT_TRUE(cli::AbortRequested());
    cli::CliHost host;
    EXPECT_TRUE(host.takeAbortRequest());
    EXPECT_TRUE(host.takeCancelRequest());
    cli::ClearAbort();
    EXPECT_FALSE(host.takeAbortRequest());
}

}  // namespace
