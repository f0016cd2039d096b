// One firmware file at a time against the simulated unit's boot loader and
// its flash: binary images over TCP and serial, S-record files of every boot
// loader generation, package entries, the checks that refuse a file before
// the unit is touched, ABORT with ESC, the DSP merge, Reboot Hardware, the
// boot loader buttons and the command line's program-file.
#include "app/cli/cli_firmware.h"
#include "common/bytes.h"
#include "config/main_config.h"
#include "firmware/boot_buttons.h"
#include "firmware/boot_protocol.h"
#include "firmware/flash_map.h"
#include "firmware/package.h"
#include "firmware/single_file.h"
#include "link_session/cli_rig.h"
#include "link_session/link_rig.h"
#include "sim_boot_loader.h"

#include "support/file_builders.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <cstdio>

using namespace linkrig;
namespace fw = tempesta::firmware;
using fw::FirmwareType;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kEsc = 0x000C0001;  // what the unit files ESC under

// An image with the head the simulated boot loader starts, then distinct bytes.
Bytes Image(const char* tag, uint32_t version, size_t size)
{
    const auto head = sim::ImageHead(tag, version, uint32_t(size));
    Bytes b(head.begin(), head.end());
    for (size_t i = b.size(); i < size; ++i)
        b.push_back(uint8_t(i * 7 + 3));
    return b;
}

QString Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}
QString Write(const QString& path, const Bytes& bytes)
{
    return Write(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

QByteArray Record(int type, uint32_t address, std::span<const uint8_t> data)
{
    return testsupport::SRecordLine(type, address, data);
}

// An S-record file of `image` at `address` in records of 32 bytes; a DSP
// file counts its addresses in 16-bit words.
QByteArray SRecordText(uint32_t address, const Bytes& image, int type = 2, bool withEnd = true, int bytesPerAddress = 1)
{
    const Bytes header{'t', 'e', 's', 't'};
    QByteArray text = Record(0, 0, header) + "\r\n";
    for (size_t at = 0; at < image.size(); at += 32)
        text += Record(type, address + uint32_t(at) / uint32_t(bytesPerAddress),
                       std::span<const uint8_t>(image).subspan(at, std::min<size_t>(32, image.size() - at))) +
                "\r\n";
    if (withEnd)
        text += "S9030000FC\r\n";
    return text;
}

class SingleFile : public Rig {
protected:
    QString temp() const { return dir.path() + "/tmpdat/"; }

    fw::ProgramFileResult program(FirmwareType type, const QString& file, int generation = 2)
    {
        fw::ProgramFileRequest rq;
        rq.type = type;
        rq.useOwnFile = true;
        rq.ownFile = file;
        rq.tempFolder = temp();
        rq.generation = generation;
        return fw::ProgramFirmwareFile(*dev, image, rq);
    }
    const sim::Flash& flash() { return unit->bootLoader().flash(); }
    Bytes flashAt(uint32_t address, size_t n) { return flash().read(address, uint32_t(n)); }
    int escapes() const
    {
        const auto& log = unit->requestLog();
        return int(std::count_if(log.begin(), log.end(),
                                 [](const sim::ReceivedRequest& r) { return r.command == kEsc && r.text == "\x1B"; }));
    }
};

// The body goes first and the head last, every written byte was erased, and
// the unit then waits in its boot loader until Reboot Hardware starts the
// new image.
TEST_F(SingleFile, ABinaryImageOverTcpGoesHeadLastAndRebootStartsIt)
{
    startTcp();
    const Bytes app = Image("Aur+", 0x00090003, 5000);
    const fw::ProgramFileResult r = program(FirmwareType::Application, Write(dir.filePath("app.bin"), app));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(r.inBootLoader);
    EXPECT_EQ(flashAt(0x30000, app.size()), app);
    ASSERT_FALSE(flash().writes().empty());
    EXPECT_EQ(flash().writes().back().address, 0x30000u);
    EXPECT_EQ(flash().writes().back().length, 32u);
    EXPECT_TRUE(flash().unerasedWrites().empty());
    EXPECT_EQ(flash().erasedSectors(), std::vector<uint32_t>{0x30000});
    EXPECT_TRUE(unit->bootLoader().running());
    EXPECT_TRUE(host.pagesAreEnabled);
    EXPECT_FALSE(host.progress.visible);

    ASSERT_TRUE(fw::RebootHardware(*dev));
    ASSERT_TRUE(waitFor([&] { return !unit->bootLoader().running(); }));
    EXPECT_EQ(unit->options().identity.applicationVersion, 0x00090003u);
}

// Over serial every record is acknowledged one by one; each generation
// erases its own way and only the sectors the file touches.
TEST_F(SingleFile, SRecordFilesOverSerialForEachGeneration)
{
    struct Case {
        int generation;
        std::vector<uint32_t> erased;  // in the order the unit erased them
    };
    std::vector<uint32_t> everySector;
    for (uint32_t s = 0x2000; s < 0x10000; s += 0x2000)
        everySector.push_back(s);
    for (uint32_t s = 0x10000; s < 0x200000; s += 0x10000)
        everySector.push_back(s);
    // 0x3FF00..0x40FFF crosses from one 64 KB sector into the next.
    const Case cases[] = {
        {2, {0x30000, 0x40000}},
        {1, {0x30000, 0x40000}},
        {0, everySector},
    };
    const Bytes body = Image("Aur+", 0x00090004, 4352);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generation);
        sim::Options o;
        o.bootLoaderGeneration = c.generation;
        startSerial(o);
        const QString file = Write(dir.filePath("app.mot"), SRecordText(0x3FF00, body));
        const fw::ProgramFileResult r = program(FirmwareType::Application, file, c.generation);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(flashAt(0x3FF00, body.size()), body);
        EXPECT_EQ(flash().erasedSectors(), c.erased);
        EXPECT_TRUE(flash().unerasedWrites().empty());
        EXPECT_EQ(escapes(), 0);
        EXPECT_EQ(r.bytes, uint32_t(1 + (body.size() + 31) / 32 + 1)) << "S0, the data records, S9";
        dev.reset();
        unit.reset();
    }
}

// A binary image over serial: the S2 records carry the body first and the
// head last, and the erase covers every sector the image touches.
TEST_F(SingleFile, BinaryImagesOverSerialEraseEveryTouchedSector)
{
    struct Case {
        size_t size;
        uint32_t address;
        FirmwareType type;
        std::vector<uint32_t> erased;
    };
    const Case cases[] = {
        {65536, 0x30000, FirmwareType::Application, {0x30000}},
        {65537, 0x30000, FirmwareType::Application, {0x30000, 0x40000}},
        // The boot loader's image runs over three 8 KB sectors.
        {0x5000, 0x2000, FirmwareType::BootLoader, {0x2000, 0x4000, 0x6000}},
    };
    startSerial();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        unit->bootLoader().flash().clearLogs();
        const Bytes img = Image(fw::TypeInfo(c.type).tag, 0x00030004, c.size);
        const fw::ProgramFileResult r = program(c.type, Write(dir.filePath("image.bin"), img));
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(flashAt(c.address, img.size()), img);
        EXPECT_EQ(flash().erasedSectors(), c.erased);
        EXPECT_EQ(flash().writes().back().address, c.address);
        EXPECT_EQ(flash().writes().back().length, 32u);
        EXPECT_TRUE(flash().unerasedWrites().empty());
    }
}

// A 100-byte image over TCP: one erase of the whole range, one program packet
// of 68 bytes behind the head, then the head.
TEST_F(SingleFile, AHundredByteImageIsErasedProgrammedThenHeaded)
{
    startTcp();
    fw::BootTarget target = fw::TargetOf(*dev);
    ASSERT_TRUE(fw::EnterBootLoader(*dev, image, target));
    unit->clearRequestLog();
    const Bytes img = Image("Aur+", 0x00090001, 100);
    const auto r = fw::ProgramImage(*dev, 0x30000, Write(dir.filePath("small.bin"), img), target);
    ASSERT_TRUE(r.ok) << r.failedStep.toStdString();
    std::vector<std::pair<uint32_t, Bytes>> sent;
    for (const auto& q : unit->requestLog())
        sent.emplace_back(q.command,
                          Bytes(q.payload.begin(), q.payload.begin() + std::min<size_t>(8, q.payload.size())));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], std::make_pair(0x000C0003u, Bytes{0, 3, 0, 0, 0, 0, 0, 100}));
    EXPECT_EQ(sent[1], std::make_pair(0x000C0004u, Bytes{0, 3, 0, 0x20, 0, 68, img[32], img[33]}));
    EXPECT_EQ(sent[2], std::make_pair(0x000C0004u, Bytes{0, 3, 0, 0, 0, 32, img[0], img[1]}));
}

// Nothing reaches the unit when the file is wrong in any way the tool can see.
TEST_F(SingleFile, ABadFileIsRefusedBeforeTheUnitIsTouched)
{
    const Bytes app = Image("Aur+", 0x00090003, 4096);
    QByteArray badChecksum = SRecordText(0x30000, app);
    badChecksum[badChecksum.indexOf("\r\nS2") + 40] =
        badChecksum[badChecksum.indexOf("\r\nS2") + 40] == '0' ? '1' : '0';
    struct Case {
        const char* name;
        bool serial;
        FirmwareType type;
        QString file;
        const char* message;
    };
    const Case cases[] = {
        {"no end record", true, FirmwareType::Application,
         Write(dir.filePath("cut.mot"), SRecordText(0x30000, app, 2, false)), fw::single_file::kCorrupt},
        {"a damaged record", true, FirmwareType::Application, Write(dir.filePath("bad.mot"), badChecksum),
         fw::single_file::kCorrupt},
        {"records outside the application's area", true, FirmwareType::Application,
         Write(dir.filePath("low.mot"), SRecordText(0x20000, app)), fw::single_file::kCorrupt},
        {"S-records on Ethernet", false, FirmwareType::Application,
         Write(dir.filePath("APP.MOT"), SRecordText(0x30000, app)), fw::single_file::kSerialOnly},
        {"S-records for the network board", true, FirmwareType::NetworkBoard,
         Write(dir.filePath("board.MOT"), SRecordText(0x30000, app)), fw::single_file::kBoardMustBeBinary},
        {"a boot loader image running into the DSP's area", false, FirmwareType::BootLoader,
         Write(dir.filePath("boot.bin"), Image("FLdr", 0x00030001, 0xE001)), fw::single_file::kCorrupt},
        {"a file under 1024 bytes", false, FirmwareType::Application,
         Write(dir.filePath("tiny.bin"), Image("Aur+", 0x00090003, 1023)), fw::single_file::kCorrupt},
        {"no such file", false, FirmwareType::Application, dir.filePath("missing.bin"),
         fw::single_file::kCannotFindSelected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.serial)
            startSerial();
        else
            startTcp();
        host.shown.clear();
        const fw::ProgramFileResult r = program(c.type, c.file);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.inBootLoader);
        EXPECT_TRUE(unit->requestLog().empty()) << "the unit was asked " << unit->requestLog().size() << " things";
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].text, QString::fromLatin1(c.message));
        EXPECT_FALSE(unit->bootLoader().running());
        dev.reset();
        unit.reset();
    }
}

// A refused record after the unit went into its boot loader: ESC goes out,
// the operator is told where the unit is, and a second run (the unit still
// in its boot loader) completes.
TEST_F(SingleFile, AFailureInTheBootLoaderSendsEscAndARerunCompletes)
{
    startSerial();
    const Bytes app = Image("Aur+", 0x00090005, 2048);
    const QString file = Write(dir.filePath("app.mot"), SRecordText(0x30000, app));
    // The boot loader refuses its programming texts and records, after the
    // erase went through.
    sim::Faults f;
    f.onlyCommand = 0x000C0004;
    f.forcedStatus = -1;
    unit->faults() = f;
    fw::ProgramFileResult r = program(FirmwareType::Application, file);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.inBootLoader);
    EXPECT_EQ(escapes(), 1);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_TRUE(host.shown.back().text.startsWith(fw::single_file::kProgramFailed));
    EXPECT_TRUE(host.shown.back().text.contains("boot loader"));
    EXPECT_TRUE(unit->bootLoader().running());
    EXPECT_TRUE(host.pagesAreEnabled);

    unit->faults() = {};
    r = program(FirmwareType::Application, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(flashAt(0x30000, app.size()), app);
}

// The Debug FLASH tool: ABORT between two lines sends ESC and says so; the
// DSP code and data files merge into one package placed in the DSP's area.
TEST_F(SingleFile, FlashToolAbortAndDspMerge)
{
    startSerial();
    const Bytes app = Image("Aur+", 0x00090005, 3200);
    const QString file = Write(dir.filePath("flash.mot"), SRecordText(0x30000, app));
    fw::FlashToolFile loaded = fw::LoadFlashToolFile(host, file, {}, false, false, 2, dir.path());
    ASSERT_TRUE(loaded.records.valid);
    int lines = 0;
    host.abortWhen = [&] { return ++lines == 10; };
    fw::FlashToolResult r = fw::ProgramFlashTool(*dev, loaded, 2, dir.path());
    EXPECT_TRUE(r.run.aborted);
    EXPECT_EQ(host.shown.back().title, fw::single_file::kAbortedTitle);
    EXPECT_TRUE(host.shown.back().text.startsWith(fw::single_file::kAborted));
    EXPECT_EQ(escapes(), 1);
    EXPECT_TRUE(QFile::exists(dir.filePath(fw::single_file::kFlashLogName)));
    host.abortWhen = {};

    // DSP word addresses: code at 0x0000, data at 0x4000; the bytes land at
    // twice the address in the DSP image's area.
    const Bytes code = Image("DSPe", 0x00010009, 96), data(64, 0x5A);
    const QString codeFile = Write(dir.filePath("code.mot"), SRecordText(0x0000, code, 1, true, 2));
    const QString dataFile = Write(dir.filePath("data.mot"), SRecordText(0x4000, data, 1, true, 2));
    loaded = fw::LoadFlashToolFile(host, codeFile, dataFile, true, false, 2, dir.path());
    ASSERT_TRUE(loaded.records.valid);
    EXPECT_EQ(loaded.records.sectorMask, (uint64_t(1) << 8) | (uint64_t(1) << 9));
    EXPECT_TRUE(QFile::exists(dir.filePath(fw::single_file::kDspPackageName)));
    unit->bootLoader().flash().clearLogs();
    r = fw::ProgramFlashTool(*dev, loaded, 2, dir.path());
    ASSERT_EQ(r.run.result, fw::kSRecordsOk) << r.message.toStdString();
    EXPECT_EQ(unit->bootLoader().lastProgramMode(), sim::ProgramMode::Dsp);
    EXPECT_EQ(flash().erasedSectors(), (std::vector<uint32_t>{0x10000, 0x20000}));
    EXPECT_EQ(flashAt(0x10000, code.size()), code);
    EXPECT_EQ(flashAt(0x18000, data.size()), data);

    // A broken file leaves the list with the error line and says so.
    host.shown.clear();
    loaded = fw::LoadFlashToolFile(host, Write(dir.filePath("junk.mot"), QByteArray("S0\r\nS1\r\nS2\r\nS9\r\n")), {},
                                   false, false, 2, dir.path());
    EXPECT_FALSE(loaded.records.valid);
    EXPECT_EQ(loaded.records.lines, QByteArrayList{fw::single_file::kInvalidSRecord});
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, fw::single_file::kInvalidSRecordTitle);
}

// The package's own file of a type: extracted into the temporary folder,
// programmed, and the extracted file removed.
TEST_F(SingleFile, APackageEntryIsExtractedProgrammedAndRemoved)
{
    startTcp();
    const Bytes fips = Image("fIpS", 0x00080009, 3000);
    fw::PackageFileSpec entry;
    std::copy_n("fIpS", 4, entry.tag.begin());
    entry.versionMajor = 8;
    entry.versionMinor = 9;
    entry.name = "fips.bin";
    entry.data = QByteArray(reinterpret_cast<const char*>(fips.data()), qsizetype(fips.size()));
    const QString packagePath = Write(dir.filePath("tempesta_upgrade.dat"), fw::BuildPackage("", {}, {entry}));
    fw::ProgramFileRequest rq;
    rq.type = FirmwareType::LocationTable;
    rq.package = fw::LocatePackage(dir.path(), dir.filePath("tempesta"));
    ASSERT_EQ(rq.package.path, packagePath);
    rq.tempFolder = temp();
    const fw::ProgramFileResult r = fw::ProgramFirmwareFile(*dev, image, rq);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(flashAt(0x1C0010, fips.size()), fips);
    EXPECT_EQ(flash().erasedSectors(), std::vector<uint32_t>{0x1C0000});
    EXPECT_FALSE(QFile::exists(temp() + "fips.bin"));

    // The label names the entry's version; a type the package lacks fails quietly.
    host.shown.clear();
    const fw::ChosenFile c =
        fw::CheckChosenFile(FirmwareType::LocationTable, {}, link::LinkKind::Tcp, rq.package, host, 2);
    EXPECT_EQ(c.label, "FIPS Codes V8.09");
    EXPECT_FALSE(fw::CheckChosenFile(FirmwareType::Dsp, {}, link::LinkKind::Tcp, rq.package, host, 2).ok());
    EXPECT_TRUE(host.shown.empty());
}

// The Debug tab's buttons: one command each, one line each; a range the
// command cannot carry sends nothing.
TEST_F(SingleFile, BootLoaderButtonsAddTheirLines)
{
    startTcp();
    ASSERT_TRUE(fw::EnterBootLoader(*dev, image, fw::TargetOf(*dev)));
    dev->click_disconnect();
    unit->clearRequestLog();
    const QString version = fw::RunBootButton(*dev, fw::BootButton::Version, "30000", "10000", {});
    EXPECT_TRUE(version.startsWith("Boot Version = ") && version.endsWith("V3.02")) << version.toStdString();
    EXPECT_TRUE(fw::RunBootButton(*dev, fw::BootButton::Ping, "30000", "10000", {}).startsWith("PING RESULT = "));
    EXPECT_EQ(fw::RunBootButton(*dev, fw::BootButton::Erase, "1FFFF0", "20", {}), "Erase FLASH Failed");
    EXPECT_EQ(fw::RunBootButton(*dev, fw::BootButton::Dump, "30000", "100", {}).left(11), "MEM DUMP = ");
    EXPECT_EQ(fw::RunBootButton(*dev, fw::BootButton::Erase, "50000", "10", {}), "Erase FLASH address 50000");
    EXPECT_EQ(fw::RunBootButton(*dev, fw::BootButton::Program, "50000", "0", "hello"), "Program FLASH address 50000");
    EXPECT_EQ(flashAt(0x50000, 5), (Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(unit->requestLog().size(), 5u) << "the refused erase sent nothing";
    EXPECT_TRUE(host.terminal.contains("Erase FLASH Failed"));
}

class FirmwareCli : public clirig::CliRig {
protected:
    int firmware(const QStringList& args)
    {
        return runWith([](const QString& root, const QStringList& a, QByteArray& o,
                          QByteArray& e) { return cli::firmwareCommand(root, a, o, e); },
                       args);
    }
};

TEST_F(FirmwareCli, ProgramFileAndReboot)
{
    writeSite("Tower", "Ethernet TCP Port");
    const Bytes app = Image("Aur+", 0x00090007, 2048);
    const QString file = Write(dir.filePath("app.bin"), app);
    EXPECT_EQ(firmware({"program-file", "--site", "Tower", file, "--type", "app"}), 2);
    EXPECT_TRUE(err.contains("needs --yes"));
    EXPECT_EQ(firmware({"program-file", "--site", "Tower", file, "--type", "sdcard", "--yes"}), 2);
    EXPECT_FALSE(unit->bootLoader().running());

    ASSERT_EQ(firmware({"program-file", "--site", "Tower", file, "--type", "app", "--yes"}), 0) << err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    EXPECT_TRUE(o["ok"].toBool());
    EXPECT_TRUE(o["inBootLoader"].toBool());
    EXPECT_EQ(o["bytes"].toInteger(), 2048);
    EXPECT_TRUE(o["next"].toString().contains("firmware reboot"));
    EXPECT_EQ(unit->bootLoader().flash().read(0x30000, 2048), app);

    ASSERT_EQ(firmware({"reboot", "--site", "Tower", "--yes"}), 0) << err.toStdString();
    ASSERT_TRUE(linkrig::waitFor([&] { return !unit->bootLoader().running(); }));
    EXPECT_EQ(unit->options().identity.applicationVersion, 0x00090007u);

    // S-records on Ethernet: refused with the panel's text, exit 1.
    const QString mot = Write(dir.filePath("app.mot"), SRecordText(0x30000, app));
    EXPECT_EQ(firmware({"program-file", "--site", "Tower", mot, "--type", "app", "--yes"}), 1);
    EXPECT_TRUE(err.contains(fw::single_file::kSerialOnly)) << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1);
}

}  // namespace
