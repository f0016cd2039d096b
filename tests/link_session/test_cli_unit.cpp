// tempesta-cli unit, run in this process so the simulated unit answers from
// the same event loop.
#include "app/cli/cli_site_link.h"
#include "app/cli/cli_unit.h"
#include "cli_rig.h"
#include "common/bytes.h"
#include "common/device_time.h"
#include "common/wait.h"
#include "config/config_file.h"
#include "config/main_config.h"
#include "sim_unit.h"
#include "support/file_builders.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tempesta;

namespace {

// Runs the unit command in the test process and keeps its exit code, with stdout in out and stderr
// in err. Results are printed as JSON, which json() reads back, while an error is a line on
// stderr. The tests check both the printed result and the state of the simulated unit, since a
// command could report success without having changed anything.
class CliUnit : public clirig::CliRig {
protected:
    int run(const QStringList& args)
    {
        return runWith([](const QString& r, const QStringList& a, QByteArray& o,
                          QByteArray& e) { return cli::unitCommand(r, a, o, e); },
                       args);
    }
};

}  // namespace

// The identity goes two ways: to stdout as JSON and into the site's file. The second is checked by
// loading the file afresh.
TEST_F(CliUnit, IdentityOverTcpIsPrintedAndKeptWithTheSite)
{
    writeSite("plant", "Ethernet TCP Port");
    ASSERT_EQ(run({"identity", "--site", "plant"}), 0) << err.toStdString();
    const QJsonObject o = json();
    EXPECT_EQ(o["link"].toString(), "tcp");
    EXPECT_EQ(o["form"].toString(), "packet");
    EXPECT_EQ(o["identity"].toObject()["applicationVersion"].toString(), "8.05");
    EXPECT_EQ(o["identity"].toObject()["uniqueIdentifier"].toString(), "1A2B3C4D");
    EXPECT_TRUE(o["identitySaved"].toBool());
    EXPECT_TRUE(err.isEmpty());

    config::ConfigImage reread;
    ASSERT_TRUE(config::LoadConfigFile(reread, configPath("plant")));
    // A version keeps its major number in the high half and its minor number in the low half, so
    // 8.05 is 0x00080005.
    EXPECT_EQ(bytes::le32(reread.record(config::Section::BoardInfo), config::board_info::kApplicationVersion),
              0x00080005u);
}

// The site file knows only a COM number. comports.txt turns COM4 into the path of the pseudo
// terminal behind which the unit listens; without that line COM4 would mean /dev/ttyS3.
TEST_F(CliUnit, IdentityOverADirectCablePickedByThePortMap)
{
    const QString pty = unit->openSerialPty();
    ASSERT_FALSE(pty.isEmpty());
    ASSERT_TRUE(testsupport::writeFile(root() + "comports.txt", ("COM4 = " + pty + "\n").toUtf8()));
    writeSite("cable", "Direct to COM4");
    ASSERT_EQ(run({"identity", "--site", "cable"}), 0) << err.toStdString();
    EXPECT_EQ(json()["link"].toString(), "serial");
    // The speed the command set on the port, as seen from the unit's end.
    EXPECT_EQ(unit->serialBaud(), 38400);
}

// Each step leaves the unit in a state that the next one relies on: manual mode is switched on
// first, so that the refused switch to auto can be seen to have changed nothing.
TEST_F(CliUnit, ModeAndTimeWithThePasswordFromEachSource)
{
    writeSite("plant", "Ethernet TCP Port", "1234");
    // The remembered password.
    ASSERT_EQ(run({"mode", "manual", "--site", "plant"}), 0) << err.toStdString();
    EXPECT_TRUE(json()["manualMode"].toBool());
    EXPECT_TRUE(unit->manualMode());

    // A password file beats the remembered one.
    ASSERT_TRUE(testsupport::writeFile(root() + "pw.txt", "9999\n"));
    // The remembered 1234 would have worked, so the password error proves that 9999 from the file
    // was sent. There is no second try with the remembered one.
    EXPECT_EQ(run({"mode", "auto", "--site", "plant", "--password-file", root() + "pw.txt"}), 1);
    EXPECT_EQ(errLines(), 1);
    EXPECT_TRUE(err.contains("User Password Error"));
    EXPECT_TRUE(unit->manualMode());

    // And so does the environment.
    qputenv(cli::kPasswordEnv, "1234");
    ASSERT_EQ(run({"set-time", "--site", "plant"}), 0) << err.toStdString();
    EXPECT_TRUE(json()["set"].toBool());
    ASSERT_EQ(run({"time", "--site", "plant"}), 0) << err.toStdString();
    const qint64 pc = unit_time::DeviceSecondsFromUtc(QDateTime::currentDateTimeUtc());
    // The unit's clock runs on between the commands and the PC's time is taken last, so a few
    // seconds of difference are allowed.
    EXPECT_LE(std::abs(json()["seconds"].toInteger() - pc), 5);
    // Every command logs off again, also the one whose password was refused.
    EXPECT_EQ(unit->openSessions(), 0);
}

// Wrong usage gives 2 and a failed operation gives 1. All the cases up to the check of
// requestsReceived must be settled before anything is sent to the unit.
TEST_F(CliUnit, UsageAndFailures)
{
    writeSite("plant", "Ethernet TCP Port");
    // The password is the right or wrong one for all the command knows; giving it as an argument
    // is enough to be refused.
    EXPECT_EQ(run({"mode", "manual", "--site", "plant", "--password", "1234"}), 2);
    EXPECT_TRUE(err.contains("not taken on the command line"));
    EXPECT_EQ(run({"mode", "sideways", "--site", "plant"}), 2);
    EXPECT_EQ(run({"identity"}), 2);
    EXPECT_EQ(run({"reboot", "--site", "plant"}), 2);
    // Help that was asked for is no error: exit code 0, and the text goes to stdout.
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_TRUE(out.startsWith("Usage: tempesta-cli"));

    EXPECT_EQ(run({"identity", "--site", "elsewhere"}), 1);
    EXPECT_EQ(errLines(), 1);
    EXPECT_EQ(run({"set-time", "--site", "plant"}), 1);  // no password anywhere
    EXPECT_TRUE(err.contains("no password"));
    EXPECT_EQ(unit->requestsReceived(), 0);

    writeSite("down", "Ethernet TCP Port");
    config::ConfigImage image;
    ASSERT_TRUE(config::LoadConfigFile(image, configPath("down")));
    // Port 1 has no listener, so the site is valid but the connection is refused. The port is
    // changed in the saved file because the command loads the site from there.
    config::main_info::setTcpPort(image.record(config::Section::MainInfo), 1);
    ASSERT_TRUE(config::SaveConfigFile(image, configPath("down")));
    EXPECT_EQ(run({"identity", "--site", "down"}), 1);
    EXPECT_EQ(errLines(), 1);
    EXPECT_TRUE(err.contains("Cannot Communicate with the Encoder/Decoder"));
}

// The kind and size of the file are checked first, since opening or reading some of these would
// never end. The site remembers a working password, so a unit still in automatic mode also shows
// that a bad password file is not quietly passed over in favour of that one.
TEST_F(CliUnit, APasswordFileThatIsNoSmallFileIsRefusedWithoutReadingIt)
{
    writeSite("plant", "Ethernet TCP Port", "1234");
    const QString fifo = root() + "pw.fifo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The first line alone would be a good password. The file is refused for its 8197 bytes, not
    // for its content.
    ASSERT_TRUE(testsupport::writeFile(root() + "big.txt", "1234\n" + QByteArray(8192, 'x')));
    const std::vector<std::pair<QString, const char*>> cases = {
        {"/dev/zero", "not a regular file"},  // never ends
        {fifo, "not a regular file"},         // would wait for a writer
        {root() + "big.txt", "too large"},
        {root(), "folder"},
    };
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(run({"mode", "manual", "--site", "plant", "--password-file", file}), 1);
        EXPECT_EQ(errLines(), 1);
        EXPECT_TRUE(err.contains(reason)) << err.toStdString();
        EXPECT_FALSE(unit->manualMode());
    }
}
