// The simulated network board's FTP server: uploads from a real FTP client
// (curl), the two image forms it installs and what it ignores, the board's
// restart that takes the command port down for a while, the account it
// takes and keeps to itself, and a server that ends with the unit.
#include "sim_board_ftp.h"
#include "sim_boot_loader.h"
#include "sim_peers.h"
#include "sim_unit.h"

#include "common/bytes.h"
#include "common/factory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/prctl.h>
#include <sys/types.h>

using namespace tempesta;
using namespace simtest;
using sim::SimUnit;

namespace {

constexpr char kCurl[] = "/usr/bin/curl";
constexpr uint32_t kProbe = 0x00000000;
constexpr uint32_t kNetQueryVersion = 0x000E0006;
constexpr uint32_t kShippedBoardVersion = 0x00030005;  // Identity's default
constexpr int kCurlLoginDenied = 67;
// Longer than the 30 s curl allows itself with --max-time, so a stuck transfer normally ends with
// curl's own exit code before upload gives up on it.
constexpr uint32_t kCurlLimitMs = 40000;

// The account is looked up by name in the factory values, so the tests hold no copy of it and
// follow a change there.
std::string ftpUser() { return factory::value("ftp.user"); }
std::string ftpPassword() { return factory::value("ftp.password"); }

// A board image: its head, then distinct bytes, so a shifted or cut copy
// cannot pass for the original.
QByteArray image(uint32_t version, qsizetype size, std::string_view tag = sim::kBoardImageTag,
                 std::optional<uint32_t> lengthField = std::nullopt)
{
    // The size must be at least the 32 bytes of the head, which is copied over the start of the
    // filled buffer below.
    QByteArray b(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char(uint8_t(11 + i * 7));
    // By default the length field holds the size of the whole image, head included. Passing
    // lengthField makes an image that contradicts itself, such as 4128 in one of 4096 bytes.
    const auto head = sim::ImageHead(tag, version, lengthField.value_or(uint32_t(size)));
    std::copy(head.begin(), head.end(), b.begin());
    return b;
}

// The named form puts the tag in front of a complete image, whose head has a tag of its own. That
// lets a test give the two different tags.
QByteArray named(const QByteArray& img) { return QByteArray(sim::kBoardImageTag) + img; }

// curl reads its options from stdin, so the account is on no command line.
QByteArray curlAccount(const std::string& user, const std::string& password)
{
    QByteArray quoted = QByteArray::fromStdString(user + ':' + password);
    // Backslashes are doubled before quotes are escaped; the other way round, the backslashes
    // added for the quotes would be doubled too. For example, a"b\c becomes a\"b\\c.
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return "user = \"" + quoted + "\"\n";
}

// Uploads `bytes` as `remote` to the server at `port`; curl's exit code.
int upload(quint16 port, const QString& remote, const QByteArray& bytes, const std::string& user = ftpUser(),
           const std::string& password = ftpPassword())
{
    // The local copy lives in a folder that is removed on each way out of this function.
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("upload"));
    QFile file(local);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return -1;
    // Closing flushes the file; curl opens it by name and must find all of it.
    file.close();
    QProcess curl;
    // -q has to come first to make curl skip the user's own configuration file. "-K -" takes
    // further options from stdin, which is where the account is sent.
    curl.start(QString::fromLatin1(kCurl), {"-q", "-s", "-S", "--max-time", "30", "-K", "-", "-T", local,
                                            QStringLiteral("ftp://127.0.0.1:%1/%2").arg(port).arg(remote)});
    if (!curl.waitForStarted(kLimitMs))
        return -1;
    curl.write(curlAccount(user, password));
    // curl reads its options until the end of stdin, so it would not begin the transfer with this
    // channel open.
    curl.closeWriteChannel();
    // Events keep being handled while curl runs; the simulated unit lives in this process and
    // needs them to do its part.
    waitFor([&] { return curl.state() == QProcess::NotRunning; }, kCurlLimitMs);
    if (curl.state() != QProcess::NotRunning) {
        curl.kill();
        curl.waitForFinished(kLimitMs);
        return -1;
    }
    // A crashed curl gives -1, as do a failed start and a timeout, so none of these can be taken
    // for an exit code such as 0 or 67.
    return curl.exitStatus() == QProcess::NormalExit ? curl.exitCode() : -1;
}

enum class Probe { Answered, Dropped, Silent };

// A fresh connection to the command port and one request on it: answered,
// dropped by the unit (at once or before the answer), or neither in time.
Probe ask(quint16 port, uint32_t command, uint32_t sequence, std::vector<uint8_t>* payload = nullptr)
{
    QTcpSocket socket;
    QByteArray got;
    // An answer may arrive in pieces, so the bytes are collected and searched again as a whole.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { got += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    waitFor([&] {
        return socket.state() == QAbstractSocket::ConnectedState || socket.state() == QAbstractSocket::UnconnectedState;
    });
    if (socket.state() != QAbstractSocket::ConnectedState)
        return Probe::Dropped;
    socket.write(packet(command, sequence));
    std::optional<link::ReplyPacket> reply;
    waitFor([&] {
        // The reply is looked for before the state of the socket, so an answer followed at once by
        // a close still counts as Answered.
        reply = findReply(got, sequence);
        return reply.has_value() || socket.state() == QAbstractSocket::UnconnectedState;
    });
    if (reply) {
        if (payload)
            *payload = reply->Payload();
        return Probe::Answered;
    }
    // Without a reply, the socket decides: closed means the unit dropped the request, still open
    // means it stayed silent until the time was up.
    return socket.state() == QAbstractSocket::UnconnectedState ? Probe::Dropped : Probe::Silent;
}

// The network board version the unit reports over TCP (nothing: no answer).
std::optional<uint32_t> reportedBoardVersion(quint16 port, uint32_t sequence)
{
    std::vector<uint8_t> payload;
    // A dropped connection, silence and a payload too short for the number all give no value, so a
    // caller can simply ask again until the board is back.
    if (ask(port, kNetQueryVersion, sequence, &payload) != Probe::Answered || payload.size() < 4)
        return std::nullopt;
    return bytes::be32(payload, 0);
}

// The FTP server's greeting on a fresh connection.
QByteArray greeting(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray got;
    // Ends at the first complete line or when the server hangs up; what had come by then is
    // returned, possibly nothing.
    waitFor([&] {
        got += socket.readAll();
        return got.contains('\n') || socket.state() == QAbstractSocket::UnconnectedState;
    });
    return got;
}

// True only when nothing listens on the port. A server that takes the connection and then closes
// it gives another state or error, which is how an ended server is told from a restarting board.
bool refused(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    waitFor([&] {
        return socket.state() == QAbstractSocket::ConnectedState || socket.state() == QAbstractSocket::UnconnectedState;
    });
    return socket.state() == QAbstractSocket::UnconnectedState &&
           socket.error() == QAbstractSocket::ConnectionRefusedError;
}

// Signal 0 delivers nothing and only checks that the process exists. One that has ended but was
// not yet waited for still exists, so true also means that its parent has collected it.
bool processGone(qint64 pid) { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

QByteArray commandLineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    // The arguments come separated by zero bytes. A process that is gone gives an empty result,
    // which callers must rule out before they look for something missing in it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The processes whose parent is `pid`.
std::vector<qint64> childrenOf(qint64 pid)
{
    std::vector<qint64> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // Skips entries such as "self" that are not process numbers, and processes that ended
        // after the folder was listed.
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray text = stat.readAll();
        // Searching for the last parenthesis gets past any inside the name, and 2 more skips ") ".
        // From "12 (a) b) S 7 ..." this leaves "S 7 ...", so fields[0] is the state and fields[1]
        // the parent.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == pid)
            out.push_back(child);
    }
    return out;
}

// The signals a process blocks, from /proc/PID/status.
quint64 blockedSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // When the mask cannot be read all signals count as blocked, so a check that one is free fails
    // instead of passing unseen.
    if (!status.open(QIODevice::ReadOnly))
        return ~quint64(0);
    // The mask is hexadecimal and signal n is bit n - 1: a blocked SIGTERM, 15, shows as 4000.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigBlk:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return ~quint64(0);
}

// A listening unit with its FTP server switched on and the two delays in milliseconds. The caller
// owns it and can end it early; whether the server really started is left to the caller to check
// by its port.
std::unique_ptr<SimUnit> boardUnit(int installMs, int restartMs)
{
    sim::Options options;
    options.boardFtp = true;
    options.boardInstallMs = installMs;
    options.boardRestartMs = restartMs;
    auto unit = std::make_unique<SimUnit>(options);
    unit->listenTcp();
    return unit;
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would leave only the helper, and the test would run on.
#define REQUIRE_CURL()                                             \
    do {                                                           \
        if (!QFileInfo(QString::fromLatin1(kCurl)).isExecutable()) \
            GTEST_SKIP() << kCurl << " is not installed";          \
    } while (0)

// Every message logged while it lives, whatever its category or level.
class LogCapture {
public:
    // Takes over the process-wide message handler and opens the tempesta log categories at all
    // levels. Only one may live at a time, since active() holds a single object. Messages are kept
    // here and not passed on to the previous handler.
    LogCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("tempesta.*=true"));
        active() = this;
        // The handler is a plain function pointer and cannot capture this, so it finds the object
        // through active(). The lock is there because messages may be logged from other threads.
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            QMutexLocker lock(&mutex());
            if (active())
                active()->lines_.push_back(text);
        });
    }
    ~LogCapture()
    {
        // The old handler goes back in before active() is cleared, so new messages already take
        // the old way by then.
        qInstallMessageHandler(previous_);
        active() = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    QStringList lines() const
    {
        // Returns a copy made under the lock, so the caller can go through it while messages still
        // arrive.
        QMutexLocker lock(&mutex());
        return lines_;
    }

private:
    static LogCapture*& active()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};

}  // namespace

// Checks the recognition of images on its own, without a server. The named form is taken under any
// of the names tried, the bare form only as exactly "image.bin", and in both the length field has
// to match the size of the image after the leading tag.
TEST(SimBoardFtp, ImageFormsTheBoardTakes)
{
    const QByteArray good = image(0x00040007, 4096);
    const QByteArray taggedApp = image(0x00040007, 4096, "Aur+");
    // The broken images are copies of the good one with a single byte changed, so nothing else can
    // be the reason for a refusal.
    QByteArray reserved = good;
    reserved[20] = '\x01';  // in the head's zero part
    QByteArray magic = good;
    magic[3] = 'H';
    struct Case {
        const char* what;
        QString name;
        QByteArray bytes;
        std::optional<uint32_t> version;
    };
    for (const Case& c :
         std::vector<Case>{{"named", "net.bin", named(good), 0x00040007},
                           {"named as image.bin", "image.bin", named(good), 0x00040007},
                           {"bare", "image.bin", good, 0x00040007},
                           {"bare under its own name", "net.bin", good, std::nullopt},
                           {"bare, name in another case", "IMAGE.BIN", good, std::nullopt},
                           {"named, another tag", "net.bin", named(taggedApp), std::nullopt},
                           {"bare, another tag", "image.bin", taggedApp, std::nullopt},
                           {"named, length one short", "net.bin", named(good.left(4095)), std::nullopt},
                           {"named, length one over", "net.bin", named(good + 'x'), std::nullopt},
                           {"bare, length field off", "image.bin", image(0x00040007, 4096, "Tmps", 4128), std::nullopt},
                           {"head not all zero", "image.bin", reserved, std::nullopt},
                           {"another magic", "image.bin", magic, std::nullopt},
                           {"head alone", "image.bin", image(0x00040007, 32), 0x00040007},
                           {"shorter than a head", "net.bin", named(good.left(31)), std::nullopt},
                           {"tag alone", "net.bin", QByteArray("Tmps"), std::nullopt},
                           {"empty", "image.bin", QByteArray(), std::nullopt}}) {
        EXPECT_EQ(sim::BoardImageVersion(c.name, c.bytes), c.version) << c.what;
    }
}

// Follows one upload through its stages: recorded, installed after the delay, then a restart
// during which the command port turns clients away, and at last the new version reported over TCP.
TEST(SimBoardFtp, NamedUploadInstallsAfterTheDelayAndRestartsTheBoard)
{
    REQUIRE_CURL();
    constexpr int kInstallMs = 700;
    // Long enough for the checks inside the restart to finish before it is over.
    constexpr int kRestartMs = 4000;
    auto unit = boardUnit(kInstallMs, kRestartMs);
    ASSERT_NE(unit->boardFtpPort(), 0);
    const quint16 port = unit->tcpPort();
    ASSERT_NE(port, 0);
    std::vector<quint32> signalled;
    QObject::connect(unit.get(), &SimUnit::boardInstalled, [&](quint32 v) { signalled.push_back(v); });

    // Opened and used before the upload, so that there is a live connection for the restart to
    // close.
    TcpPeer open(port);
    ASSERT_TRUE(open.exchange(packet(kProbe, 0x0101)));

    const QByteArray file = named(image(0x00040007, 64 * 1024));
    ASSERT_EQ(upload(unit->boardFtpPort(), "board_v0407.bin", file), 0);
    // curl can finish before the unit has taken note of the file, so its exit does not mean that
    // the upload is listed yet.
    ASSERT_TRUE(waitFor([&] { return !unit->boardUploads().empty(); }));
    QElapsedTimer sinceUpload;
    sinceUpload.start();
    {
        const sim::BoardUpload& u = unit->boardUploads().front();
        EXPECT_EQ(u.name, "board_v0407.bin");
        EXPECT_EQ(u.bytes, file);
        EXPECT_EQ(u.version, 0x00040007u);
        EXPECT_FALSE(u.installed);
    }
    EXPECT_EQ(unit->options().identity.networkBoardVersion, kShippedBoardVersion) << "installed before the delay";
    EXPECT_EQ(unit->boardInstalls(), 0);

    ASSERT_TRUE(waitFor([&] { return unit->boardInstalls() == 1; }, 20000));
    QElapsedTimer sinceInstall;
    sinceInstall.start();
    // This timer starts a little after the unit's own delay, so a tenth is allowed for: at least
    // 630 of the 700 ms. The restart is measured the same way, at least 3600 of 4000 ms.
    EXPECT_GE(sinceUpload.elapsed(), kInstallMs * 9 / 10);
    EXPECT_TRUE(unit->boardUploads().front().installed);
    EXPECT_EQ(unit->options().identity.networkBoardVersion, 0x00040007u);
    // Compared as a whole list, so a second signal for the same install would fail as well.
    EXPECT_EQ(signalled, std::vector<quint32>{0x00040007});

    // The restart: the open connection closes, a new one is dropped.
    ASSERT_TRUE(unit->boardRestarting());
    EXPECT_TRUE(waitFor([&] { return open.closed; }));
    EXPECT_EQ(ask(port, kProbe, 0x0102), Probe::Dropped);
    // Checked again after the probe: only if the restart still lasts was the probe certainly
    // dropped inside it.
    ASSERT_TRUE(unit->boardRestarting()) << "the window ended before it was probed; the machine is too slow";

    // ... and once it is over the port serves again, with the new version.
    ASSERT_TRUE(waitFor([&] { return !unit->boardRestarting(); }, 20000));
    EXPECT_GE(sinceInstall.elapsed(), kRestartMs * 9 / 10);
    EXPECT_EQ(ask(port, kProbe, 0x0103), Probe::Answered);
    EXPECT_EQ(reportedBoardVersion(port, 0x0104), 0x00040007u);
}

// Mixes good and bad uploads on one running server. A bad one must be recorded yet install
// nothing, and must not keep a later good one from being installed.
TEST(SimBoardFtp, InstallsWhatTheBoardCanUseAndIgnoresTheRest)
{
    REQUIRE_CURL();
    auto unit = boardUnit(50, 50);
    ASSERT_NE(unit->boardFtpPort(), 0);
    std::vector<quint32> signalled;
    QObject::connect(unit.get(), &SimUnit::boardInstalled, [&](quint32 v) { signalled.push_back(v); });

    struct Case {
        const char* what;
        QString name;
        QByteArray bytes;
        std::optional<uint32_t> installs;  // the version it installs
    };
    const std::vector<Case> cases{
        {"bare image.bin", "image.bin", image(0x00040001, 8192), 0x00040001},
        {"named", "board_v0402.bin", named(image(0x00040002, 8192)), 0x00040002},
        {"wrong tag", "board_v0403.bin", named(image(0x00040003, 8192, "Aur+")), std::nullopt},
        {"wrong length field", "board_v0404.bin", named(image(0x00040004, 8192, "Tmps", 8000)), std::nullopt},
        {"bare, wrong length field", "image.bin", image(0x00040005, 8192, "Tmps", 8196), std::nullopt},
        {"bare under another name", "board.img", image(0x00040006, 8192), std::nullopt},
        {"named again, after ignored ones", "board_v0407.bin", named(image(0x00040007, 8192)), 0x00040007},
        {"not an image", "notes.txt", QByteArray("just some text\n"), std::nullopt},
    };
    std::vector<quint32> expected;
    for (const Case& c : cases) {
        const size_t before = unit->boardUploads().size();
        ASSERT_EQ(upload(unit->boardFtpPort(), c.name, c.bytes), 0) << c.what;
        // Waiting for each upload before the next keeps the recorded list in the order of the
        // cases, which the comparison by index below relies on.
        ASSERT_TRUE(waitFor([&] { return unit->boardUploads().size() == before + 1; })) << c.what;
        if (c.installs)
            expected.push_back(*c.installs);
    }
    // Installs keep the order of their uploads, each after the same delay:
    // once a last good one is in, any earlier upload that would install has.
    ASSERT_EQ(upload(unit->boardFtpPort(), "image.bin", image(0x00050000, 4096)), 0);
    // Four installs are expected in all: 0x00040001, 0x00040002, 0x00040007 and this last one. The
    // other five uploads add nothing.
    expected.push_back(0x00050000);
    ASSERT_TRUE(waitFor([&] { return unit->boardInstalls() == int(expected.size()); }, 20000)) << unit->boardInstalls();
    // The command port drops clients while the board restarts, and the version query at the end
    // needs an answer.
    ASSERT_TRUE(waitFor([&] { return !unit->boardRestarting(); }));

    ASSERT_EQ(unit->boardUploads().size(), cases.size() + 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        const sim::BoardUpload& u = unit->boardUploads()[i];
        EXPECT_EQ(u.name, cases[i].name) << cases[i].what;
        EXPECT_EQ(u.bytes, cases[i].bytes) << cases[i].what;
        EXPECT_EQ(u.installed, cases[i].installs.has_value()) << cases[i].what;
        // For an ignored upload both sides are empty: the unit records no version for a file it
        // cannot use.
        EXPECT_EQ(u.version, cases[i].installs) << cases[i].what;
    }
    EXPECT_EQ(signalled, expected);
    EXPECT_EQ(unit->boardInstalls(), int(expected.size()));
    EXPECT_EQ(unit->options().identity.networkBoardVersion, 0x00050000u);
    EXPECT_EQ(reportedBoardVersion(unit->tcpPort(), 0x0201), 0x00050000u);
}

// Tries four wrong accounts and then the right one on the same server.
TEST(SimBoardFtp, RefusesAnotherAccount)
{
    REQUIRE_CURL();
    // The install delay of a minute keeps installs and restarts out of this test.
    auto unit = boardUnit(60000, 50);
    ASSERT_NE(unit->boardFtpPort(), 0);
    const std::string user = ftpUser(), password = ftpPassword();
    ASSERT_FALSE(user.empty());
    struct Case {
        const char* what;
        std::string user, password;
    };
    for (const Case& c : std::vector<Case>{{"wrong password", user, password + "x"},
                                           {"no password", user, ""},
                                           {"wrong user", user + "x", password},
                                           {"anonymous", "anonymous", "guest@"}}) {
        // Exit code 67 is curl's "login denied". Any other failure, such as a server that cannot
        // be reached, would not show that the account was refused.
        EXPECT_EQ(upload(unit->boardFtpPort(), "image.bin", image(0x00040001, 4096), c.user, c.password),
                  kCurlLoginDenied)
            << c.what;
    }
    // The server answers in order: once the good upload is in, a refused
    // one would have been too.
    ASSERT_EQ(upload(unit->boardFtpPort(), "after.bin", QByteArray("x")), 0);
    ASSERT_TRUE(waitFor([&] { return !unit->boardUploads().empty(); }));
    ASSERT_EQ(unit->boardUploads().size(), 1u);
    EXPECT_EQ(unit->boardUploads().front().name, "after.bin");
}

// Looks for the account in the two places where it could leak: the arguments of the server
// process, which other users of the machine can read, and the unit's own log.
TEST(SimBoardFtp, TheAccountStaysOffCommandLinesAndOutOfTheLog)
{
    REQUIRE_CURL();
    const std::string user = ftpUser(), password = ftpPassword();
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(password.empty());
    // Lives longer than the unit in the block below, so messages logged while the unit shuts down
    // are searched too.
    LogCapture log;
    {
        auto unit = boardUnit(50, 50);
        ASSERT_NE(unit->boardFtpPort(), 0);
        const qint64 pid = unit->boardFtpProcessId();
        ASSERT_GT(pid, 0);
        const QByteArray cmdline = commandLineOf(pid);
        // An empty command line would pass both checks that follow without showing anything.
        ASSERT_FALSE(cmdline.isEmpty());
        EXPECT_FALSE(cmdline.contains(QByteArray::fromStdString(user))) << "the user on the server's command line";
        EXPECT_FALSE(cmdline.contains(QByteArray::fromStdString(password)))
            << "the password on the server's command line";
        // The files the account went in are gone once the server has read them.
        const QList<QByteArray> args = cmdline.split('\0');
        // The path is the argument after "--password-file". If the option were missing there would
        // be no file to check, so that stops the test.
        const auto at = std::find(args.begin(), args.end(), QByteArray("--password-file"));
        ASSERT_TRUE(at != args.end() && at + 1 != args.end());
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(*(at + 1)))) << "the password file was left behind";

        // The server logs every login; none of that may come through.
        ASSERT_EQ(upload(unit->boardFtpPort(), "x.bin", image(0x00040001, 4096), user, password + "x"),
                  kCurlLoginDenied);
        ASSERT_EQ(upload(unit->boardFtpPort(), "image.bin", image(0x00040001, 4096)), 0);
        ASSERT_EQ(upload(unit->boardFtpPort(), "junk.bin", QByteArray("junk")), 0);
        // The refused login leaves no upload, so two are listed, and of those only the image is
        // installed.
        ASSERT_TRUE(waitFor([&] { return unit->boardInstalls() == 1 && unit->boardUploads().size() == 2; }));
        ASSERT_TRUE(waitFor([&] { return !unit->boardRestarting(); }));
    }
    const QStringList lines = log.lines();
    // These two messages come from the junk file and the installed image. They prove that the
    // capture worked; with an empty list the search below would pass for nothing.
    for (const char* expected : {"ignored the upload", "installed version"})
        EXPECT_TRUE(lines.join('\n').contains(expected)) << "the log was not captured: " << expected;
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QString::fromStdString(user))) << line.toStdString();
        // The password as a word of its own (it may be a short run of digits).
        for (const QString& word : line.split(QRegularExpression("[^A-Za-z0-9]+"), Qt::SkipEmptyParts))
            EXPECT_NE(word, QString::fromStdString(password)) << line.toStdString();
    }
}

// Ending the unit has to take its server process along before the destructor returns, so the
// checks after the reset do not wait.
TEST(SimBoardFtp, ServerEndsWithTheUnit)
{
    auto unit = boardUnit(50, 50);
    const quint16 port = unit->boardFtpPort();
    const qint64 pid = unit->boardFtpProcessId();
    ASSERT_NE(port, 0);
    ASSERT_GT(pid, 0);
    // 220 is the FTP code for a server that is ready, so the port is shown to be served before it
    // is shown to be closed.
    EXPECT_TRUE(greeting(port).startsWith("220 ")) << "the server did not greet";
    unit.reset();
    EXPECT_TRUE(processGone(pid));
    EXPECT_TRUE(refused(port));
}

// The server needs both the request and a network board. The board decides even for a start by
// hand, while the option does not: a unit built without it can still be told to start the server.
TEST(SimBoardFtp, OnlyWhenAskedAndWithANetworkBoard)
{
    SimUnit plain;
    EXPECT_EQ(plain.boardFtpPort(), 0);
    EXPECT_EQ(plain.boardFtpProcessId(), 0);

    sim::Options options;
    options.boardFtp = true;
    // Leaves the unit without a network board although its FTP server is asked for.
    options.identity.expansionBoard = 0;
    SimUnit boardless(options);
    EXPECT_EQ(boardless.boardFtpPort(), 0);
    QString why;
    EXPECT_FALSE(boardless.startBoardFtp(&why));
    EXPECT_FALSE(why.isEmpty());

    // Started by hand, and only once.
    QString error;
    ASSERT_TRUE(plain.startBoardFtp(&error)) << error.toStdString();
    const quint16 port = plain.boardFtpPort();
    EXPECT_NE(port, 0);
    // A second start reports success but must leave the running server alone, which the unchanged
    // port shows. The error text is optional.
    EXPECT_TRUE(plain.startBoardFtp());
    EXPECT_EQ(plain.boardFtpPort(), port);
}

namespace {

// tempesta-sim in its own process, its printed lines read as they come.
struct Program {
    explicit Program(const QStringList& args)
    {
        // Runs in the child before the program is loaded. The kernel then sends SIGTERM to the
        // program if this test process dies first, so that a crashed test leaves no simulator
        // running.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // Its temporary folders land here, so a killed program leaves nothing behind.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TEMPESTA_SIM_PATH), args);
        process.waitForStarted(kLimitMs);
    }
    QStringList tempEntries() const
    {
        return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Ends the program and waits for it. The temporary folder is declared before the process and
    // so is removed only after that.
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kLimitMs);
        }
    }
    // The port of the printed line "<kind> 127.0.0.1:<port>", once it came.
    quint16 port(const QByteArray& kind)
    {
        quint16 found = 0;
        waitFor(
            [&] {
                // out is kept between calls: the line for "ftp" may arrive while "tcp" is awaited,
                // and the next call still finds it there.
                out += process.readAllStandardOutput();
                for (const QByteArray& l : out.split('\n'))
                    if (l.startsWith(kind + " 127.0.0.1:"))
                        found = quint16(l.mid(kind.size() + 11).toUInt());
                return found != 0 || process.state() == QProcess::NotRunning;
            },
            30000);
        return found;
    }
    QTemporaryDir temp;
    QProcess process;
    QByteArray out;
};

}  // namespace

// Checks the command line alone. Options that cannot be used must end the program with code 2; if
// it accepted them it would keep running, and the wait for its end would fail.
TEST(SimBoardFtp, ProgramOptions)
{
    QProcess help;
    help.start(QStringLiteral(TEMPESTA_SIM_PATH), {"--help"});
    ASSERT_TRUE(help.waitForFinished(kLimitMs));
    const QByteArray text = help.readAllStandardOutput();
    for (const char* option : {"--board-ftp", "--board-install-ms", "--board-restart-ms"})
        EXPECT_TRUE(text.contains(option)) << option;

    for (const QStringList& bad :
         {QStringList{"--port", "0", "--board-ftp", "--no-netboard"},
          QStringList{"--port", "0", "--board-install-ms", "soon"},
          QStringList{"--port", "0", "--board-restart-ms", "-1"}, QStringList{"--port", "0", "--board-restart-ms"}}) {
        QProcess p;
        p.start(QStringLiteral(TEMPESTA_SIM_PATH), bad);
        ASSERT_TRUE(p.waitForFinished(kLimitMs));
        EXPECT_EQ(p.exitCode(), 2) << bad.join(' ').toStdString();
    }
}

// Runs the real program twice, once stopped so that it can clean up and once killed so that it
// cannot. Its FTP server has to be gone after both.
TEST(SimBoardFtp, ProgramServesTheBoardAndTakesItsServerAlong)
{
    REQUIRE_CURL();
    enum class Stop { Terminate, Kill };
    for (const Stop stop : {Stop::Terminate, Stop::Kill}) {
        const char* what = stop == Stop::Terminate ? "SIGTERM" : "SIGKILL";
        // Port 0 lets the system pick a free one, so the real numbers are read from the program's
        // output.
        Program sim({"--port", "0", "--board-ftp", "--board-install-ms", "100", "--board-restart-ms", "300"});
        const quint16 tcp = sim.port("tcp");
        const quint16 ftp = sim.port("ftp");
        ASSERT_NE(tcp, 0) << sim.out.toStdString();
        ASSERT_NE(ftp, 0) << sim.out.toStdString();
        // The program reads its stop signals from a descriptor, blocking
        // them; the server must still take SIGTERM.
        const std::vector<qint64> children = childrenOf(sim.process.processId());
        // The only child is the FTP server. Its signal mask is read from outside, as a new process
        // inherits blocked signals from its parent; bit 14 stands for SIGTERM.
        ASSERT_EQ(children.size(), 1u) << what;
        EXPECT_EQ(blockedSignals(children.front()) & (quint64(1) << (SIGTERM - 1)), 0u) << "SIGTERM blocked";
        EXPECT_EQ(reportedBoardVersion(tcp, 0x0301), kShippedBoardVersion);

        ASSERT_EQ(upload(ftp, "image.bin", image(0x00040009, 8192)), 0) << what;
        // Through the restart: connections are dropped until the board is back.
        EXPECT_TRUE(waitFor([&] { return reportedBoardVersion(tcp, 0x0302) == 0x00040009u; }, 30000)) << what;

        if (stop == Stop::Terminate) {
            sim.process.terminate();
        } else {
            sim.process.kill();
        }
        ASSERT_TRUE(waitFor([&] { return sim.process.state() == QProcess::NotRunning; })) << what;
        if (stop == Stop::Terminate) {
            EXPECT_EQ(sim.process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(sim.process.exitCode(), 0);
            // After a normal stop the server must already be gone, so there is no waiting here,
            // unlike after a kill.
            EXPECT_TRUE(refused(ftp)) << "the server outlived the program";
            EXPECT_EQ(sim.tempEntries(), QStringList()) << "left behind";
        } else {
            // Killed, the program could not stop it: its own death does. The
            // served folder stays; the account's files were gone long before.
            EXPECT_TRUE(waitFor([&] { return refused(ftp); }, 20000)) << "the server outlived the program";
            // The loop accepts an empty folder as well; it fails only on something other than the
            // served folder.
            for (const QString& entry : sim.tempEntries())
                EXPECT_TRUE(entry.startsWith("tempesta-board-ftp-")) << entry.toStdString();
        }
    }
}
