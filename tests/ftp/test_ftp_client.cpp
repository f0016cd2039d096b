// The FTP session against a real FTP server on the loopback address: the
// board's server script, run as a child process, with one account and a
// temporary root folder whose files the tests read back.
#include "common/logging.h"
#include "common/wait.h"
#include "link/ftp_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <sys/prctl.h>

using namespace tempesta;
using tempesta::link::FtpClient;
namespace ftp = tempesta::link::ftp;

namespace {

constexpr uint32_t kLoopback = 0x0100007F;  // 127.0.0.1, first octet in the lowest byte
const QString kUser = QStringLiteral("fwloader");
// A raw # would start the fragment if this text were placed unescaped in a URL, so the password
// also exercises how the account is handed over.
const QString kPassword = QStringLiteral("Qx7!board#Pass");

// Any result other than Done counts as failure. The conditions passed in mostly read `out` and
// `err`, which are filled by signal handlers, so they can change only if the wait runs the event
// loop.
bool waitFor(const std::function<bool()>& done, uint32_t ms = 20000)
{
    return waitUntil(done, {ms, {}}) == WaitResult::Done;
}

// Makes test content in which a lost, repeated or swapped block shows up. The i >> 9 term shifts
// the values by one every 512 bytes: with seed 1, byte 0 is 1, byte 1 is 132 and byte 512 is 2.
// The sequence repeats after 131072 bytes. Different seeds keep files of the same length apart.
QByteArray pattern(qsizetype size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char((i * 131 + seed + (i >> 9)) & 0xFF);
    return b;
}

// A file that cannot be opened reads as an empty array, so comparing the result with non-empty
// content also proves that the file exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is closed when `f` goes out of scope, so a caller can pass the path on as soon as this
// returns.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Everything the link category says, at every level, while it lives.
class LinkLogCapture {
public:
    // Qt takes a plain function as message handler, so the lines are kept in static storage and
    // must be cleared here, or a later capture would start with the lines of an earlier one. For
    // the same reason two captures must not overlap. The filter rule switches on the debug level
    // of the category too.
    LinkLogCapture()
    {
        std::lock_guard lock(mutex());
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("tempesta.link=true"));
        previous_ = qInstallMessageHandler(&LinkLogCapture::handle);
    }
    // Puts back the handler found at construction. The empty string clears the filter rules; rules
    // set by an earlier setFilterRules call are not restored.
    ~LinkLogCapture()
    {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    // Returns a copy made under the lock, so the caller can walk it while further messages arrive.
    QStringList all() const
    {
        std::lock_guard lock(mutex());
        return lines();
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    // Qt may call this from whichever thread logs, hence the lock. It keeps the bare text without
    // level or category, does not filter by category, and does not pass the message on to the
    // previous handler.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard lock(mutex());
        lines() << message;
    }
    QtMessageHandler previous_ = nullptr;
};

// Googletest builds a new fixture for each test, so every test starts with an empty root, its own
// server process and a session that is not logged in. `dir` is declared first and therefore
// destroyed last, after the client and the process that use its files.
class BoardFtp : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString root;
    QProcess server;
    // Everything the server has written since its start. Nothing is removed on reading: the
    // helpers below parse the whole text again on each call, so their counts are totals for the
    // test.
    QByteArray out, err;
    FtpClient ftp;

    // The client gets its port last, because the number is known only once the server has printed
    // it. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + "/root";
        ASSERT_TRUE(QDir().mkpath(root));
        const QString passwordFile = dir.path() + "/password";
        ASSERT_TRUE(writeAll(passwordFile, kPassword.toLatin1() + "\n"));

        server.setProgram(QStringLiteral("/usr/bin/python3"));
        server.setArguments({QStringLiteral(TEMPESTA_SOURCE_DIR "/sim/scripts/board_ftp_server.py"), "--root", root,
                             "--user", kUser, "--password-file", passwordFile});
        // The server dies with the test, however the test ends.
        server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // Both output handlers are connected before the start, so that the port line and early
        // error text are collected from the beginning.
        QObject::connect(&server, &QProcess::readyReadStandardOutput,
                         [this] { out += server.readAllStandardOutput(); });
        QObject::connect(&server, &QProcess::readyReadStandardError, [this] { err += server.readAllStandardError(); });
        server.start();
        // Waiting for the exit as well lets a script that fails at once end the wait immediately
        // instead of after 20 seconds; its error output then goes into the failure message.
        ASSERT_TRUE(waitFor([&] { return serverPort() != 0 || server.state() == QProcess::NotRunning; }))
            << err.toStdString();
        ASSERT_NE(serverPort(), 0) << "no port from the server: " << err.toStdString();
        ftp.setPort(serverPort());
    }
    // Runs after a failed test too. The session is closed while the server can still answer; then
    // the process gets 5 seconds to end by itself, 5 more after terminate(), and is killed after
    // that. If SetUp stopped before the start, the process is already in NotRunning and the first
    // wait is met at once.
    void TearDown() override
    {
        ftp.CloseFtp(2000);
        server.closeWriteChannel();  // the server ends when its stdin closes
        if (!waitFor([&] { return server.state() == QProcess::NotRunning; }, 5000)) {
            server.terminate();
            if (!waitFor([&] { return server.state() == QProcess::NotRunning; }, 5000))
                server.kill();
        }
    }

    // Takes the number from the first line such as "port 40213"; mid(5) skips the word and the
    // space. 0 means that no port is known yet, which SetUp uses as its waiting condition.
    quint16 serverPort() const
    {
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith("port "))
                return quint16(line.mid(5).toUInt());
        return 0;
    }
    // Paths in the order the server reported them. A file stored twice is listed twice, so the
    // size counts uploads and not distinct files.
    QStringList received() const
    {
        QStringList r;
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith("received "))
                r << QString::fromUtf8(line.mid(9));
        return r;
    }
    // Control connections the server has accepted, from its own log.
    int sessionsOpened() const { return int(err.count("FTP session opened")); }

    // The files lie beside the root, not in it, so they never appear in rootEntries(). A repeated
    // name overwrites the earlier file. The check is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    QString localFile(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(dir.path() + "/local");
        const QString path = dir.path() + "/local/" + name;
        EXPECT_TRUE(writeAll(path, bytes));
        return path;
    }
    // Sorted by name, so tests can compare with a fixed list. Folders are included, hidden entries
    // are not, and a folder that does not exist gives an empty list.
    QStringList rootEntries(const QString& sub = {}) const
    {
        const QDir folder(root + (sub.isEmpty() ? QString() : '/' + sub));
        return folder.entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name);
    }
    // The server prints "received" once the file is closed on its side.
    bool waitReceived(int count)
    {
        // `count` is the total since the server started, not the number of new files: a test's
        // second upload has to wait for 2.
        return waitFor([&] { return received().size() >= count; });
    }
    // A failing ASSERT leaves only this helper; the calling test carries on with its next line.
    void login()
    {
        ASSERT_TRUE(ftp.OpenFtp(kLoopback, kUser, kPassword, 5000)) << ftp.lastError().toStdString();
        ASSERT_EQ(ftp.state(), ftp::kStateLoggedIn);
    }
};

}  // namespace

// Pins three rules by their edges: the open limit is held to 200..60000 and the close limit to
// 10..60000, while the grace steps from 200 to 1000 at a limit of 1000 and to 2000 at a limit of
// 2000. For 199 the open limit becomes 200 with a grace of 200, but the close limit stays 199.
TEST(FtpLimits, OpenAndCloseLimitsClampAndTheGraceFollowsTheLimit)
{
    struct Case {
        int given, open, grace, close;
    };
    const Case cases[] = {
        {-5, 200, 200, 10},       {0, 200, 200, 10},        {9, 200, 200, 10},           {50, 200, 200, 50},
        {199, 200, 200, 199},     {200, 200, 200, 200},     {999, 999, 200, 999},        {1000, 1000, 1000, 1000},
        {1999, 1999, 1000, 1999}, {2000, 2000, 2000, 2000}, {60000, 60000, 2000, 60000}, {70000, 60000, 2000, 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(ftp::ClampOpenLimitMs(c.given), c.open);
        // The grace is taken from the clamped limit, not from the given one: -5 first becomes 200
        // and then yields 200.
        EXPECT_EQ(ftp::GraceMs(ftp::ClampOpenLimitMs(c.given)), c.grace);
        EXPECT_EQ(ftp::ClampCloseLimitMs(c.given), c.close);
    }
}

// FTP commands end with a line break, so a name like "x\r\nDELE y" put into a command would add a
// second one. Separators and ".." could lead out of the intended folder.
TEST(FtpNames, NamesAndFoldersThatCouldSteerTheServerAreRefused)
{
    struct Case {
        QString text;
        bool name, folder;
    };
    // The two checks differ only for the empty text: an empty folder stands for the login folder,
    // while a file needs a name. ".." is refused even inside a name, as in "x..y". The last row
    // passes its length explicitly, since the conversion would otherwise stop at the zero
    // character.
    const Case cases[] = {
        {"fw-8.05.bin", true, true},
        {"FIRMWARE", true, true},
        {"with space.bin", true, true},
        {"", false, true},
        {"a/b", false, false},
        {"/abs", false, false},
        {"a\\b", false, false},
        {"..", false, false},
        {"x..y", false, false},
        {"x\r\nDELE y", false, false},
        {"x\ry", false, false},
        {"x\ny", false, false},
        {QString::fromLatin1("x\0y", 3), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ftp::IsSafeRemoteName(c.text), c.name);
        EXPECT_EQ(ftp::IsSafeRemoteFolder(c.text), c.folder);
    }
}

TEST(FtpLogin, MissingAddressOrAccountFailsAtOnceWithoutState)
{
    FtpClient client;
    client.setPort(1);  // nothing is ever contacted
    struct Case {
        uint32_t address;
        QString user, password;
    };
    // Each row leaves out exactly one of the three values, so a failure points to the check
    // concerned.
    const Case cases[] = {{0, kUser, kPassword}, {kLoopback, "", kPassword}, {kLoopback, kUser, ""}};
    for (const Case& c : cases) {
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(client.OpenFtp(c.address, c.user, c.password, 5000));
        // Far below the 5000 ms limit, which shows that the refusal comes before any waiting.
        EXPECT_LT(t.elapsed(), 100);
        EXPECT_EQ(client.state(), ftp::kStateDisconnected);
        EXPECT_FALSE(client.lastError().isEmpty());
    }
}

// A closed port refuses at once; a listener that never answers keeps the
// login waiting for its banner until the limit.
TEST(FtpLogin, NoServerFailsWithinTheLimitAndNeverReachesLoggedIn)
{
    for (const bool silentListener : {false, true}) {
        SCOPED_TRACE(silentListener ? "listener that never answers" : "closed port");
        QTcpServer listener;
        // Port 0 lets the system pick a free port. Closing the listener again leaves a number on
        // which nothing listens; left open, it accepts connections but nothing here ever writes to
        // them.
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
        const quint16 port = listener.serverPort();
        if (!silentListener)
            listener.close();

        FtpClient client;
        client.setPort(port);
        std::vector<int> seen;
        // The timer can fire only while an event loop runs, and between its start and stop that
        // happens only inside OpenFtp. The samples therefore show the states visible to other code
        // during the login.
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { seen.push_back(client.state()); });
        sampler.start(1);
        const int limit = 600;
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(client.OpenFtp(kLoopback, kUser, kPassword, limit));
        const qint64 took = t.elapsed();
        sampler.stop();

        // The table of limits gives a grace of 200 on both sides of 600, so the call has to be
        // back within 800 ms.
        EXPECT_LT(took, limit + ftp::GraceMs(limit));
        if (silentListener) {
            // Allows 50 ms of timer inaccuracy, so at least 550 ms must have passed. The closed
            // port is exempt because its refusal may arrive at once.
            EXPECT_GE(took, limit - 50) << "gave up before the limit";
        }
        // After a failed login either state is accepted; what matters is that it is not the
        // logged-in one.
        EXPECT_TRUE(client.state() == ftp::kStateDisconnected || client.state() == ftp::kStateLoggingIn);
        EXPECT_FALSE(client.connected());
        for (const int s : seen)
            EXPECT_NE(s, ftp::kStateLoggedIn);
        if (silentListener) {
            // The login pumped the event loop while it waited, in state -1.
            EXPECT_FALSE(seen.empty());
            EXPECT_NE(std::find(seen.begin(), seen.end(), ftp::kStateLoggingIn), seen.end());
        }
        EXPECT_FALSE(client.lastError().isEmpty());
        client.CloseFtp(100);
    }
}

// Uses one client for both attempts, so a refusal must leave nothing behind that blocks the next
// login.
TEST_F(BoardFtp, WrongPasswordIsRefusedAndTheRightOneThenLogsIn)
{
    EXPECT_FALSE(ftp.OpenFtp(kLoopback, kUser, kPassword + "x", 5000));
    EXPECT_NE(ftp.state(), ftp::kStateLoggedIn);
    EXPECT_FALSE(ftp.connected());
    // 530 is the FTP reply for "not logged in"; the server's reason has to reach the caller.
    EXPECT_TRUE(ftp.lastError().contains("530")) << ftp.lastError().toStdString();
    EXPECT_FALSE(ftp.SendFtpFile(localFile("a.bin", "abc"), {}, {}));
    EXPECT_TRUE(rootEntries().isEmpty());

    login();
    // A successful login must also clear the errors left by the two failed calls above.
    EXPECT_TRUE(ftp.lastError().isEmpty());
}

TEST_F(BoardFtp, StoresUnderItsOwnNameOrTheGivenNameOnOneLogin)
{
    login();
    const QByteArray first = pattern(70000, 1), second = pattern(1234, 7);
    const QString firstPath = localFile("fw-8.05.bin", first);
    std::vector<std::pair<qint64, qint64>> reports;
    FtpClient::Progress progress;
    progress.sent = [&](qint64 sent, qint64 total) { reports.emplace_back(sent, total); };

    // With an empty remote name the file is stored under its local file name, without the local
    // folder.
    ASSERT_TRUE(ftp.SendFtpFile(firstPath, {}, {}, progress)) << ftp.lastError().toStdString();
    EXPECT_EQ(ftp.lastRemotePath(), "fw-8.05.bin");
    // A successful send is not yet proof that the server has closed the file, so the content is
    // read back only after this wait.
    ASSERT_TRUE(waitReceived(1));
    EXPECT_EQ(received().last(), root + "/fw-8.05.bin");
    EXPECT_EQ(readAll(root + "/fw-8.05.bin"), first);
    ASSERT_FALSE(reports.empty());
    // The last report must show the full size, here 70000 of 70000. The loop after it allows equal
    // neighbours but no step backwards.
    EXPECT_EQ(reports.back(), std::make_pair(qint64(first.size()), qint64(first.size())));
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].first, reports[i - 1].first);

    ASSERT_TRUE(ftp.SendFtpFile(localFile("local name.bin", second), "DSP IMAGE.bin", {}))
        << ftp.lastError().toStdString();
    EXPECT_EQ(ftp.lastRemotePath(), "DSP IMAGE.bin");
    ASSERT_TRUE(waitReceived(2));
    EXPECT_EQ(readAll(root + "/DSP IMAGE.bin"), second);
    EXPECT_EQ(rootEntries(), QStringList({"DSP IMAGE.bin", "fw-8.05.bin"}));
    // Both uploads went over the connection the login opened.
    EXPECT_EQ(sessionsOpened(), 1) << err.toStdString();
}

TEST_F(BoardFtp, AnUploadReplacesAnExistingFileCompletely)
{
    // The old file is much longer than the new one. If the upload appended or wrote over the start
    // without truncating, the result would not be the expected 4097 bytes.
    ASSERT_TRUE(writeAll(root + "/fw.bin", pattern(300000, 3)));
    login();
    const QByteArray shorter = pattern(4097, 9);
    ASSERT_TRUE(ftp.SendFtpFile(localFile("new.bin", shorter), "fw.bin", {})) << ftp.lastError().toStdString();
    ASSERT_TRUE(waitReceived(1));
    EXPECT_EQ(readAll(root + "/fw.bin"), shorter);
    const QByteArray empty;
    // An empty file is a valid upload and must cut the existing one to 0 bytes.
    ASSERT_TRUE(ftp.SendFtpFile(localFile("empty.bin", empty), "fw.bin", {})) << ftp.lastError().toStdString();
    ASSERT_TRUE(waitReceived(2));
    EXPECT_EQ(QFileInfo(root + "/fw.bin").size(), 0);
}

TEST_F(BoardFtp, NothingIsSentBeforeALoginOrAfterTheClose)
{
    const QString path = localFile("fw.bin", pattern(5000, 2));
    EXPECT_FALSE(ftp.SendFtpFile(path, {}, {}));
    EXPECT_FALSE(ftp.SendFtpFile(path, "named.bin", {}));
    EXPECT_FALSE(ftp.lastError().isEmpty());

    // The log would show a connection: proven by the login that follows.
    login();
    // The count comes from the server's error output, which can arrive after the login has
    // returned, so it has to be waited for.
    ASSERT_TRUE(waitFor([&] { return sessionsOpened() == 1; }, 5000)) << err.toStdString();
    ftp.CloseFtp(2000);
    EXPECT_EQ(ftp.state(), ftp::kStateDisconnected);
    EXPECT_FALSE(ftp.connected());
    EXPECT_FALSE(ftp.SendFtpFile(path, {}, {}));
    EXPECT_FALSE(ftp.lastError().isEmpty());

    // Give a stray upload the time a good one takes to show: one more login
    // and upload, whose "received" must then be the only one.
    login();
    ASSERT_TRUE(ftp.SendFtpFile(localFile("marker.bin", "m"), {}, {}));
    ASSERT_TRUE(waitReceived(1));
    // Compares the whole list, so an additional upload from one of the refused calls would fail
    // the test. In the same way, the 2 sessions below are exactly the two logins.
    EXPECT_EQ(received(), QStringList({root + "/marker.bin"}));
    EXPECT_EQ(rootEntries(), QStringList({"marker.bin"}));
    EXPECT_EQ(sessionsOpened(), 2);
}

TEST_F(BoardFtp, BadLocalFilesAndUnsafeNamesAreRefusedWithoutCommands)
{
    // The file that the "DELE y" rows would remove if their text reached the server as a command.
    ASSERT_TRUE(writeAll(root + "/y", "keep me"));
    login();
    const QString path = localFile("fw.bin", pattern(3000, 4));
    struct Case {
        QString local, name, folder;
    };
    // Three groups of three: unusable local files, then unsafe names, then unsafe folders. The
    // last two groups use a good local file, so only the remote part can be the cause of the
    // refusal.
    const Case cases[] = {
        {"", "", ""},
        {dir.path() + "/local/missing.bin", "", ""},
        {dir.path() + "/local", "", ""},  // a folder, not a file
        {path, "a/b", ""},
        {path, "..", ""},
        {path, "x\r\nDELE y", ""},
        {path, "ok.bin", "a/b"},
        {path, "ok.bin", ".."},
        {path, "ok.bin", "x\r\nDELE y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.local + " | " + c.name + " | " + c.folder).toStdString());
        EXPECT_FALSE(ftp.SendFtpFile(c.local, c.name, c.folder));
        EXPECT_FALSE(ftp.lastError().isEmpty());
        // A refused call must not cost the session; the next row and the good upload below rely on
        // the same login.
        EXPECT_EQ(ftp.state(), ftp::kStateLoggedIn);
    }
    // The empty folder is the login folder; this upload is the only one.
    ASSERT_TRUE(ftp.SendFtpFile(path, "ok.bin", "")) << ftp.lastError().toStdString();
    ASSERT_TRUE(waitReceived(1));
    EXPECT_EQ(received(), QStringList({root + "/ok.bin"}));
    EXPECT_EQ(rootEntries(), QStringList({"ok.bin", "y"}));
    EXPECT_EQ(readAll(root + "/y"), "keep me");
    EXPECT_FALSE(err.contains("DELE")) << err.toStdString();
}

// One session, one folder after another: a folder change must not carry
// over to the next upload, and a missing folder leaves the login folder.
TEST_F(BoardFtp, AnExistingFolderIsUsedAndAMissingOneIgnored)
{
    ASSERT_TRUE(QDir().mkpath(root + "/images"));
    ASSERT_TRUE(QDir().mkpath(root + "/other"));
    login();
    struct Step {
        QString name, folder, storedAt, remotePath;
    };
    // The order matters. b.bin would land in images if the change made for a.bin persisted, and
    // e.bin would look for "other" inside images if folders were resolved from the previous one.
    // "missing" comes after both an empty and a real folder.
    const Step steps[] = {
        {"a.bin", "images", "images/a.bin", "images/a.bin"},
        {"b.bin", "", "b.bin", "b.bin"},
        {"c.bin", "missing", "c.bin", "c.bin"},
        {"d.bin", "images", "images/d.bin", "images/d.bin"},
        {"e.bin", "other", "other/e.bin", "other/e.bin"},
        {"f.bin", "missing", "f.bin", "f.bin"},
    };
    int count = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE((s.name + " in " + s.folder).toStdString());
        // Size and seed follow the counter, 2000 bytes with seed 0, then 2100 with seed 1, so no
        // two steps store equal content. The counter is raised only in the wait below.
        const QByteArray bytes = pattern(2000 + count * 100, char(count));
        ASSERT_TRUE(ftp.SendFtpFile(localFile(s.name, bytes), {}, s.folder)) << ftp.lastError().toStdString();
        ASSERT_TRUE(waitReceived(++count));
        EXPECT_EQ(received().last(), root + '/' + s.storedAt);
        EXPECT_EQ(readAll(root + '/' + s.storedAt), bytes);
        // When the folder is missing, the reported path names the place actually used, "c.bin" and
        // not "missing/c.bin".
        EXPECT_EQ(ftp.lastRemotePath(), s.remotePath);
    }
    EXPECT_EQ(rootEntries(), QStringList({"b.bin", "c.bin", "f.bin", "images", "other"}));
    EXPECT_EQ(rootEntries("images"), QStringList({"a.bin", "d.bin"}));
    EXPECT_EQ(rootEntries("other"), QStringList({"e.bin"}));
    EXPECT_FALSE(QFileInfo::exists(root + "/missing"));
}

TEST_F(BoardFtp, AbortStopsALargeUploadQuicklyAndTheSessionStaysUsable)
{
    login();
    // 20 MiB, large enough that the transfer should still be running when the abort is requested.
    const qint64 size = 20 * 1024 * 1024;
    const QString big = localFile("big.bin", pattern(size, 5));
    qint64 lastSent = 0;
    QElapsedTimer sinceAbort;
    FtpClient::Progress progress;
    progress.sent = [&](qint64 sent, qint64) { lastSent = sent; };
    // Holds back until some bytes are reported as sent, so that a running transfer is cut off. The
    // running timer doubles as a latch: once started, every further call answers true.
    progress.abortRequested = [&] {
        if (lastSent > 0 && !sinceAbort.isValid())
            sinceAbort.start();
        return sinceAbort.isValid();
    };
    EXPECT_FALSE(ftp.SendFtpFile(big, {}, {}, progress));
    // Without this check, a send that failed for another reason would look like a successful
    // abort.
    ASSERT_TRUE(sinceAbort.isValid());
    EXPECT_LT(sinceAbort.elapsed(), 1500);
    EXPECT_LT(lastSent, size);
    EXPECT_FALSE(ftp.lastError().isEmpty());
    EXPECT_EQ(ftp.state(), ftp::kStateLoggedIn);
    // FTP has no end-of-file mark besides the data connection's end, so this
    // server keeps the cut-off part (and may even call it received): only
    // its size tells.
    EXPECT_LT(QFileInfo(root + "/big.bin").size(), size);

    // The session goes on: the next upload completes.
    const QByteArray small = pattern(999, 6);
    ASSERT_TRUE(ftp.SendFtpFile(localFile("small.bin", small), {}, {})) << ftp.lastError().toStdString();
    // Looks for the name instead of counting, because the server may or may not have reported the
    // cut-off big.bin as received.
    ASSERT_TRUE(waitFor([&] { return received().contains(root + "/small.bin"); }));
    EXPECT_EQ(readAll(root + "/small.bin"), small);
    EXPECT_LT(QFileInfo(root + "/big.bin").size(), size);

    ftp.CloseFtp(2000);
    EXPECT_EQ(ftp.state(), ftp::kStateDisconnected);
}

// The operator closes the session from inside the upload's own wait.
TEST_F(BoardFtp, CloseDuringAnUploadAbortsItAndEndsTheSession)
{
    login();
    const qint64 size = 20 * 1024 * 1024;
    const QString big = localFile("big.bin", pattern(size, 8));
    QElapsedTimer sinceClose;
    // Stays at this value if the callback never closes the session, so the comparison below cannot
    // pass by chance.
    int stateAfterClose = -99;
    FtpClient::Progress progress;
    progress.sent = [&](qint64 sent, qint64) {
        // The timer also guards against a second close, as further reports may arrive during or
        // after the first one. It starts before CloseFtp, so the measured time covers both the
        // close and the return of the upload.
        if (sent > 0 && !sinceClose.isValid()) {
            sinceClose.start();
            // This runs inside SendFtpFile, which has to cope with its session being gone when the
            // callback returns.
            ftp.CloseFtp(2000);
            stateAfterClose = ftp.state();
        }
    };
    EXPECT_FALSE(ftp.SendFtpFile(big, {}, {}, progress));
    ASSERT_TRUE(sinceClose.isValid());
    EXPECT_LT(sinceClose.elapsed(), 2000);
    EXPECT_EQ(stateAfterClose, ftp::kStateDisconnected);
    EXPECT_EQ(ftp.state(), ftp::kStateDisconnected);
    EXPECT_LT(QFileInfo(root + "/big.bin").size(), size);

    const QString small = localFile("small.bin", "after");
    // The interrupted upload must not leave a usable remainder of the session; sending needs a new
    // login.
    EXPECT_FALSE(ftp.SendFtpFile(small, {}, {}));
    login();
    ASSERT_TRUE(ftp.SendFtpFile(small, {}, {})) << ftp.lastError().toStdString();
    ASSERT_TRUE(waitFor([&] { return received().contains(root + "/small.bin"); }));
    EXPECT_EQ(readAll(root + "/small.bin"), "after");
}

TEST_F(BoardFtp, TheAccountNeverShowsInErrorsOrLogLines)
{
    // Created before the first login attempt, so the capture covers everything from there on.
    LinkLogCapture log;
    QStringList errors;
    // Contains the right password as its beginning, so one search for kPassword finds either of
    // the two.
    const QString wrong = kPassword + "Zz9";
    auto note = [&] { errors << ftp.lastError(); };

    EXPECT_FALSE(ftp.OpenFtp(kLoopback, kUser, wrong, 3000));
    note();
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        FtpClient other;
        // The port has to be read before close(), after which the listener no longer reports it.
        other.setPort(closed.serverPort());
        closed.close();
        EXPECT_FALSE(other.OpenFtp(kLoopback, kUser, kPassword, 1000));
        errors << other.lastError();
    }
    login();
    EXPECT_FALSE(ftp.SendFtpFile(dir.path() + "/none.bin", {}, {}));
    note();
    EXPECT_FALSE(ftp.SendFtpFile(localFile("x.bin", "x"), "a/b", {}));
    note();
    // Succeeds in spite of the missing folder, so no error is noted here: the loop below requires
    // every noted text to be non-empty.
    ASSERT_TRUE(ftp.SendFtpFile(localFile("y.bin", "y"), {}, "missing"));
    FtpClient::Progress abortAtOnce;
    // Answers true from the first call, which covers the error text of an abort that does not wait
    // for progress.
    abortAtOnce.abortRequested = [] { return true; };
    EXPECT_FALSE(ftp.SendFtpFile(localFile("z.bin", pattern(4 * 1024 * 1024, 1)), {}, {}, abortAtOnce));
    note();
    ftp.CloseFtp(2000);
    EXPECT_FALSE(ftp.OpenFtp(kLoopback, kUser, wrong, 3000));
    note();

    for (const QString& e : errors) {
        SCOPED_TRACE(e.toStdString());
        EXPECT_FALSE(e.isEmpty());
        EXPECT_FALSE(e.contains(kPassword));
        EXPECT_FALSE(e.contains(kUser));
    }
    const QStringList lines = log.all();
    // The capture sees every level, the upload lines with their URL included.
    EXPECT_GE(lines.filter("ftp://127.0.0.1:").size(), 2) << lines.join('\n').toStdString();
    EXPECT_GE(lines.filter("logged in").size(), 1);
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(line.contains(kPassword));
        EXPECT_FALSE(line.contains(kUser));
    }
}
