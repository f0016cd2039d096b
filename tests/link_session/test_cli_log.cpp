// tempesta-cli log: its contract with scripts, against the simulated unit.
#include "cli_rig.h"

#include "app/cli/cli_abort.h"
#include "app/cli/cli_log.h"
#include "common/wait.h"
#include "support/file_builders.h"

#include <QProcess>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace tempesta;

namespace {

// In a downloaded log this separator goes in front of each record and nothing follows the record's
// text, so a log whose last download was cut short stops right after the text of an entry. The
// expected strings are therefore built as kSep plus text.
const QByteArray kSep = "\r\n********************************************************************************\r\n";

// The command runs inside the test process, where the simulated unit also lives. out and err hold
// the output of the latest run only, so a test has to look at them before it calls run again.
class CliLog : public clirig::CliRig {
protected:
    // Gives back the exit code that a script would see: 0 for success, 1 for a failed operation, 2
    // for wrong usage, and kAbortedExit after an abort.
    int run(const QStringList& args)
    {
        return runWith([](const QString& r, const QStringList& a, QByteArray& o,
                          QByteArray& e) { return cli::logCommand(r, a, o, e); },
                       args);
    }
    QString logPath(const QString& site) const { return root() + "Logs/" + site + ".log"; }
};

// Three input lines give two records on stdout and one count on stderr. In the first, the digits
// after the leading 02 end in 02 and 08, printed as channel 2 and 8 seconds. The zone, glued to
// the time in the input, gets a space in front of it.
TEST_F(CliLog, RenderPrintsExactlyWhatADownloadAppends)
{
    const QString file = root() + "records.txt";
    ASSERT_TRUE(testsupport::writeFile(file,
                                       "12/14/26 08:00:12EST 0200000208\r\n"
                                       "no record here\r\n"
                                       "12/14/26 08:05:00EDT 1D00000305FF06\n"));
    // A line that is no record does not fail the run: the others are still printed and the exit
    // code stays 0. Only the count on stderr tells of it.
    ASSERT_EQ(run({"render", file}), 0);
    EXPECT_EQ(out, kSep +
                       "12/14/26 08:00:12 EST Received Attention Tone on Channel: 2\r\n"
                       "Attention Tone Duration: 8 seconds.\r\n" +
                       kSep + "12/14/26 08:05:00 EDT Tempesta Firmware Upgraded from Version 03.05 to 08.06\r\n");
    EXPECT_EQ(err, "1 invalid record\n");

    // The last line of a file counts even without a line end, and the output still gets one.
    ASSERT_TRUE(testsupport::writeFile(file, "12/14/26 08:06:00EST 1A00000"));
    ASSERT_EQ(run({"render", file}), 0);
    EXPECT_EQ(out, kSep + "12/14/26 08:06:00 EST Alert Aborted, Invalid EAS Audio Message\r\n");
    EXPECT_TRUE(err.isEmpty()) << "no invalid records, nothing on stderr";

    EXPECT_EQ(run({"render", root() + "missing.txt"}), 1);
    EXPECT_EQ(errLines(), 1);
    EXPECT_EQ(run({"render"}), 2);
}

// The marker holds the number of entries and the time of the last one, both in hex: two entries
// give 0002, and 850000060 is 32A9F8BC. The next download compares the unit's log with it to find
// what is new.
TEST_F(CliLog, DownloadPrintsWhatItAppendedAndSaysWhenNothingIsNew)
{
    writeSite("plant", "Ethernet TCP Port");
    unit->eventLog().entries() = {{64, 850000000, "received alert", {}}, {51, 850000060, "unit started", {}}};
    ASSERT_EQ(run({"download", "--site", "plant"}), 0) << err.toStdString();
    EXPECT_TRUE(err.isEmpty());
    // The log had no earlier content here, so what this download appended is the whole file.
    EXPECT_EQ(out, testsupport::readFile(logPath("plant")));
    EXPECT_TRUE(out.endsWith(kSep + "received alert" + kSep + "unit started" + "\r\n<<LAST LOG = 0002, 32A9F8BC>>"));

    const QByteArray before = testsupport::readFile(logPath("plant"));
    ASSERT_EQ(run({"download", "--site", "plant"}), 0);
    EXPECT_TRUE(out.isEmpty());
    // Nothing new is a success with a remark: exit code 0, an empty stdout that a script can pipe
    // on, and a file that is the same byte for byte, marker included.
    EXPECT_EQ(err, "There are no new logs available in the Encoder/Decoder Log\n");
    EXPECT_EQ(testsupport::readFile(logPath("plant")), before);

    unit->eventLog().entries().push_back({66, 850000120, "weekly test", {}});
    unit->eventLog().entries().push_back({53, 850000180, "clock set", {}});
    // Both entries are new to the file, but the filter lets only the one of type 66 through and
    // drops type 53. The old "received alert" must not be stored a second time.
    ASSERT_EQ(run({"download", "--site", "plant", "--filter", "alert-rxtx"}), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("Receive and Transmit Alert Information Only\r\n"));
    EXPECT_TRUE(out.contains("weekly test"));
    EXPECT_FALSE(out.contains("clock set"));
    EXPECT_EQ(testsupport::readFile(logPath("plant")).count("received alert"), 1);

    // An unknown filter name is wrong usage, hence 2 and not 1.
    EXPECT_EQ(run({"download", "--site", "plant", "--filter", "everything"}), 2);
    EXPECT_EQ(run({"path", "--site", "plant"}), 0);
    EXPECT_EQ(out, (logPath("plant") + "\n").toUtf8());
}

TEST_F(CliLog, AFailedDownloadIsOneLineOnStderrAndExitOne)
{
    writeSite("plant", "Ethernet TCP Port");
    unit->eventLog().entries() = {{64, 850000000, "received alert", {}}};
    sim::Faults f;
    // Only the query for the log's size fails, so the connection itself works and the download
    // stops before it asks for an entry.
    f.onlyCommand = link::cmd::kQueryLogSize.value;
    f.forcedStatus = -1;
    unit->faultRules().push_back(f);
    EXPECT_EQ(run({"download", "--site", "plant"}), 1);
    EXPECT_EQ(errLines(), 1);

    // A site without a file fails in the same form, so scripts need only one way to handle errors.
    EXPECT_EQ(run({"download", "--site", "elsewhere"}), 1);
    EXPECT_EQ(errLines(), 1);
}

// Erasing takes two things: --yes, and a password that does not come from the command line. The
// site's remembered password is the one used in the run that succeeds.
TEST_F(CliLog, EraseNeedsYesAndAPassword)
{
    writeSite("plant", "Ethernet TCP Port", "1234");
    unit->eventLog().entries() = {{64, 850000000, "received alert", {}}};
    EXPECT_EQ(run({"erase", "--site", "plant"}), 2);
    EXPECT_TRUE(err.contains("WARNING - Deleting the Encoder/Decoder Log will Remove All"));
    // Without --yes the command stops before it sends anything, so the unit's log cannot have been
    // touched.
    EXPECT_EQ(unit->requestsReceived(), 0);
    EXPECT_EQ(unit->eventLog().entries().size(), 1u);

    // A password given as an argument is refused as wrong usage even though it is the right one
    // and --yes is there.
    EXPECT_EQ(run({"erase", "--site", "plant", "--yes", "--password", "1234"}), 2);
    ASSERT_EQ(run({"erase", "--site", "plant", "--yes"}), 0) << err.toStdString();
    EXPECT_TRUE(json()["erased"].toBool());
    EXPECT_TRUE(unit->eventLog().entries().empty());
    // The session opened for the erase must be closed again by the time the command returns.
    EXPECT_EQ(unit->openSessions(), 0);
}

// Generous: a shared, busy machine. Only a broken run waits this long.
constexpr uint32_t kProcessMs = 60000;

// Real processes are used because the two downloads must keep out of each other's way between
// programs, not just between calls. The unit still runs in this process, so it answers only while
// waitUntil lets events through. The first program stores entries 1 to 12, the second only the two
// that are added later.
TEST_F(CliLog, TwoDownloadsOfOneSiteAtOnceStoreEveryEntryOnceWithOneMarker)
{
    writeSite("plant", "Ethernet TCP Port");
    auto& entries = unit->eventLog().entries();
    for (uint32_t i = 0; i < 12; ++i)
        entries.push_back({64, 850000000 + 60 * i, "entry " + std::to_string(i + 1), {}});
    // Slow answers, so the second program comes while the first still downloads.
    sim::Faults slow;
    slow.onlyCommand = link::cmd::kQueryEvt.value;
    slow.splitBytes = true;
    slow.splitDelayMs = 4;
    unit->faultRules().push_back(slow);

    // The request number of every entry query, and of the identity queries
    // each program starts with.
    std::vector<int> entryRequests, identityRequests;
    // Request numbers run on across commands and connections, so comparing them tells which of two
    // requests reached the unit first, whichever program sent it.
    QObject::connect(unit.get(), &sim::SimUnit::requestHandled, [&](quint32 command, int exchange) {
        if (command == link::cmd::kQueryEvt.value)
            entryRequests.push_back(exchange);
        else if (command == link::cmd::kQueryIdentity.value)
            identityRequests.push_back(exchange);
    });

    // Starts the command line program so that it cannot outlive the test. The modifier runs in the
    // child between fork and exec, and the death signal it sets stays in force after the exec.
    auto start = [&](QProcess& p) {
        // Taken before the fork, since the child needs the parent's number to compare with.
        const pid_t parent = ::getpid();
        p.setChildProcessModifier([parent] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent died before prctl took effect, no signal will come any more. The child
            // then has another parent and ends itself, with _exit so that no exit handlers copied
            // from the test process run.
            if (::getppid() != parent)
                ::_exit(127);
        });
        p.start(QStringLiteral(TEMPESTA_CLI_PATH), {"--workspace", root(), "log", "download", "--site", "plant"});
    };
    QProcess first, second;
    start(first);
    // Two entry queries show that the first program has already learned the size of the log and is
    // busy fetching. The check for a stopped process ends the wait early when the program fails at
    // once.
    ASSERT_EQ(
        waitUntil([&] { return entryRequests.size() >= 2 || first.state() == QProcess::NotRunning; }, {kProcessMs, {}}),
        WaitResult::Done);
    // Entries the first program was not told of: only the second may store them.
    entries.push_back({66, 850001000, "late one", {}});
    entries.push_back({51, 850001060, "late two", {}});
    // The first program has sent its identity query by now, so the next one recorded at this index
    // belongs to the second program.
    const size_t identitiesBefore = identityRequests.size();
    start(second);
    ASSERT_EQ(waitUntil([&] { return first.state() == QProcess::NotRunning && second.state() == QProcess::NotRunning; },
                        {kProcessMs, {}}),
              WaitResult::Done);
    ASSERT_GT(identityRequests.size(), identitiesBefore);
    const int secondStarted = identityRequests[identitiesBefore];
    // Without this check the test could pass with the downloads merely one after the other. Index
    // 11 is the twelfth entry query, the last one of the first program, and the second program
    // must have reached the unit before it.
    ASSERT_TRUE(std::any_of(entryRequests.begin(), entryRequests.end(), [&](int r) { return r > secondStarted; }) &&
                secondStarted < entryRequests[11])
        << "the second program came while the first still downloaded";

    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    const QByteArray file = testsupport::readFile(logPath("plant"));
    // The carriage return after the number belongs to whatever follows the entry. It keeps "entry
    // 1" from also matching "entry 10", "entry 11" and "entry 12".
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(file.count(kSep + "entry " + QByteArray::number(i) + "\r"), 1) << "entry " << i;
    EXPECT_EQ(file.count("late one"), 1);
    EXPECT_EQ(file.count("late two"), 1);
    // The second download has to take the first one's marker away when it appends, or two would be
    // left.
    EXPECT_EQ(file.count("<<LAST LOG"), 1);
    // 12 + 2 entries are 14, hex 000E, and 850001060, the time of "late two", is 32A9FCA4.
    EXPECT_TRUE(file.endsWith(kSep + "late one" + kSep + "late two" + "\r\n<<LAST LOG = 000E, 32A9FCA4>>"))
        << file.right(200).constData();
    EXPECT_EQ(file.count("Download Encoder/Decoder Log, 12 Records"), 1);
    EXPECT_EQ(file.count("Download Encoder/Decoder Log, 2 Records"), 1)
        << "the second download read the first one's marker and counted only the new entries";
}

// The abort is raised while the unit handles the second of six entry queries. That entry is still
// stored, the third is not asked for, and no marker is written. 130 is the shell's value for a
// program ended by SIGINT, 128 + 2.
TEST_F(CliLog, AnAbortedDownloadExitsWith130AndKeepsWhatItStored)
{
    writeSite("plant", "Ethernet TCP Port");
    for (uint32_t i = 0; i < 6; ++i)
        unit->eventLog().entries().push_back({64, 850000000 + 60 * i, "entry " + std::to_string(i + 1), {}});
    int fetched = 0;
    QObject::connect(unit.get(), &sim::SimUnit::requestHandled, [&](quint32 command, int) {
        if (command == link::cmd::kQueryEvt.value && ++fetched == 2)
            cli::RequestAbort();  // what SIGINT does
    });
    const int rc = run({"download", "--site", "plant"});
    // The request to abort is shared by the whole process, so it is taken back before anything is
    // checked; left set, it would abort later commands too.
    cli::ClearAbort();
    EXPECT_EQ(rc, cli::kAbortedExit) << err.toStdString();
    EXPECT_EQ(errLines(), 1);
    EXPECT_TRUE(err.contains("Log Download Aborted by the User"));
    const QByteArray file = testsupport::readFile(logPath("plant"));
    EXPECT_TRUE(file.endsWith(kSep + "entry 1" + kSep + "entry 2")) << file.constData();
    // What reached the file was also printed, so a script that reads stdout loses nothing by the
    // abort.
    EXPECT_EQ(out, file);
}

// The file is a record and keeps the bytes as they came. The terminal would act on them, so on
// stdout each control byte becomes a backslash, an x and two hex digits. Tabs and the line ends of
// the log's own layout pass through.
TEST_F(CliLog, ControlCharactersFromTheUnitAreEscapedOnTheTerminalAndKeptInTheFile)
{
    writeSite("plant", "Ethernet TCP Port");
    // A title change, a screen clear, a lone carriage return and C1's CSI.
    const std::string hostile =
        "alert\x1b]0;owned\x07 text\x1b[2J\rover\x9b"
        "31m end\ttab";
    unit->eventLog().entries() = {{64, 850000000, hostile, {}}};
    ASSERT_EQ(run({"download", "--site", "plant"}), 0) << err.toStdString();
    const QByteArray file = testsupport::readFile(logPath("plant"));
    EXPECT_TRUE(file.contains(QByteArray::fromStdString(hostile))) << "the file keeps the unit's bytes";
    EXPECT_TRUE(out.contains("alert\\x1B]0;owned\\x07 text\\x1B[2J\\x0Dover\\x9B31m end\ttab")) << out.constData();
    // Below 0x20 only line feed, carriage return and tab may pass; above it, 0x7F and the range
    // 0x80 to 0x9F are barred. The casts matter where char is signed: 0x9B would be negative there
    // and fall into the wrong branch.
    for (char c : out)
        EXPECT_TRUE(uint8_t(c) >= 0x20 ? uint8_t(c) != 0x7F && (uint8_t(c) < 0x80 || uint8_t(c) > 0x9F)
                                       : c == '\n' || c == '\r' || c == '\t')
            << "raw control " << int(uint8_t(c)) << " on stdout";
    // Every "\r\n" holds one carriage return, so equal counts mean that none stands alone.
    EXPECT_EQ(out.count('\r'), out.count("\r\n")) << "only line ends keep their carriage return";
}

}  // namespace
