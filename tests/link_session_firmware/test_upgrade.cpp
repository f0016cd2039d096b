// The guided upgrade and the network board over FTP, against the simulated
// unit with its board's FTP server: the selection rules as tables, both image
// forms, the whole run over TCP, one fault at each step with its memo line
// and a re-run that completes, and the command line's plan and upgrade.
#include "app/cli/cli_firmware.h"
#include "common/bytes.h"
#include "common/factory.h"
#include "config/main_config.h"
#include "firmware/network_board.h"
#include "firmware/package.h"
#include "firmware/single_file.h"
#include "firmware/upgrade.h"
#include "link/ftp_client.h"
#include "link_session/cli_rig.h"
#include "link_session/link_rig.h"
#include "sim_boot_loader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <functional>
#include <stdexcept>

using namespace linkrig;
namespace fw = tempesta::firmware;
using fw::Component;

namespace {

using Bytes = std::vector<uint8_t>;

QByteArray Image(const char* tag, uint32_t version, size_t size)
{
    const auto head = sim::ImageHead(tag, version, uint32_t(size));
    QByteArray b(reinterpret_cast<const char*>(head.data()), qsizetype(head.size()));
    for (size_t i = size_t(b.size()); i < size; ++i)
        b += char(i * 11 + 1);
    return b;
}

fw::PackageFileSpec Entry(const char* tag, uint8_t major, uint8_t minor, const char* name, size_t size,
                          uint8_t flags = 0)
{
    fw::PackageFileSpec e;
    std::copy_n(tag, 4, e.tag.begin());
    e.versionMajor = major;
    e.versionMinor = minor;
    e.name = name;
    e.flags = flags;
    e.data = Image(tag, uint32_t(major) << 16 | minor, size);
    return e;
}

// Newer than the simulated unit's every version (boot 3.02, DSP 1.05,
// application 8.05, table 8.01, board 3.05).
std::vector<fw::PackageFileSpec> NewerEntries()
{
    return {Entry("Tmps", 3, 6, "app_v0306.bin", 6000, fw::package::kFlagTagPrefix),
            Entry("FLdr", 3, 3, "boot.bin", 2048), Entry("Aur+", 8, 6, "app.bin", 5000),
            Entry("DSPe", 1, 7, "dsp.bin", 3000), Entry("fIpS", 8, 3, "fips.bin", 2500)};
}

fw::Package Read(const QByteArray& bytes, QTemporaryDir& dir, const char* name = "pkg.dat")
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    return fw::ReadPackage(dir.filePath(name));
}

fw::UnitVersions SimVersions() { return {0x00030002, 0x00010005, 0x00080005, 0x00080001, 0x00030005}; }

}  // namespace

TEST(UpgradePlan, SelectionRules)
{
    QTemporaryDir dir;
    std::vector<fw::PackageFileSpec> six = NewerEntries();
    six.push_back(Entry("FLdr", 3, 9, "late.bin", 2048));  // the sixth entry is never looked at
    const fw::Package p = Read(fw::BuildPackage("", {}, six), dir);
    ASSERT_TRUE(p.valid()) << p.failedRule.toStdString();

    struct Case {
        const char* name;
        fw::UnitVersions unit;
        bool applicationAlways, compare, includeBoard;
        std::array<bool, fw::kComponents> selected;  // board, boot, dsp, app, fips
        std::array<int, fw::kComponents> index;
    };
    fw::UnitVersions current = {0x00030003, 0x00010007, 0x00080006, 0x00080003, 0x00030006};
    fw::UnitVersions farBoard = SimVersions();
    farBoard.networkBoard = 0x00010005;  // 3.06 is more than 2.00 ahead
    const Case cases[] = {
        {"all newer", SimVersions(), false, true, true, {true, true, true, true, true}, {0, 1, 3, 2, 4}},
        {"all current", current, false, true, true, {false, false, false, false, false}, {0, 1, 3, 2, 4}},
        {"application-always", current, true, true, true, {true, false, false, true, false}, {0, 1, 3, 2, 4}},
        {"board left out but close enough",
         SimVersions(),
         false,
         true,
         false,
         {true, true, true, true, true},
         {0, 1, 3, 2, 4}},
        {"board far ahead and no Ethernet",
         farBoard,
         false,
         true,
         false,
         {false, true, true, true, true},
         {-1, 1, 3, 2, 4}},
        {"no comparison: the board only",
         SimVersions(),
         false,
         false,
         true,
         {true, false, false, false, false},
         {0, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::UpgradePlan plan;
        plan.applicationAlways = c.applicationAlways;
        const int n = fw::SelectComponents(plan, p, c.unit, c.compare, c.includeBoard);
        int expected = 0;
        for (int k = 0; k < fw::kComponents; ++k) {
            EXPECT_EQ(plan.isSelected(Component(k)), c.selected[size_t(k)]) << k;
            EXPECT_EQ(plan.indexOf(Component(k)), c.index[size_t(k)]) << k;
            expected += c.selected[size_t(k)];
        }
        EXPECT_EQ(n, expected);
        EXPECT_EQ(plan.selected, expected);
    }
    // The sixth entry's 3.09 never replaces the fifth-or-earlier 3.03.
    fw::UpgradePlan plan;
    fw::SelectComponents(plan, p, SimVersions(), true, true);
    EXPECT_EQ(plan.version[size_t(Component::BootLoader)], 0x00030003u);

    // The list's order and texts; the advanced panel with nothing checked.
    EXPECT_EQ(fw::ListSelection(plan, p, "H:"),
              "H:    Boot Loader Version 3.03\r\n\r\n    Application Firmware Version 8.06\r\n\r\n"
              "    DSP Firmware Version 1.07\r\n\r\n    FIPS Codes Table Version 8.03\r\n\r\n"
              "    Linkbay Firmware Version 3.06\r\n\r\n");
    fw::AcceptAdvanced(plan, p, {});
    EXPECT_EQ(plan.selected, 0);
    EXPECT_EQ(fw::ListSelection(plan, p, "H:"), QString::fromLatin1(fw::upgrade::kUpToDateText));
}

TEST(UpgradePlan, LinkDecision)
{
    struct Case {
        uint32_t boot, board;
        bool ethernet, boardPresent;
        bool useSerial, ethernetAllowed;
    };
    const Case cases[] = {
        {0x00030000, 0x00020000, false, true, false, true},  // 3.00 and 2.00: Ethernet for everything
        {0x00030000, 0x0001FFFF, true, true, true, true},    // board below 2.00
        {0x00020063, 0x00030005, true, true, true, true},    // boot loader 2.99: serial forced
        {0x00020063, 0x00030005, false, true, true, true},   // a present board still takes Ethernet
        {0x00020063, 0, false, false, true, false},          // serial only
    };
    for (const Case& c : cases) {
        const fw::LinkDecision d = fw::DecideLinks(c.boot, c.board, c.ethernet, c.boardPresent);
        EXPECT_EQ(d.useSerial, c.useSerial) << std::hex << c.boot << " " << c.board;
        EXPECT_EQ(d.ethernetAllowed, c.ethernetAllowed) << std::hex << c.boot << " " << c.board;
    }
}

namespace {

class Upgrade : public Rig {
protected:
    link::FtpClient ftp;
    fw::UpgradePacing fast{20, 0};
    std::vector<QString> memo;  // in the order the lines came

    void start(sim::Options o = {})
    {
        o.boardFtp = true;
        o.boardInstallMs = 20;
        o.boardRestartMs = 50;
        startTcp(std::move(o));
        ASSERT_NE(unit->boardFtpPort(), 0);
    }
    fw::BoardFtpSettings account() const
    {
        return {QString::fromStdString(factory::value("ftp.user")),
                QString::fromStdString(factory::value("ftp.password")), unit->boardFtpPort()};
    }
    QString writePackage(const std::vector<fw::PackageFileSpec>& entries, const char* name = "tempesta_upgrade.dat")
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fw::BuildPackage("", {{fw::package::kCompletionKind, "All done.\r\n"}}, entries));
        return f.fileName();
    }
    // Start, the connection checks and the run, as the panel's screens go;
    // `onLine` sees each memo line as it comes.
    fw::UpgradeReport run(const std::optional<std::array<bool, fw::kComponents>>& only = {},
                          fw::BoardFtpSettings acct = {}, std::function<void(const QString&)> onLine = {})
    {
        if (acct.user.isEmpty())
            acct = account();
        fw::UpgradeStart s =
            fw::StartUpgrade(*dev, image, fw::LocatePackage(dir.path(), dir.filePath("tempesta")), false);
        EXPECT_TRUE(s.ok) << s.message.toStdString();
        if (!s.ok)
            return {};
        const fw::ConnectionCheck c =
            fw::CheckConnectionsAndSelect(*dev, image, ftp, acct, s, "127.0.0.1", unit->tcpPort());
        EXPECT_TRUE(c.ok) << c.message.toStdString();
        if (only)
            fw::AcceptAdvanced(s.plan, s.package, *only);
        fw::UpgradeRequest rq;
        rq.plan = s.plan;
        rq.package = s.package;
        rq.location = s.location;
        rq.address = 0x0100007F;
        rq.port = unit->tcpPort();
        rq.tempFolder = dir.filePath("tmpdat/");
        rq.account = acct;
        rq.pacing = fast;
        memo.clear();
        fw::UpgradeSinks sinks;
        sinks.insertLine = [this, onLine](const QString& l) {
            memo.push_back(l);
            if (onLine)
                onLine(l);
        };
        return fw::RunUpgrade(*dev, image, ftp, rq, sinks);
    }
    bool memoHas(const QString& line) const { return std::find(memo.begin(), memo.end(), line) != memo.end(); }
    QByteArray flashAt(uint32_t address, const QByteArray& like)
    {
        const auto b = unit->bootLoader().flash().read(address, uint32_t(like.size()));
        return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    }
};

}  // namespace

// Every component newer: the board over FTP in its named form, then the
// mainboard's four images through the boot loader; the unit then runs them.
TEST_F(Upgrade, EveryComponentEndToEnd)
{
    start();
    const auto entries = NewerEntries();
    writePackage(entries);
    const fw::UpgradeReport r = run();
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.filesDone, 5);
    EXPECT_FALSE(r.mayBeInBootLoader);
    EXPECT_TRUE(r.notProgrammed.empty());
    ASSERT_EQ(unit->boardUploads().size(), 1u);
    EXPECT_EQ(unit->boardUploads()[0].name, "app_v0306.bin");
    EXPECT_EQ(unit->boardUploads()[0].bytes, "Tmps" + entries[0].data) << "the named form has the tag first";
    ASSERT_TRUE(waitFor([&] { return unit->boardInstalls() == 1; }));
    EXPECT_EQ(flashAt(0x2000, entries[1].data), entries[1].data);
    EXPECT_EQ(flashAt(0x30000, entries[2].data), entries[2].data);
    EXPECT_EQ(flashAt(0x10000, entries[3].data), entries[3].data);
    EXPECT_EQ(flashAt(0x1C0010, entries[4].data), entries[4].data);
    EXPECT_TRUE(unit->bootLoader().flash().unerasedWrites().empty());
    ASSERT_TRUE(waitFor([&] { return !unit->bootLoader().running(); }));
    EXPECT_EQ(unit->options().identity.applicationVersion, 0x00080006u);
    EXPECT_EQ(r.after.application, 0x00080006u);
    EXPECT_EQ(r.after.dsp, 0x00010007u);
    // The memo's last line is the package's completion text; the heading came first.
    ASSERT_FALSE(memo.empty());
    EXPECT_EQ(memo.back(), "All done.\r\n");
    EXPECT_EQ(memo[1], QString::fromLatin1(fw::upgrade::kProgrammingHeading));
    EXPECT_TRUE(memoHas("... Programming Tempesta Application Firmware Version 8.06"));
    EXPECT_FALSE(QDir(dir.filePath("tmpdat")).entryList(QDir::Files).size() > 0) << "extracted files left behind";
}

// One fault at each step: the memo names it, nothing after it is tried, and
// a second run with a sound unit completes.
TEST_F(Upgrade, AFaultAtEachStepStopsTheRunAndARerunCompletes)
{
    struct Case {
        const char* name;
        std::function<void(sim::SimUnit&)> fault;
        std::function<void(sim::SimUnit&)> mend;
        QString line;
        bool mayBeInBootLoader;
        int filesDone;
    };
    const Case cases[] = {
        {"the board's FTP refuses the account", [](sim::SimUnit&) {}, [](sim::SimUnit&) {},
         QStringLiteral("!!! Linkbay Firmware Upgrade Failed !!!"), false, 0},
        {"the application never hands over", [](sim::SimUnit& u) { u.options().enterBootLoaderOnRequest = false; },
         [](sim::SimUnit& u) { u.options().enterBootLoaderOnRequest = true; },
         QString::fromLatin1(fw::upgrade::kCannotEnterBootLoader), true, 1},
        {"the DSP image is refused",
         [](sim::SimUnit& u) {
             // The boot loader's erase goes through; every later one is refused.
             sim::SimUnit* unit = &u;
             QObject::connect(unit, &sim::SimUnit::requestHandled, unit, [unit](quint32 command, int) {
                 if (command != 0x000C0003 || unit->faults().forcedStatus)
                     return;
                 sim::Faults f;
                 f.onlyCommand = 0x000C0003;
                 f.forcedStatus = -1;
                 unit->faults() = f;
             });
         },
         [](sim::SimUnit& u) {
             QObject::disconnect(&u, &sim::SimUnit::requestHandled, nullptr, nullptr);
             u.faults() = {};
         },
         QStringLiteral("!!! Tempesta DSP Firmware Upgrade Failed !!!"), true, 2},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        start();
        writePackage(NewerEntries());
        c.fault(*unit);
        fw::BoardFtpSettings acct = account();
        if (i == 0)
            acct.password = "wrong";
        const fw::UpgradeReport r = run({}, acct);
        EXPECT_GE(r.errors, 1);
        EXPECT_TRUE(memoHas(c.line)) << c.line.toStdString();
        EXPECT_TRUE(memoHas(QString::fromLatin1(fw::upgrade::kErrorsOccurred)));
        EXPECT_EQ(r.filesDone, c.filesDone);
        EXPECT_EQ(r.mayBeInBootLoader, c.mayBeInBootLoader);
        EXPECT_EQ(r.nextStep.isEmpty(), !c.mayBeInBootLoader);
        EXPECT_FALSE(r.notProgrammed.empty());
        for (const QString& l : memo)
            EXPECT_FALSE(l.contains(QString::fromStdString(factory::value("ftp.password"))))
                << "the account in the memo";
        c.mend(*unit);
        unit->faults() = {};
        const fw::UpgradeReport again = run();
        EXPECT_EQ(again.errors, 0) << again.lines.join(" | ").toStdString();
        EXPECT_FALSE(again.mayBeInBootLoader);
        EXPECT_TRUE(waitFor([&] { return !unit->bootLoader().running(); }));
        dev.reset();
        unit.reset();
    }
}

// An entry that extracts to 1023 or to 524289 bytes is refused before
// anything reaches the unit, and so is the rest of the plan.
TEST_F(Upgrade, ACorruptEntryIsRefusedBeforeTheUnitIsTouched)
{
    for (const size_t size : {size_t(1023), size_t(524289)}) {
        SCOPED_TRACE(size);
        start();
        auto entries = NewerEntries();
        entries[2] = Entry("Aur+", 8, 6, "app.bin", size);
        writePackage(entries);
        const fw::UpgradeReport r = run();
        EXPECT_TRUE(r.refusedBeforeStart);
        EXPECT_EQ(r.filesDone, 0);
        EXPECT_EQ(r.errors, 1);
        EXPECT_TRUE(
            memoHas("... Tempesta Application Firmware File is Corrupt, Cannot Upgrade Tempesta Application "
                    "Firmware ..."));
        EXPECT_TRUE(memoHas(QString::fromLatin1(fw::upgrade::kNothingUpgraded)));
        EXPECT_TRUE(unit->boardUploads().empty());
        EXPECT_EQ(unit->bootLoader().counts().entries, 0);
        EXPECT_FALSE(r.mayBeInBootLoader);
        dev.reset();
        unit.reset();
    }
}

// After the network board, a board below 2.30 gets the restart wait before
// the boot loader is entered; 2.30 goes straight on.
TEST_F(Upgrade, ABoardBelowTwoThirtyIsWaitedFor)
{
    for (const uint32_t board : {uint32_t(0x0002001D), uint32_t(0x0002001E)}) {
        SCOPED_TRACE(board);
        sim::Options o;
        o.identity.networkBoardVersion = board;
        start(o);
        writePackage(NewerEntries());
        std::vector<QString> labels;
        fw::UpgradeStart s = fw::StartUpgrade(*dev, image, fw::LocatePackage(dir.path(), dir.filePath("x")), false);
        ASSERT_TRUE(s.ok);
        ASSERT_TRUE(fw::CheckConnectionsAndSelect(*dev, image, ftp, account(), s, "127.0.0.1", unit->tcpPort()).ok);
        std::array<bool, fw::kComponents> only{};
        only[size_t(Component::NetworkBoard)] = true;
        only[size_t(Component::Application)] = true;
        fw::AcceptAdvanced(s.plan, s.package, only);
        fw::UpgradeRequest rq{s.plan,    s.package, s.location, 0x0100007F, unit->tcpPort(), dir.filePath("tmpdat/"),
                              account(), fast};
        fw::UpgradeSinks sinks;
        sinks.stepLabel = [&](const QString& l) { labels.push_back(l); };
        const fw::UpgradeReport r = fw::RunUpgrade(*dev, image, ftp, rq, sinks);
        EXPECT_EQ(r.errors, 0) << r.lines.join(" | ").toStdString();
        const bool waited =
            std::count(labels.begin(), labels.end(), QString::fromLatin1(fw::upgrade::kWaitingForReboot)) > 0;
        EXPECT_EQ(waited, board < fw::upgrade::kNoRestartWaitFrom);
        EXPECT_EQ(r.programmed, (std::vector<Component>{Component::NetworkBoard, Component::Application}));
        dev.reset();
        unit.reset();
    }
}

// A boot loader already at the package's version is skipped with its line;
// the run goes on with the DSP. A one-shot package is gone after the run.
TEST_F(Upgrade, ACurrentBootLoaderIsSkippedAndTheOneShotPackageRemoved)
{
    sim::Options o;
    o.identity.networkBoardVersion = 0x00030006;
    start(o);
    auto entries = NewerEntries();
    const QString once = writePackage(entries, fw::upgrade::kOnceFileName);
    // Only the boot loader and the DSP; the unit reports 3.02, its boot
    // loader answers 3.03 once entered.
    unit->options().bootLoaderVersionText = "V3.03";
    std::array<bool, fw::kComponents> only{};
    only[size_t(Component::BootLoader)] = true;
    only[size_t(Component::Dsp)] = true;
    const fw::UpgradeReport r = run(only);
    EXPECT_EQ(r.errors, 0) << r.lines.join(" | ").toStdString();
    EXPECT_TRUE(memoHas("Tempesta Boot Loader Firmware Version 3.03 is current, skipping Boot Loader upgrade"));
    EXPECT_EQ(r.filesDone, 1);
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_EQ(r.programmed, std::vector<Component>{Component::Dsp});
    EXPECT_FALSE(QFile::exists(once));
}

// A run an exception ends (here a memo that cannot take a line) still lets
// the unit go: the extracted images are removed, the link is dropped and the
// pages come back.
TEST_F(Upgrade, AnExceptionStillLetsTheUnitGo)
{
    start();
    writePackage(NewerEntries());
    std::array<bool, fw::kComponents> only{};
    only[size_t(Component::Dsp)] = true;
    only[size_t(Component::Application)] = true;
    int extractedWhenStopped = -1;
    auto memoGone = [&](const QString& line) {
        if (line.startsWith(QStringLiteral("... Programming Tempesta Application"))) {
            extractedWhenStopped = int(QDir(dir.filePath("tmpdat")).entryList(QDir::Files).size());
            throw std::runtime_error("memo gone");
        }
    };
    EXPECT_THROW(run(only, {}, memoGone), std::runtime_error);
    EXPECT_EQ(extractedWhenStopped, 1) << "the application's image waited to be sent";
    EXPECT_TRUE(QDir(dir.filePath("tmpdat")).entryList(QDir::Files).isEmpty()) << "extracted files left behind";
    EXPECT_FALSE(dev->connected());
    EXPECT_TRUE(host.pagesAreEnabled);
    ASSERT_FALSE(host.pagesHistory.empty());
    EXPECT_FALSE(std::find(host.pagesHistory.begin(), host.pagesHistory.end(), false) == host.pagesHistory.end());
}

// Network board forms: 1.66 takes the bare image first; 1.67 only the named
// one; 4095 bytes are too few.
TEST_F(Upgrade, NetworkBoardForms)
{
    start();
    QTemporaryDir pkgDir;
    const auto good = Entry("Tmps", 3, 6, "app_v0306.bin", 4096, fw::package::kFlagTagPrefix);
    const auto small = Entry("Tmps", 3, 6, "app_v0306.bin", 4095, fw::package::kFlagTagPrefix);
    const fw::Package p = Read(fw::BuildPackage("", {}, {good, small}), pkgDir);
    ASSERT_TRUE(p.valid());
    const QString path = pkgDir.filePath("pkg.dat");
    fw::BoardRunSink sink;
    sink.insertLine = [this](const QString& l) { memo.push_back(l); };
    struct Case {
        const char* name;
        uint32_t boardVersion;
        int entry;
        bool blockBare;  // a folder named image.bin on the board: the bare upload fails
        int status;
        std::vector<std::pair<QString, qint64>> uploads;
    };
    const Case cases[] = {
        {"1.66: bare", 0x00010042, 0, false, fw::kBoardProgrammed, {{"image.bin", 4096}}},
        {"1.66: bare fails, named next",
         0x00010042,
         0,
         true,
         fw::kBoardProgrammed,
         {{"image.bin", 4096}, {"app_v0306.bin", 4100}}},
        {"1.67: named only", 0x00010043, 0, false, fw::kBoardProgrammed, {{"app_v0306.bin", 4100}}},
        {"4095 bytes", 0x00010043, 1, false, fw::kBoardExtractFailed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString block = QDir(unit->boardFtpRoot()).filePath("image.bin");
        QFile::remove(block);  // the last case's upload
        QDir().rmdir(block);
        if (c.blockBare) {
            ASSERT_TRUE(QDir().mkdir(block));
        }
        std::vector<fw::BoardUploadRecord> uploads;
        memo.clear();
        const int status =
            fw::ProgramNetworkBoardRun(ftp, account(), path, p.files[size_t(c.entry)], c.entry, c.boardVersion,
                                       dir.filePath("tmpdat/"), 0x0100007F, sink, fast, &uploads);
        EXPECT_EQ(status, c.status);
        std::vector<std::pair<QString, qint64>> sent;
        for (const auto& u : uploads)
            sent.emplace_back(u.remoteName, u.bytes);
        EXPECT_EQ(sent, c.uploads);
        if (c.status == fw::kBoardExtractFailed) {
            EXPECT_TRUE(memoHas("!!! Error upgrading the Linkbay firmware, could not extract file"));
        }
        EXPECT_TRUE(QDir(dir.filePath("tmpdat")).entryList(QDir::Files).isEmpty());
    }
    QDir().rmdir(QDir(unit->boardFtpRoot()).filePath("image.bin"));
}

class UpgradeCli : public clirig::CliRig {
protected:
    int firmware(const QStringList& args)
    {
        return runWith([](const QString& root, const QStringList& a, QByteArray& o,
                          QByteArray& e) { return cli::firmwareCommand(root, a, o, e); },
                       args);
    }
};

TEST_F(UpgradeCli, PlanThenUpgrade)
{
    // A unit of its own, with the board's FTP server, on this fixture's port.
    sim::Options o;
    o.boardFtp = true;
    o.boardInstallMs = 20;
    o.boardRestartMs = 50;
    unit = std::make_unique<sim::SimUnit>(o);
    ASSERT_TRUE(unit->listenTcp());
    writeSite("Tower", "Ethernet TCP Port");
    {
        QFile ini(root() + "tempesta.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[ftp]\nport=" + QByteArray::number(unit->boardFtpPort()) + "\n");
    }
    auto entries = NewerEntries();
    {
        QFile f(root() + "tempesta_upgrade.dat");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fw::BuildPackage("", {}, entries));
    }
    ASSERT_EQ(firmware({"plan", "--site", "Tower"}), 0) << err.toStdString();
    QJsonObject plan = json();
    EXPECT_EQ(plan["selected"].toInt(), 5);
    EXPECT_FALSE(plan["link"].toObject()["useSerial"].toBool());
    EXPECT_EQ(plan["unit"].toObject()["app"].toObject()["text"].toString(), "8.05");
    EXPECT_EQ(unit->bootLoader().counts().entries, 0) << "plan changes nothing";

    EXPECT_EQ(firmware({"upgrade", "--site", "Tower", "--only", "app,rom"}), 2);
    EXPECT_EQ(firmware({"upgrade", "--site", "Tower", "--only", "app"}), 2) << "needs --yes";
    ASSERT_EQ(firmware({"upgrade", "--site", "Tower", "--only", "app,fips", "--yes", "--wait-second-ms", "10"}), 0)
        << err.toStdString();
    const QJsonObject r = json();
    EXPECT_TRUE(r["ok"].toBool());
    EXPECT_EQ(r["programmed"].toArray(), (QJsonArray{"app", "fips"}));
    EXPECT_EQ(r["after"].toObject()["app"].toObject()["text"].toString(), "8.06");
    EXPECT_TRUE(unit->boardUploads().empty()) << "the board was not asked for";
}

// The single-file panel's "Linkbay": the package's image goes bare first
// (the unit's versions are forgotten), an operator's file once under its
// own name; the mainboard is never asked to leave its application.
TEST_F(Upgrade, SingleFileNetworkBoard)
{
    start();
    const auto entry = Entry("Tmps", 3, 7, "app_v0307.bin", 5000, fw::package::kFlagTagPrefix);
    writePackage({entry});
    fw::ProgramFileRequest rq;
    rq.type = fw::FirmwareType::NetworkBoard;
    rq.package = fw::LocatePackage(dir.path(), dir.filePath("tempesta"));
    rq.tempFolder = dir.filePath("tmpdat/");
    rq.ftp = &ftp;
    rq.account = account();
    rq.pacing = fast;
    fw::ProgramFileResult r = fw::ProgramFirmwareFile(*dev, image, rq);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    ASSERT_EQ(unit->boardUploads().size(), 1u);
    EXPECT_EQ(unit->boardUploads()[0].name, "image.bin");
    EXPECT_EQ(unit->boardUploads()[0].bytes, entry.data);
    ASSERT_TRUE(waitFor([&] { return unit->boardInstalls() == 1; }));
    EXPECT_EQ(unit->options().identity.networkBoardVersion, 0x00030007u);

    // An operator's file goes once, as it is, under its own name.
    QFile own(dir.filePath("board_v0308.bin"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("Tmps" + Image("Tmps", 0x00030008, 4500));
    own.close();
    ASSERT_TRUE(waitFor([&] { return !unit->boardRestarting(); }));
    rq.useOwnFile = true;
    rq.ownFile = own.fileName();
    r = fw::ProgramFirmwareFile(*dev, image, rq);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    ASSERT_EQ(unit->boardUploads().size(), 2u);
    EXPECT_EQ(unit->boardUploads()[1].name, "board_v0308.bin");
    ASSERT_TRUE(waitFor([&] { return unit->boardInstalls() == 2; }));
    EXPECT_EQ(unit->bootLoader().counts().entries, 0);
    EXPECT_TRUE(QDir(dir.filePath("tmpdat")).entryList(QDir::Files).isEmpty());

    // An operator's IMAGE.BIN goes in the bare step; refused there, once
    // more in the named step.
    QFile bare(dir.filePath("IMAGE.BIN"));
    ASSERT_TRUE(bare.open(QIODevice::WriteOnly));
    bare.write(Image("Tmps", 0x00030009, 4200));
    bare.close();
    ASSERT_TRUE(waitFor([&] { return !unit->boardRestarting(); }));
    std::vector<fw::BoardUploadRecord> uploads;
    ASSERT_TRUE(QDir().mkdir(QDir(unit->boardFtpRoot()).filePath("IMAGE.BIN")));  // the first upload fails
    EXPECT_FALSE(fw::ProgramNetworkBoardSingle(ftp, account(), host, 0x0100007F, {}, nullptr, true,
                                               dir.filePath("tmpdat/"), bare.fileName(), 0, fast, &uploads));
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_TRUE(uploads[0].bare);
    EXPECT_FALSE(uploads[1].bare);
    EXPECT_EQ(uploads[1].remoteName, "IMAGE.BIN");
    EXPECT_EQ(host.shown.back().text, QString::fromLatin1(fw::board::kUpgradeFailed));
    QDir().rmdir(QDir(unit->boardFtpRoot()).filePath("IMAGE.BIN"));

    // A wrong account: the panel's text, nothing uploaded.
    host.shown.clear();
    rq.account.password = "nope";
    r = fw::ProgramFirmwareFile(*dev, image, rq);
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().text, QString::fromLatin1(fw::board::kCannotLogin));
    EXPECT_EQ(unit->boardUploads().size(), 2u);
}

// The Debug tab's plain send: the file as it is, under its own name, and the
// two texts.
TEST_F(Upgrade, SendFileToBoardReportsBothWays)
{
    start();
    QFile f(dir.filePath("notes.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(5000, 'n'));
    f.close();
    EXPECT_TRUE(fw::SendFileToBoard(ftp, account(), host, 0x0100007F, f.fileName()));
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().text, QString::fromLatin1(fw::board::kTransferOk));
    ASSERT_EQ(unit->boardUploads().size(), 1u);
    EXPECT_EQ(unit->boardUploads()[0].name, "notes.bin");
    EXPECT_EQ(unit->boardUploads()[0].bytes, QByteArray(5000, 'n'));
    EXPECT_FALSE(unit->boardUploads()[0].version.has_value()) << "not an image the board installs";

    fw::BoardFtpSettings wrong = account();
    wrong.password = "nope";
    EXPECT_FALSE(fw::SendFileToBoard(ftp, wrong, host, 0x0100007F, f.fileName()));
    EXPECT_EQ(host.shown.back().text, QString::fromLatin1(fw::board::kTransferFailed));
    EXPECT_EQ(unit->boardUploads().size(), 1u);
}
