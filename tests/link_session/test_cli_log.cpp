// tempesta-cli log: its contract with scripts, against the simulated unit.
#include "cli_rig.h"

#include "app/cli/cli_log.h"
#include "support/file_builders.h"

using namespace tempesta;

namespace {

// Comes before each rendered record rather than between records, so even the first one in an
// output starts with it.
const QByteArray kSep = "\r\n********************************************************************************\r\n";

class CliLog : public clirig::CliRig {
protected:
    int run(const QStringList& args)
    {
        // Wraps the command in the shape runWith expects, so the workspace root and the capture
        // buffers are supplied there and tests pass only the arguments.
        return runWith([](const QString& r, const QStringList& a, QByteArray& o, QByteArray& e) {
            return cli::logCommand(r, a, o, e);
        }, args);
    }
    QString logPath(const QString& site) const { return root() + "Logs/" + site + ".log"; }
};

// Rendering a records file needs neither a site nor the unit. A line that is no record is counted
// on stderr and skipped, and the exit status stays 0.
TEST_F(CliLog, RenderPrintsExactlyWhatADownloadAppends)
{
    const QString file = root() + "records.txt";
    // The lines mix CRLF and bare LF endings. In the first record, the closing digits 02 and 08
    // become channel 2 and 8 seconds.
    ASSERT_TRUE(testsupport::writeFile(file, "12/14/26 08:00:12EST 0200000208\r\n"
                                             "no record here\r\n"
                                             "12/14/26 08:05:00EDT 1D00000305FF06\n"));
    ASSERT_EQ(run({"render", file}), 0);
    EXPECT_EQ(out, kSep + "12/14/26 08:00:12 EST Received Attention Tone on Channel: 2\r\n"
                          "Attention Tone Duration: 8 seconds.\r\n" +
                       kSep + "12/14/26 08:05:00 EDT Tempesta Firmware Upgraded from Version 03.05 to 08.06\r\n");
    EXPECT_EQ(err, "1 invalid record\n");

    // The only line has no line end at all and must still be rendered.
    ASSERT_TRUE(testsupport::writeFile(file, "12/14/26 08:06:00EST 1A00000"));
    ASSERT_EQ(run({"render", file}), 0);
    EXPECT_EQ(out, kSep + "12/14/26 08:06:00 EST Alert Aborted, Invalid EAS Audio Message\r\n");
    EXPECT_TRUE(err.isEmpty()) << "no invalid records, nothing on stderr";

    // A file that cannot be read is a failure with status 1, while a missing argument is a usage
    // error with status 2.
    EXPECT_EQ(run({"render", root() + "missing.txt"}), 1);
    EXPECT_EQ(errLines(), 1);
    EXPECT_EQ(run({"render"}), 2);
}

// Three downloads in a row share one log file, so each depends on the marker the one before it
// left at the end.
TEST_F(CliLog, DownloadPrintsWhatItAppendedAndSaysWhenNothingIsNew)
{
    writeSite("plant", "Ethernet TCP Port");
    unit->eventLog().entries() = {{64, 850000000, "received alert", {}}, {51, 850000060, "unit started", {}}};
    ASSERT_EQ(run({"download", "--site", "plant"}), 0) << err.toStdString();
    EXPECT_TRUE(err.isEmpty());
    // The log did not exist before, so what was printed is the entire file.
    EXPECT_EQ(out, testsupport::readFile(logPath("plant")));
    // The closing marker holds 0002 for the two entries and the time of the newest one in hex:
    // 32A9F8BC is 850000060.
    EXPECT_TRUE(out.endsWith(kSep + "received alert" + kSep + "unit started" + "\r\n<<LAST LOG = 0002, 32A9F8BC>>"));

    const QByteArray before = testsupport::readFile(logPath("plant"));
    ASSERT_EQ(run({"download", "--site", "plant"}), 0);
    EXPECT_TRUE(out.isEmpty());
    // Having nothing new is not an error: the notice goes to stderr, stdout stays empty for
    // scripts, and the status is 0.
    EXPECT_EQ(err, "There are no new logs available in the Encoder/Decoder Log\n");
    EXPECT_EQ(testsupport::readFile(logPath("plant")), before);

    unit->eventLog().entries().push_back({66, 850000120, "weekly test", {}});
    unit->eventLog().entries().push_back({53, 850000180, "clock set", {}});
    // Of the two new entries, the filter lets the one with code 66 through and drops the one with
    // code 53.
    ASSERT_EQ(run({"download", "--site", "plant", "--filter", "alert-rxtx"}), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("Receive and Transmit Alert Information Only\r\n"));
    EXPECT_TRUE(out.contains("weekly test"));
    EXPECT_FALSE(out.contains("clock set"));
    // Still a single occurrence, so the older entries were not appended again.
    EXPECT_EQ(testsupport::readFile(logPath("plant")).count("received alert"), 1);

    EXPECT_EQ(run({"download", "--site", "plant", "--filter", "everything"}), 2);
    EXPECT_EQ(run({"path", "--site", "plant"}), 0);
    EXPECT_EQ(out, (logPath("plant") + "\n").toUtf8());
}

TEST_F(CliLog, AFailedDownloadIsOneLineOnStderrAndExitOne)
{
    writeSite("plant", "Ethernet TCP Port");
    unit->eventLog().entries() = {{64, 850000000, "received alert", {}}};
    sim::Faults f;
    // Limits the fault to the log size query; a forced status of -1 makes the unit answer that
    // request with an error.
    f.onlyCommand = link::cmd::kQueryLogSize.value;
    f.forcedStatus = -1;
    unit->faultRules().push_back(f);
    EXPECT_EQ(run({"download", "--site", "plant"}), 1);
    EXPECT_EQ(errLines(), 1);

    // No configuration was written for this site, so the command fails with the same single line
    // and status.
    EXPECT_EQ(run({"download", "--site", "elsewhere"}), 1);
    EXPECT_EQ(errLines(), 1);
}

TEST_F(CliLog, EraseNeedsYesAndAPassword)
{
    writeSite("plant", "Ethernet TCP Port", "1234");
    unit->eventLog().entries() = {{64, 850000000, "received alert", {}}};
    EXPECT_EQ(run({"erase", "--site", "plant"}), 2);
    EXPECT_TRUE(err.contains("WARNING - Deleting the Encoder/Decoder Log will Remove All"));
    // Without --yes the command stops at the warning, before anything is sent to the unit.
    EXPECT_EQ(unit->requestsReceived(), 0);
    EXPECT_EQ(unit->eventLog().entries().size(), 1u);

    // Even the right password is refused as an argument. The next run succeeds with the one
    // remembered in the site file.
    EXPECT_EQ(run({"erase", "--site", "plant", "--yes", "--password", "1234"}), 2);
    ASSERT_EQ(run({"erase", "--site", "plant", "--yes"}), 0) << err.toStdString();
    EXPECT_TRUE(json()["erased"].toBool());
    EXPECT_TRUE(unit->eventLog().entries().empty());
    // A session left open on the unit would show up here as a count above zero.
    EXPECT_EQ(unit->openSessions(), 0);
}

}  // namespace
