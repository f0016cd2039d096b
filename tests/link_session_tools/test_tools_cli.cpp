// tempesta-cli tools: the dump of a site's unit into a file, the ROM builder
// from part files given by option, the two table sources, and bad usage.
#include "link_session/cli_rig.h"

#include "app/cli/cli_tools.h"
#include "sim_boot_loader.h"
#include "sim_memory.h"
#include "tools/location_sources.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tempesta;

namespace {

// Runs the tools commands in-process and checks the exit code, the JSON on stdout, the message on
// stderr and the file left on disk. The fixture passes the arguments to cli::toolsCommand through
// the rig, which keeps both streams for the checks that follow. Tests that dump write a site
// first, since its name leads to the simulated unit; the ROM and source tests need no site. Files
// are read back through a helper that gives an empty array when a file cannot be opened, so a
// missing file compares as empty content.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ToolsCli : public clirig::CliRig {
protected:
    int tools(const QStringList& args)
    {
        return runWith([](const QString& root, const QStringList& a, QByteArray& o,
                          QByteArray& e) { return cli::toolsCommand(root, a, o, e); },
                       args);
    }
    // Parses what the last run wrote to stdout, so take the object before the next tools() call.
    // Text that is not a JSON object gives an empty one, whose keys read as 0, false or an empty
    // string.
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

TEST_F(ToolsCli, DumpsTheApplicationsMemoryIntoTheFile)
{
    writeSite("Tower", "Ethernet TCP Port");
    std::vector<uint8_t> seeded(300);
    // The pattern does not repeat within 256 bytes, because 7 is odd: index 0 gives 3, index 1
    // gives 10, and index 256 gives 3 again. A chunk moved by a few bytes therefore shows in the
    // comparison.
    for (size_t i = 0; i < seeded.size(); ++i)
        seeded[i] = uint8_t(i * 7 + 3);
    unit->bootLoader().flash().place(0x40000, seeded);
    const QString file = dir.filePath("app.bin");
    ASSERT_EQ(tools({"dump", "--site", "Tower", "--interface", "app", "--address", "40000", "--length", "12C", file}),
              0)
        << err.toStdString();
    const QByteArray got = ReadAll(file);
    EXPECT_EQ(got, QByteArray(reinterpret_cast<const char*>(seeded.data()), qsizetype(seeded.size())));
    const QJsonObject o = json();
    EXPECT_EQ(o["saved"].toInteger(), 300);
    EXPECT_TRUE(o["complete"].toBool());
    EXPECT_FALSE(o["unitInBootLoader"].toBool());

    // The board's range ends at 0x3FFFFFF: the first chunk of 4064 fits, the
    // second is refused before it is sent. Exit 1, what was read is kept.
    const QString boot = dir.filePath("boot.bin");
    // 3FFF000 plus 4064 (FE0) leads to 3FFFFE0, which leaves 32 bytes before the limit, so the
    // second chunk of the 8192 asked for would cross it.
    EXPECT_EQ(
        tools({"dump", "--site", "Tower", "--interface", "board", "--address", "3FFF000", "--length", "2000", boot}),
        1);
    EXPECT_EQ(json()["saved"].toInteger(), 4064);
    EXPECT_FALSE(json()["complete"].toBool());
    EXPECT_EQ(ReadAll(boot).size(), json()["saved"].toInteger());
}

TEST_F(ToolsCli, BadUsageIsExitTwo)
{
    writeSite("Tower", "Ethernet TCP Port");
    const QString file = dir.filePath("x.bin");
    EXPECT_EQ(tools({"dump", "--site", "Tower", "--interface", "usb", "--address", "0", "--length", "10", file}), 2);
    EXPECT_EQ(tools({"dump", "--site", "Tower", "--interface", "app", "--address", "3G000", "--length", "10", file}),
              2);
    EXPECT_EQ(tools({"dump", "--interface", "app", "--address", "0", "--length", "10", file}), 2);
    EXPECT_EQ(tools({"rom", dir.filePath("r.s19")}), 2) << "no part";
    EXPECT_EQ(tools({"rom", "--dsp-code", "a", dir.filePath("r.s19")}), 2) << "code without data";
    EXPECT_EQ(tools({"rom", "--const", "a", "--rom-const", "b", dir.filePath("r.s19")}), 2);
    EXPECT_EQ(tools({"frobnicate"}), 2);
    EXPECT_FALSE(QFile::exists(file));
}

// A range the route cannot name is bad usage: exit 2, a message, nothing
// sent and no file; the network board's wider range still goes.
TEST_F(ToolsCli, ADumpEndingAboveFFFFFFIsBadUsage)
{
    writeSite("Tower", "Ethernet TCP Port");
    const QString file = dir.filePath("high.bin");
    for (const char* iface : {"app", "boot-tcp", "boot-serial"}) {
        SCOPED_TRACE(iface);
        // The last byte would lie at 1000000. With length 1 the last byte is FFFFFF itself, and
        // that request does go out below.
        EXPECT_EQ(
            tools({"dump", "--site", "Tower", "--interface", iface, "--address", "FFFFFF", "--length", "2", file}), 2);
        EXPECT_TRUE(err.contains("above FFFFFF")) << err.toStdString();
    }
    EXPECT_EQ(unit->requestsReceived(), 0);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(tools({"dump", "--site", "Tower", "--interface", "app", "--address", "FFFFFF", "--length", "1", file}), 1)
        << "the last address itself may be asked for (the unit refuses it: no flash there)";
    EXPECT_GT(unit->requestsReceived(), 0);
}

TEST_F(ToolsCli, RomFromPartFilesAndItsErrors)
{
    const QString code = dir.filePath("code.mot"), data = dir.filePath("data.mot"), rom = dir.filePath("rom.s19");
    QFile c(code), d(data);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly) && d.open(QIODevice::WriteOnly));
    // The last byte of a record is the ones' complement of the low byte of the sum before it:
    // 05+01+00+AB+CD is 17E, and the complement of 7E is 81.
    c.write("S1050100ABCD81\r\nS9030000FC\r\n");
    d.write("S1050100ABCD81\r\nS1050100ABCD81\r\nS1050100ABCD81\r\nS9030000FC\r\n");
    c.close();
    d.close();
    ASSERT_EQ(tools({"rom", "--dsp-code", code, "--dsp-data", data, rom}), 0) << err.toStdString();
    EXPECT_EQ(json()["records"].toInt(), 4);
    // The input records sit at 0100, so one at 010200 shows that the builder moved it to another
    // place and made its count and checksum anew.
    EXPECT_TRUE(ReadAll(rom).contains("S206010200ABCD7E\r\n"));
    EXPECT_TRUE(ReadAll(rom).endsWith("S804030000F8\r\n"));

    // A boot loader record at 0x1000 is outside its part: exit 1, the old ROM stays.
    const QByteArray before = ReadAll(rom);
    const QString badBoot = dir.filePath("boot.mot");
    QFile b(badBoot);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    // The checksum is right (sum 18D, complement of 8D is 72), so the address is what gets this
    // record refused.
    b.write("S1051000ABCD72\r\nS9030000FC\r\n");
    b.close();
    EXPECT_EQ(tools({"rom", "--boot", badBoot, rom}), 1);
    EXPECT_EQ(json()["errorTitle"].toString(), "S-Record Address Error");
    EXPECT_EQ(ReadAll(rom), before);
    EXPECT_EQ(tools({"rom", "--boot", dir.filePath("missing.mot"), rom}), 1);
    EXPECT_EQ(json()["error"].toString(), "Select S-Record File Error");
}

TEST_F(ToolsCli, SourceFiles)
{
    const QString fips = dir.filePath("fips.asm"), states = dir.filePath("states.asm");
    ASSERT_EQ(tools({"fips-source", fips}), 0) << err.toStdString();
    EXPECT_EQ(json()["lines"].toInt(), tools::FipsSourceLines().size());
    EXPECT_TRUE(ReadAll(fips).startsWith("\t\t\t\t.data.w\t\t1\r\n"));
    ASSERT_EQ(tools({"states-source", states}), 0);
    EXPECT_TRUE(ReadAll(states).endsWith("\t\t\t\t\t.org\t_States + (sttSIZ * 100)\r\n"));
    // Opening a file for writing does not create missing folders, which makes this a failure with
    // exit 1 and not bad usage.
    EXPECT_EQ(tools({"fips-source", dir.filePath("no/such/folder/f.asm")}), 1);
}

}  // namespace
