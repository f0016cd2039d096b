// Downloading and erasing the event log against the simulated unit: what
// reaches the file, what the unit is asked, and that nothing is lost or
// stored twice across resumes, failures and aborts.
#include "link_rig.h"

#include "common/clock.h"
#include "common/file_lock.h"
#include "eventlog/log_download.h"
#include "support/file_builders.h"

#include <QFileInfo>
#include <QLocale>

#include <ctime>
#include <functional>

using namespace linkrig;
namespace ev = tempesta::eventlog;
using Outcome = ev::LogDownloadResult::Outcome;

namespace {

// Expected texts are built by putting this before the heading and before each entry. It begins and
// ends with a line break, so an entry's own text needs none around it.
const QByteArray kSep = "\r\n********************************************************************************\r\n";

// Seeds an entry as the newer units hold it, with separate type, time and text. The raw record
// stays empty.
sim::LogEntrySeed Entry(uint16_t type, uint32_t time, std::string text) { return {type, time, std::move(text), {}}; }
// Seeds an entry for the older units, whose log holds whole records. Type, time and text stay zero
// or empty because the record string carries everything.
sim::LogEntrySeed Record(std::string record) { return {0, 0, {}, std::move(record)}; }

class LogDownloadTest : public Rig {
protected:
    QString logPath;

    void SetUp() override
    {
        logPath = dir.path() + "/site.log";
        // The expected headings hold a US date and time with AM, so the default locale is pinned
        // and the machine's regional settings cannot change the bytes compared.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // 8:00:00 AM on this machine's clock, whatever its zone.
        const QDateTime wall = QDateTime(QDate(2026, 12, 14), QTime(8, 0, 0), Qt::LocalTime).toUTC();
        // The source returns the same instant at every reading, so a heading can be compared byte
        // for byte however long the download takes.
        clock::setWallSource([wall] { return wall; });
    }
    void TearDown() override
    {
        // The clock source and the default locale belong to the process, not to the fixture. Left
        // in place, they would give later tests a stopped clock and a US locale.
        clock::setWallSource({});
        QLocale::setDefault(QLocale::system());
    }

    // Returns a reference into the running simulator, so a test can fill, extend or shrink the log
    // even while a download is under way. It goes through `unit`, so the link has to be started
    // first.
    std::vector<sim::LogEntrySeed>& log() { return unit->eventLog().entries(); }

    // Reads `logPath` at the call, so a test may point it elsewhere beforehand. Filter 0 means no
    // filter: the size request then carries no type range and the heading names no filter.
    ev::LogDownloadResult download(int filter = 0) { return ev::LogDownload(*dev, image, logPath, filter); }

    // The index each EVTQRY asked for, in order.
    std::vector<int> entryQueries() const
    {
        // The index is sent high byte first: a payload starting 0x01, 0x2C gives 1 << 8 | 0x2C =
        // 300. Payloads under two bytes are skipped so that nothing is read past their end.
        std::vector<int> out;
        for (const auto& r : unit->requestLog())
            if (r.command == link::cmd::kQueryEvt.value && r.payload.size() >= 2)
                out.push_back(r.payload[0] << 8 | r.payload[1]);
        return out;
    }
    // Keeps payloads whole, including empty ones, so the number of results is the number of size
    // requests and an empty vector stands for a request without arguments.
    std::vector<std::vector<uint8_t>> sizeRequests() const
    {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& r : unit->requestLog())
            if (r.command == link::cmd::kQueryLogSize.value)
                out.push_back(r.payload);
        return out;
    }
    // Builds the heading of an unfiltered download from a newer unit. It starts with a separator
    // but does not end with one, so callers add `kSep` before the first entry. A filtered heading
    // has no record count and is spelled out in its own test.
    static QByteArray heading(int records)
    {
        return kSep + "12/14/26 8:00:00 AM Download Encoder/Decoder Log, " + QByteArray::number(records) +
               " Records\r\nConfiguration Software Version 8.05\r\n"
               "EAS Encoder/Decoder Firmware Version 8.05\r\nLinkbay Firmware Version 3.05\r\n";
    }
};

TEST_F(LogDownloadTest, FirstDownloadStoresEveryEntryThenAMarker)
{
    startTcp();
    log() = {Entry(64, 850000000, "alpha\r\nsecond line"), Entry(51, 850000060, "bravo"),
             Entry(66, 850000120, "charlie")};
    const ev::LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::Completed);
    // The marker closes the file with the index and time of the last entry: three entries give
    // 0003, and 850000120 is 32A9F8F8 in hexadecimal. The next download resumes from it.
    const QByteArray expected = heading(3) + kSep + "alpha\r\nsecond line" + kSep + "bravo" + kSep + "charlie" +
                                "\r\n<<LAST LOG = 0003, 32A9F8F8>>";
    EXPECT_EQ(testsupport::readFile(logPath), expected);
    // The file was new, so what this run appended is the whole file. On a resumed download the two
    // differ.
    EXPECT_EQ(r.appended, expected);
    EXPECT_EQ(entryQueries(), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(sizeRequests().size(), 1u);
    EXPECT_TRUE(sizeRequests()[0].empty()) << "no resume time and no filter: an empty size request";
    for (const auto& r : unit->requestLog()) {
        if (r.command == link::cmd::kQueryEvt.value) {
            // Entries are read with parameter 0, outside a session. Erasing differs: there the
            // parameter must be at least `kFirstSession`.
            EXPECT_EQ(r.parameter, 0u);
        }
    }
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(host.logsPageShown, 1);
    EXPECT_TRUE(host.pagesAreEnabled);
    EXPECT_FALSE(host.waitIsVisible);
    EXPECT_FALSE(host.progress.visible);
    EXPECT_TRUE(std::any_of(host.waitShown.begin(), host.waitShown.end(), [](const auto& w) {
        return w.text == "... Wait a Moment ...\nDownloading the Encoder/Decoder Log";
    }));
    // The end index is one past the last entry, so three entries give a maximum of 4, and progress
    // starts at index 1.
    EXPECT_EQ(host.progressHistory.front().maximum, 4);
    EXPECT_EQ(host.progressHistory.front().position, 1);
}

TEST_F(LogDownloadTest, SecondDownloadResumesAfterTheStoredEntryAndCountsOnlyNewOnes)
{
    startTcp();
    log() = {Entry(64, 850000000, "alpha"), Entry(51, 850000060, "bravo"), Entry(66, 850000120, "charlie")};
    ASSERT_EQ(download().outcome, Outcome::Completed);
    const QByteArray first = testsupport::readFile(logPath);
    log().push_back(Entry(60, 850000180, "delta"));
    log().push_back(Entry(61, 850000240, "echo"));
    // Without this the checks below would also count the first download's requests.
    unit->clearRequestLog();

    const ev::LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::Completed);
    ASSERT_EQ(sizeRequests().size(), 1u);
    EXPECT_EQ(sizeRequests()[0], (std::vector<uint8_t>{0x32, 0xA9, 0xF8, 0xF8})) << "the marker's time, 4 bytes";
    // Index 3 is the entry named by the old marker. It is fetched again as the point to resume
    // from but not stored again, which is why the heading counts 2 records and "charlie" stays at
    // one occurrence.
    EXPECT_EQ(entryQueries(), (std::vector<int>{3, 4, 5}));
    // The old marker goes; the line break before it stays.
    const QByteArray kept = first.left(first.indexOf("<<LAST LOG"));
    // The new marker takes the place of the old one: index 5 and time 850000240, which is
    // 32A9F970.
    EXPECT_EQ(testsupport::readFile(logPath),
              kept + heading(2) + kSep + "delta" + kSep + "echo" + "\r\n<<LAST LOG = 0005, 32A9F970>>");
    EXPECT_EQ(testsupport::readFile(logPath).count("charlie"), 1);
}

TEST_F(LogDownloadTest, NoNewEntriesLeaveTheFileAsItWas)
{
    startTcp();
    log() = {Entry(64, 850000000, "alpha"), Entry(51, 850000060, "bravo")};
    ASSERT_EQ(download().outcome, Outcome::Completed);
    const QByteArray before = testsupport::readFile(logPath);

    const ev::LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::NoNewLogs);
    // The comparison covers the old marker too. Were it removed before the unit was known to have
    // something new, the next run would have nothing to resume from.
    EXPECT_EQ(testsupport::readFile(logPath), before);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().text, "There are no new logs available in the Encoder/Decoder Log");

    // An erased unit reports an end index of 1.
    unit->eventLog().erase();
    EXPECT_EQ(download().outcome, Outcome::NoNewLogs);
    EXPECT_EQ(testsupport::readFile(logPath), before);
}

TEST_F(LogDownloadTest, AFilterWritesOnlyMatchingEntriesUnderItsHeading)
{
    startTcp();
    log() = {Entry(64, 850000000, "rx one"), Entry(51, 850000060, "system"), Entry(66, 850000120, "tx two"),
             Entry(55, 850000180, "system again")};
    const ev::LogDownloadResult r = download(2);  // Alert RX/TX, 64-69
    EXPECT_EQ(r.outcome, Outcome::Completed);
    // The marker pairs index 4, the last in the log, with 32A9F8F8, which is 850000120, the time
    // of "tx two" at index 3. So the index covers the skipped entry while the time is that of the
    // last one stored.
    const QByteArray expected = kSep +
                                "12/14/26 8:00:00 AM Download Encoder/Decoder Log\r\n"
                                "Receive and Transmit Alert Information Only\r\n"
                                "Configuration Software Version 8.05\r\n"
                                "EAS Encoder/Decoder Firmware Version 8.05\r\nLinkbay Firmware Version 3.05\r\n" +
                                kSep + "rx one" + kSep + "tx two" + "\r\n<<LAST LOG = 0004, 32A9F8F8>>";
    EXPECT_EQ(testsupport::readFile(logPath), expected);
    const auto sizes = sizeRequests();
    // At least two requests must exist before the first two are indexed. A filtered download asks
    // for the size again as it goes on, unlike an unfiltered one, which asks once.
    ASSERT_GE(sizes.size(), 2u);
    // Resume time 0, start index, lowest and highest type; padded to whole words.
    EXPECT_EQ(std::vector<uint8_t>(sizes[0].begin(), sizes[0].begin() + 10),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 64, 0, 69}));
    // The start index has moved from 0 to 2: with entry 1 stored, the search for the next matching
    // type begins just after it. Time and type range are unchanged.
    EXPECT_EQ(std::vector<uint8_t>(sizes[1].begin(), sizes[1].begin() + 10),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 2, 0, 64, 0, 69}));
}

TEST_F(LogDownloadTest, AShrinkingEndIndexEndsAFilteredDownloadWithAMarker)
{
    startTcp();
    for (uint32_t i = 0; i < 5; ++i)
        log().push_back(Entry(64, 850000000 + 60 * i, "entry " + std::to_string(i + 1)));
    int fetched = 0;
    // The log shrinks while the second fetch is being handled. Entry 2 is still stored, and the
    // next size answer ends the download before index 3 is asked for.
    QObject::connect(unit.get(), &sim::SimUnit::requestHandled, [&](quint32 command, int) {
        if (command == link::cmd::kQueryEvt.value && ++fetched == 2)
            log().resize(2);  // the unit drops entries while the download runs
    });
    const ev::LogDownloadResult r = download(1);
    EXPECT_EQ(r.outcome, Outcome::Completed);
    EXPECT_EQ(entryQueries(), (std::vector<int>{1, 2}));
    const QByteArray file = testsupport::readFile(logPath);
    // Ending early this way counts as complete, so a marker is written for the last stored entry:
    // index 2, time 850000060, which is 32A9F8BC.
    EXPECT_TRUE(file.endsWith(kSep + "entry 1" + kSep + "entry 2" + "\r\n<<LAST LOG = 0002, 32A9F8BC>>"))
        << file.constData();
}

TEST_F(LogDownloadTest, AnEntryThatFailsOnceIsAskedForAgain)
{
    startTcp();
    log() = {Entry(64, 850000000, "alpha"), Entry(64, 850000060, "bravo"), Entry(64, 850000120, "charlie")};
    int fetched = 0;
    QObject::connect(unit.get(), &sim::SimUnit::requestHandled, [&](quint32 command, int) {
        if (command != link::cmd::kQueryEvt.value)
            return;
        // Failed requests are signalled as well. The fault set during fetch 1 hits fetch 2, whose
        // own signal clears it, so the third fetch gets index 2 right. That gives the order 1, 2,
        // 2, 3.
        ++fetched;
        if (fetched == 1) {
            sim::Faults f;
            f.onlyCommand = link::cmd::kQueryEvt.value;
            f.forcedStatus = -1;
            unit->faultRules().push_back(f);
        } else if (fetched == 2) {
            unit->faultRules().clear();
        }
    });
    EXPECT_EQ(download().outcome, Outcome::Completed);
    EXPECT_EQ(entryQueries(), (std::vector<int>{1, 2, 2, 3}));
    const QByteArray file = testsupport::readFile(logPath);
    for (const char* text : {"alpha", "bravo", "charlie"})
        EXPECT_EQ(file.count(text), 1) << text;
}

TEST_F(LogDownloadTest, AnEntryThatKeepsFailingStopsWithoutAMarkerAndTheRerunHasEveryEntryOnce)
{
    startTcp();
    log() = {Entry(64, 850000000, "alpha"), Entry(64, 850000060, "bravo"), Entry(64, 850000120, "charlie"),
             Entry(64, 850000180, "delta")};
    int fetched = 0;
    QObject::connect(unit.get(), &sim::SimUnit::requestHandled, [&](quint32 command, int) {
        // The rule is added during the second fetch and stays, so entries 1 and 2 arrive and every
        // request for index 3 fails.
        if (command == link::cmd::kQueryEvt.value && ++fetched == 2) {
            sim::Faults f;
            f.onlyCommand = link::cmd::kQueryEvt.value;
            f.forcedStatus = -1;
            unit->faultRules().push_back(f);
        }
    });
    const ev::LogDownloadResult failed = download();
    EXPECT_EQ(failed.outcome, Outcome::Failed);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().title, "Log Download Failed");
    const std::vector<int> asked = entryQueries();
    EXPECT_GE(std::count(asked.begin(), asked.end(), 3), 100) << "the failing index is asked again, 100 times";
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 4), 0) << "no entry is passed over";
    QByteArray file = testsupport::readFile(logPath);
    EXPECT_FALSE(file.contains("<<LAST LOG")) << "a failed download leaves no marker";
    EXPECT_TRUE(file.endsWith(kSep + "alpha" + kSep + "bravo"));

    unit->faultRules().clear();
    // Any count beyond 2 keeps the hook from adding the fault again during the rerun.
    fetched = 100;
    const ev::LogDownloadResult rerun = download();
    EXPECT_EQ(rerun.outcome, Outcome::Completed);
    // With no marker to resume from, the rerun starts at index 1 and its heading counts all 4
    // records. `appended` holds this run's bytes only, so it shows each entry once whatever the
    // failed run had stored.
    EXPECT_EQ(rerun.appended, heading(4) + kSep + "alpha" + kSep + "bravo" + kSep + "charlie" + kSep + "delta" +
                                  "\r\n<<LAST LOG = 0004, 32A9F934>>");
    file = testsupport::readFile(logPath);
    // Only the two entries that the failed run never stored are counted in the whole file.
    EXPECT_EQ(file.count("charlie"), 1);
    EXPECT_EQ(file.count("delta"), 1);
}

TEST_F(LogDownloadTest, AbortKeepsWhatWasStoredAndLeavesNoMarker)
{
    startTcp();
    for (uint32_t i = 0; i < 6; ++i)
        log().push_back(Entry(64, 850000000 + 60 * i, "entry " + std::to_string(i + 1)));
    // The abort becomes true once the second entry has been asked for. That entry is still stored,
    // and no third request follows.
    host.abortWhen = [&] { return countOf(link::cmd::kQueryEvt) >= 2; };
    const ev::LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::Aborted);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().text, "Log Download Aborted by the User");
    const QByteArray file = testsupport::readFile(logPath);
    EXPECT_TRUE(file.endsWith(kSep + "entry 1" + kSep + "entry 2")) << file.constData();
    EXPECT_EQ(entryQueries().size(), 2u);
    EXPECT_FALSE(host.progress.visible);
    EXPECT_FALSE(host.abortPending) << "ABORT is reset for the next operation";
}

TEST_F(LogDownloadTest, AFullDiskIsToldOnceAndStopsTheDownload)
{
    startTcp();
    log() = {Entry(64, 850000000, "alpha"), Entry(64, 850000060, "bravo"), Entry(64, 850000120, "charlie")};
    // On Linux this device opens normally but fails each write with "no space left", so the test
    // reaches the write error and not the open error.
    logPath = "/dev/full";
    const ev::LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::Failed);
    const auto told = std::count_if(host.shown.begin(), host.shown.end(),
                                    [](const auto& s) { return s.title == "Log File Write Failed"; });
    EXPECT_EQ(told, 1);
    EXPECT_EQ(entryQueries().size(), 1u) << "nothing more is fetched once the file cannot take it";
}

TEST_F(LogDownloadTest, AFileThatCannotBeOpenedIsReported)
{
    startTcp();
    log() = {Entry(64, 850000000, "alpha")};
    // The parent folder does not exist, so the file can be neither opened nor created, and the
    // download ends before any entry is requested.
    logPath = dir.path() + "/no such folder/site.log";
    EXPECT_EQ(download().outcome, Outcome::Failed);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().text, "Encountered an error when opening the log file - cannot open the log file.");
    EXPECT_TRUE(entryQueries().empty());
}

// Milliseconds since boot, with time spent suspended included where the system offers that clock.
// The value wraps after 2^32 ms, about 49.7 days, so readings should be compared by unsigned
// subtraction.
uint32_t RealTick()
{
    timespec ts{};
    if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // The sum is made in 64 bits and cut to 32 only at the end. For example, 5 s and 250000000 ns
    // give 5000 + 250 = 5250.
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

// The tool's clock, which a test can make race: while racing, every reading
// is a quarter second later than the one before, so the tool's time limits
// pass in a few turns of the event loop instead of minutes. Racing stops by itself
// once `until` holds (everything here runs on the test's one thread).
class RacingClock {
public:
    // Fine enough that a limit is overrun by at most a few readings.
    static constexpr uint32_t kStepMs = 250;

    RacingClock()
    {
        // The source captures `this`, so the object must stay in place for as long as the source
        // is installed; the destructor takes it out.
        clock::setTickSource([this] {
            // The condition is checked before the step, so the reading that finds it true adds
            // nothing. An empty `until_` is tested first because calling it would throw.
            if (racing_ && until_ && until_())
                racing_ = false;
            if (racing_)
                offset_ += kStepMs;
            // The offset is kept when racing stops, so the clock goes on from where it got to at
            // normal speed and does not jump back.
            return RealTick() + offset_;
        });
    }
    ~RacingClock() { clock::setTickSource({}); }
    void race(std::function<bool()> until)
    {
        until_ = std::move(until);
        racing_ = true;
    }
    void stop() { racing_ = false; }

private:
    bool racing_ = false;
    std::function<bool()> until_;
    uint32_t offset_ = 0;
};

class SilentUnitTest : public LogDownloadTest {
protected:
    // The unit answers two entries, then nothing more: the download must give
    // up within two minutes of the second answer, say why, and keep what the
    // file held and what was stored before the unit went quiet.
    void checkQuietUnitEndsTheDownloadInTime()
    {
        // This installs the tick source at once but does not race yet, so the first two answers
        // are timed at real speed.
        RacingClock tool;
        for (uint32_t i = 0; i < 6; ++i)
            log().push_back(Entry(64, 850000000 + 60 * i, "entry " + std::to_string(i + 1)));
        // This text holds no marker, so the download begins at index 1 and must append after it
        // without changing it.
        const QByteArray earlier = "earlier download\r\nkept as it was\r\n";
        ASSERT_TRUE(testsupport::writeFile(logPath, earlier));

        int fetched = 0;
        uint32_t lastAnswer = 0;
        QObject::connect(unit.get(), &sim::SimUnit::requestHandled, [&](quint32 command, int) {
            if (command != link::cmd::kQueryEvt.value)
                return;
            ++fetched;
            if (fetched == 2) {
                // Taken from the same clock that the download's limit is checked against, so the
                // racing offset counts in the measured silence.
                lastAnswer = clock::tickMs();
                sim::Faults f;
                f.onlyCommand = link::cmd::kQueryEvt.value;
                f.noReply = true;
                unit->faultRules().push_back(f);
            } else if (fetched == 3) {
                // Until the download tells the operator it gave up: the
                // clean-up after that is not the unit's silence.
                tool.race([&] { return !host.shown.empty(); });
            }
        });
        const ev::LogDownloadResult r = download();
        // Stopped before the reading below, which would otherwise add one more step if the clock
        // were still racing.
        tool.stop();
        // Unsigned subtraction gives the right span even if the tick counter wrapped in between.
        const uint32_t quietFor = clock::tickMs() - lastAnswer;

        EXPECT_EQ(r.outcome, Outcome::Failed);
        ASSERT_FALSE(host.shown.empty());
        EXPECT_EQ(host.shown.back().title, "Log Download Failed");
        EXPECT_EQ(host.shown.back().text, ev::logtext::kStoppedAnswering);
        // With a limit of two minutes, 120000 ms, the two checks accept 110000 to 125000 ms. The
        // slack covers the coarse steps of the racing clock.
        EXPECT_LE(quietFor, ev::loglimits::kSilenceLimitMs + 5000) << "the download outlived the unit's silence";
        EXPECT_GE(quietFor, ev::loglimits::kSilenceLimitMs - 10000) << "a quiet unit is given its two minutes";
        // `fetched` includes the two good answers, so the 2 is added to the limit for failures on
        // index 3.
        EXPECT_LT(fetched, 2 + ev::loglimits::kMaxFailuresPerIndex) << "the time limit ended it, not the failures";
        EXPECT_EQ(testsupport::readFile(logPath), earlier + heading(6) + kSep + "entry 1" + kSep + "entry 2")
            << "what the file held and the two stored entries stay; no marker";
        EXPECT_FALSE(host.waitIsVisible);
        EXPECT_TRUE(host.pagesAreEnabled);
    }
};

TEST_F(SilentUnitTest, OverTcpTheDownloadEndsWithinTwoMinutesOfTheLastAnswer)
{
    startTcp();
    checkQuietUnitEndsTheDownloadInTime();
}

TEST_F(SilentUnitTest, OverSerialTheDownloadEndsWithinTwoMinutesOfTheLastAnswer)
{
    startSerial();
    checkQuietUnitEndsTheDownloadInTime();
}

TEST_F(LogDownloadTest, AFileAnotherProgramHoldsIsLeftAloneAndTheUnitIsNotAsked)
{
    startTcp();
    log() = {Entry(64, 850000000, "alpha"), Entry(64, 850000060, "bravo")};
    const QByteArray before = "stored by another program\r\n";
    ASSERT_TRUE(testsupport::writeFile(logPath, before));
    {
        // Held only inside this block. It has to be released before the second download below,
        // which needs the file for itself.
        const FileLock other(logPath, 0);
        ASSERT_TRUE(other.held());
        const ev::LogDownloadResult r = ev::LogDownload(*dev, image, logPath, 0, 100);
        EXPECT_EQ(r.outcome, Outcome::Failed);
        ASSERT_FALSE(host.shown.empty());
        EXPECT_EQ(host.shown.back().title, "Log Download Failed");
        EXPECT_TRUE(host.shown.back().text.contains("is in use by another Tempesta program"))
            << host.shown.back().text.toStdString();
        EXPECT_TRUE(host.shown.back().text.contains(logPath));
        EXPECT_EQ(testsupport::readFile(logPath), before);
        EXPECT_TRUE(sizeRequests().empty()) << "nothing is asked before the file is held";
        EXPECT_TRUE(entryQueries().empty());
        EXPECT_TRUE(host.pagesAreEnabled);
    }
    EXPECT_EQ(download().outcome, Outcome::Completed) << "once let go, the file is the download's";
    // What the other program stored stays at the front, and the heading's separator follows it
    // directly.
    EXPECT_TRUE(testsupport::readFile(logPath).startsWith(before + kSep));
}

TEST_F(LogDownloadTest, ADownloadThatStoresNothingCreatesNoFile)
{
    startTcp();
    log() = {};
    EXPECT_EQ(download().outcome, Outcome::NoNewLogs);
    EXPECT_FALSE(QFileInfo::exists(logPath)) << "holding the file created it; nothing was stored, so it goes again";

    // This time the run fails at the size request, before there is any entry to store, and must
    // leave no file behind either.
    sim::Faults f;
    f.onlyCommand = link::cmd::kQueryLogSize.value;
    f.forcedStatus = -1;
    unit->faultRules().push_back(f);
    EXPECT_EQ(download().outcome, Outcome::Failed);
    EXPECT_FALSE(QFileInfo::exists(logPath));
}

// Fixture for units of the older generation, which are asked for whole records with
// `kQueryLogRecords` and not with the entry query. The download itself turns those records into
// text.
class OlderLogDownloadTest : public LogDownloadTest {
protected:
    sim::Options older()
    {
        sim::Options o;
        o.generation = sim::Generation::Older;
        o.identity.expansionBoard = 0;
        return o;
    }
    // Reads the index from the payload the same way as `entryQueries`, for the older units'
    // command.
    std::vector<int> recordQueries() const
    {
        std::vector<int> out;
        for (const auto& r : unit->requestLog())
            if (r.command == link::cmd::kQueryLogRecords.value && r.payload.size() >= 2)
                out.push_back(r.payload[0] << 8 | r.payload[1]);
        return out;
    }
};

// The two literals join into one record without a gap. The zone follows the time directly here,
// while the text in `kToneText` has a space between them.
const char kTone[] =
    "12/14/26 08:00:12EST 020000"
    "0208";
const char kUpgrade[] =
    "12/14/26 08:05:00EST 1D0000"
    "0305FF06";
// A record without a body is still valid: it becomes the text in `kAbortedText` and is not counted
// as invalid.
const char kAborted[] =
    "12/14/26 08:06:00EST 1A0000"
    "0";  // 28 characters, no body

// Texts made from older records end with their own line break, unlike the entries of newer units,
// and the next separator adds another.
const QByteArray kToneText = kSep +
                             "12/14/26 08:00:12 EST Received Attention Tone on Channel: 2\r\n"
                             "Attention Tone Duration: 8 seconds.\r\n";
const QByteArray kUpgradeText =
    kSep + "12/14/26 08:05:00 EST Tempesta Firmware Upgraded from Version 03.05 to 08.06\r\n";
const QByteArray kAbortedText = kSep + "12/14/26 08:06:00 EST Alert Aborted, Invalid EAS Audio Message\r\n";

TEST_F(OlderLogDownloadTest, RecordsBecomeTextAndOneInvalidRecordIsPassedOver)
{
    startSerial(older());
    log() = {Record(kTone), Record("not a record"), Record(kUpgrade), Record(kAborted)};
    const ev::LogDownloadResult r = download(2);  // older units have no filter
    EXPECT_EQ(r.outcome, Outcome::Completed);
    EXPECT_EQ(r.invalidRecords, 1);
    for (const auto& m : host.shown)
        EXPECT_NE(m.title, "Log Download Failed") << m.text.toStdString();
    // An older unit's heading differs: a space before the date and no version lines. Its count of
    // 4 includes the invalid record, though only three texts follow, and the file ends without a
    // marker.
    EXPECT_EQ(testsupport::readFile(logPath), kSep +
                                                  " 12/14/26 8:00:00 AM Download Encoder/Decoder Log, 4 Records\r\n" +
                                                  kToneText + kUpgradeText + kAbortedText);
    EXPECT_EQ(recordQueries(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(entryQueries().empty());
}

TEST_F(OlderLogDownloadTest, TwoInvalidRecordsInARowStopTheDownload)
{
    startSerial(older());
    // Records 2 and 3 are both invalid, the empty one included. The previous test has a valid
    // record after its single bad one, and there the download goes on.
    log() = {Record(kTone), Record("bad"), Record(""), Record(kUpgrade)};
    const ev::LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::Failed);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().title, "Log Download Failed");
    const std::vector<int> asked = recordQueries();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 4), 0) << "the download stops at the second invalid record";
    EXPECT_FALSE(testsupport::readFile(logPath).contains("Upgraded"));
}

TEST_F(OlderLogDownloadTest, FramedAndPaddedPacketRecordsReadAsTheirText)
{
    sim::Options o = older();
    o.olderAnswersPackets = true;
    o.frameLogRecords = true;
    startTcp(o);
    log() = {Record(kAborted), Record(kTone)};
    const ev::LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::Completed);
    // The match is exact, so framing or padding bytes left in either record would break it. The
    // texts follow the log's order, which is not the order of the times.
    EXPECT_TRUE(testsupport::readFile(logPath).endsWith(kAbortedText + kToneText));
}

TEST_F(LogDownloadTest, EraseEmptiesTheUnitsLogUnderASession)
{
    startTcp();
    log() = {Entry(64, 850000000, "alpha")};
    // The first call uses up this one Cancel, so the second call goes ahead.
    host.answers = {link::OperatorHost::Answer::Cancel};
    EXPECT_EQ(ev::EraseUnitLog(*dev, "1234"), ev::EraseResult::Cancelled);
    // The question is put to the operator before the unit is contacted, so a cancelled erase sends
    // nothing at all.
    EXPECT_EQ(unit->requestsReceived(), 0);
    EXPECT_EQ(host.shown.back().title, "Warning - About to Delete the Internal Encoder/Decoder Log");

    EXPECT_EQ(ev::EraseUnitLog(*dev, "1234"), ev::EraseResult::Erased);
    EXPECT_TRUE(log().empty());
    const auto* erase = lastOf(link::cmd::kEraseLog);
    ASSERT_NE(erase, nullptr);
    // The erase carries its session number in the parameter, and the check below shows that the
    // session is closed again afterwards.
    EXPECT_GE(erase->parameter, uint32_t(link::limits::kFirstSession));
    EXPECT_EQ(unit->openSessions(), 0);
    EXPECT_TRUE(host.pagesAreEnabled);
}

TEST_F(LogDownloadTest, AnEraseTheUnitRefusesIsReported)
{
    startTcp();
    log() = {Entry(64, 850000000, "alpha")};
    sim::Faults f;
    // Only the erase command is refused, so the other requests of the operation succeed and the
    // failure reported is that of the erase itself.
    f.onlyCommand = link::cmd::kEraseLog.value;
    f.forcedStatus = -1;
    unit->faultRules().push_back(f);
    EXPECT_EQ(ev::EraseUnitLog(*dev, "1234", true), ev::EraseResult::Failed);
    EXPECT_EQ(log().size(), 1u);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().title, "Erase Log Failed");
}

}  // namespace
