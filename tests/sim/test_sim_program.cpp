// tempesta-sim as a program: its options, what it prints, its links and its stop.
#include "sim_peers.h"
#include "support/file_builders.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/prctl.h>

using namespace simtest;

namespace {

// Owns one simulator process for the length of a test. A failed ASSERT returns from the test body
// early, and the destructor then still ends the process.
struct Running {
    explicit Running(const QStringList& args)
    {
        // A crashed test must not leave a simulated unit running.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process.start(QStringLiteral(TEMPESTA_SIM_PATH), args);
        process.waitForStarted(kLimitMs);
    }
    ~Running()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kLimitMs);
        }
    }
    // The value of the printed line "<kind> <value>", once it has come.
    QString line(const QString& kind)
    {
        QString found;
        waitFor([&] {
            out += process.readAllStandardOutput();
            for (const QByteArray& l : out.split('\n'))
                if (l.startsWith(kind.toLatin1() + ' '))
                    found = QString::fromLatin1(l.mid(kind.size() + 1));
            // An ended process prints nothing more, so the wait stops there and the caller gets an
            // empty string.
            return !found.isEmpty() || process.state() == QProcess::NotRunning;
        });
        return found;
    }
    QProcess process;
    QByteArray out;
};

// A successful logon returns the session number as its status and a refusal returns a negative
// one. -999 stands for no reply and matches none of the expected values.
int32_t logon(TcpPeer& peer, const std::string& password, uint32_t sequence)
{
    const auto r = peer.exchange(packet(0x00030001, sequence, 0, passwordBlock(password, 2), true));
    return r ? r->Status() : -999;
}

}  // namespace

TEST(SimProgram, HelpAndBadOptions)
{
    struct Case {
        QStringList args;
        int code;
    };
    // Exit code 2 is for options the program cannot accept: an unknown name, a missing value, a
    // port above 65535, an unknown generation, or TCP switched off with no other link asked for. A
    // password file that cannot be opened gives 1 instead.
    for (const Case& c : std::vector<Case>{{{"--help"}, 0},
                                           {{"--bogus"}, 2},
                                           {{"--port"}, 2},
                                           {{"--port", "70000"}, 2},
                                           {{"--generation", "newest"}, 2},
                                           {{"--no-tcp"}, 2},
                                           {{"--password-file", "/nonexistent/passwords"}, 1}}) {
        QProcess p;
        p.start(QStringLiteral(TEMPESTA_SIM_PATH), c.args);
        ASSERT_TRUE(p.waitForFinished(kLimitMs));
        EXPECT_EQ(p.exitCode(), c.code) << c.args.join(' ').toStdString();
        if (c.code == 0) {
            EXPECT_TRUE(p.readAllStandardOutput().contains("--password-file"));
        }
    }
}

TEST(SimProgram, ServesWhatItPrintsAndStopsOnSigterm)
{
    QTemporaryDir dir;
    const QString passwords = dir.filePath("passwords");
    ASSERT_TRUE(testsupport::writeFile(passwords, "from the file\r\n\n"));
    const QString links = dir.filePath("links");
    const quint16 wanted = portPair();
    ASSERT_NE(wanted, 0);
    Running sim({"--port", QString::number(wanted), "--pty", "--modem-pty", "--link-dir", links, "--password-file",
                 passwords, "--for-command", "0x00050004", "--forced-status", "-3"});
    const QString tcp = sim.line("tcp");
    ASSERT_TRUE(tcp.startsWith("127.0.0.1:")) << sim.out.toStdString();
    const quint16 port = quint16(tcp.mid(10).toUInt());
    EXPECT_EQ(port, wanted);
    EXPECT_EQ(sim.line("audio"), QStringLiteral("127.0.0.1:%1").arg(port + 1));
    const QString pty = sim.line("pty");
    const QString modem = sim.line("modem");
    ASSERT_FALSE(pty.isEmpty());
    ASSERT_FALSE(modem.isEmpty());
    EXPECT_EQ(QFileInfo(links + "/serial").symLinkTarget(), pty);
    EXPECT_EQ(QFileInfo(links + "/modem").symLinkTarget(), modem);

    TcpPeer peer(port);
    ASSERT_TRUE(peer.connected());
    EXPECT_EQ(logon(peer, "1234", 0x0101), -6);  // the file replaced the default
    EXPECT_EQ(logon(peer, "from the file", 0x0102), 1000);
    const auto forced = peer.exchange(packet(0x00050004, 0x0103));
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->Status(), -3);
    const auto other = peer.exchange(packet(0x00050002, 0x0104));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Status(), 1);

    PtyPeer serial(links + "/serial", B9600);
    ASSERT_TRUE(serial.isOpen());
    EXPECT_TRUE(serial.exchange(packet(0x00000000, 0x0105)));

    sim.process.terminate();  // SIGTERM
    ASSERT_TRUE(sim.process.waitForFinished(kLimitMs));
    EXPECT_EQ(sim.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.process.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(links + "/serial").isSymLink());
    EXPECT_FALSE(QFileInfo(links + "/modem").isSymLink());
}

TEST(SimProgram, LogSeedChoosesTheEventLog)
{
    QTemporaryDir dir;
    const QString seed = dir.filePath("log.json");
    // The two entries give their time in different forms, as a number of seconds and as ISO 8601
    // text, and both have to be accepted.
    ASSERT_TRUE(testsupport::writeFile(seed, R"([
        {"type": 64, "time": 850000000, "text": "first"},
        {"type": 51, "time": "2026-12-14T13:00:00Z", "text": "second", "record": "12/14/26 08:00:12EST 0200000208"}
    ])"));
    Running sim({"--port", "0", "--log-seed", seed});
    const QString tcp = sim.line("tcp");
    ASSERT_FALSE(tcp.isEmpty()) << sim.out.toStdString();
    TcpPeer peer(quint16(tcp.mid(10).toUInt()));
    ASSERT_TRUE(peer.connected());

    const auto size = peer.exchange(packet(0x00050006, 0x0201));
    ASSERT_TRUE(size);
    ASSERT_GE(size->Payload().size(), 8u);
    EXPECT_EQ(size->Payload()[0] << 8 | size->Payload()[1], 3) << "end index: two entries plus one";
    EXPECT_EQ(size->Payload()[6] << 8 | size->Payload()[7], 1);

    // 2026-12-14 13:00:00 UTC is 850568400 seconds after 2000: 0x32B2A4D0.
    const auto entry = peer.exchange(packet(0x00050008, 0x0202, 0, {0x00, 0x02}));
    ASSERT_TRUE(entry);
    // Laid out big-endian: length 0x000E, type 0x0033 (51), time, text. The length counts itself:
    // 2 + 2 + 4 + 6 = 14.
    const std::vector<uint8_t> expected{0x00, 0x0E, 0x00, 0x33, 0x32, 0xB2, 0xA4, 0xD0, 's', 'e', 'c', 'o', 'n', 'd'};
    const std::vector<uint8_t> payload = entry->Payload();
    // The payload may go on after the entry, so a prefix is compared; the size check keeps begin()
    // + size inside the vector.
    ASSERT_GE(payload.size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(payload.begin(), payload.begin() + long(expected.size())), expected);

    QProcess bad;
    ASSERT_TRUE(testsupport::writeFile(seed, "{\"not\": \"a list\"}"));
    bad.start(QStringLiteral(TEMPESTA_SIM_PATH), {"--port", "0", "--log-seed", seed});
    ASSERT_TRUE(bad.waitForFinished(kLimitMs));
    EXPECT_EQ(bad.exitCode(), 1);
}
