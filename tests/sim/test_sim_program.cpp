// tempesta-sim as a program: its options, what it prints, its links and its stop.
#include "sim_peers.h"
#include "support/file_builders.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace simtest;

namespace {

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
            return !found.isEmpty() || process.state() == QProcess::NotRunning;
        });
        return found;
    }
    QProcess process;
    QByteArray out;
};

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
    Running sim({"--port", QString::number(wanted), "--pty", "--modem-pty", "--link-dir", links, "--password-file", passwords,
                 "--for-command", "0x00050004", "--forced-status", "-3"});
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
    EXPECT_EQ(logon(peer, "1234", 0x0101), -6);         // the file replaced the default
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

    sim.process.terminate();   // SIGTERM
    ASSERT_TRUE(sim.process.waitForFinished(kLimitMs));
    EXPECT_EQ(sim.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.process.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(links + "/serial").isSymLink());
    EXPECT_FALSE(QFileInfo(links + "/modem").isSymLink());
}
