// Start-up, the site registry and import/export against temporary workspaces.
#include "app/core/tool.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/main_config.h"
#include "support/file_builders.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tempesta;
using namespace tempesta::app;
using config::Section;
using testsupport::Bytes;

namespace {

// Gives each test a workspace of its own in a temporary folder. The tests plant files there with
// touch, call start again to play a restart, and compare what Tool holds in memory with what is on
// disk.
class Sites : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString root() const { return dir.path() + "/"; }
    bool exists(const QString& rel) const { return QFileInfo::exists(root() + rel); }
    // Creates missing parent folders and replaces the content of a file that exists. The ASSERT
    // leaves only this helper, so the calling test goes on after a failed write.
    void touch(const QString& rel, const QByteArray& data = "x") const
    {
        QDir().mkpath(QFileInfo(root() + rel).absolutePath());
        ASSERT_TRUE(testsupport::writeFile(root() + rel, data));
    }
    // Runs the two start-up steps in order, formCreate and then formShow. Another call meets the
    // files that the earlier one left, which makes it a restart.
    std::unique_ptr<Tool> start() const
    {
        auto t = std::make_unique<Tool>(Workspace::at(dir.path()));
        t->formCreate();
        t->formShow();
        return t;
    }
    // The site name is stored in two sections. This and systemSite read one each, so a test
    // notices when only one of them was updated.
    static std::string mainSite(Tool& t) { return config::main_info::siteName(t.image().record(Section::MainInfo)); }
    static std::string systemSite(Tool& t)
    {
        return config::system_info::siteName(t.image().record(Section::SystemConfig));
    }
    // Loads the file into an image of its own, so the answer comes from disk and not from the
    // Tool. The marker text makes a failed load show up in the name comparison.
    QString siteNameInFile(const QString& path) const
    {
        config::ConfigImage image;
        if (!config::LoadConfigFile(image, path))
            return "<unreadable>";
        return QString::fromStdString(config::main_info::siteName(image.record(Section::MainInfo)));
    }
};

}  // namespace

// Quotes, slashes, dots, colons, control characters and the accented letter go, while spaces stay,
// leading ones too. What is left needs two characters or the result is empty: "a." becomes "a" and
// then nothing.
TEST(CleanSiteName, RemovesForbiddenCharacters)
{
    struct Case {
        QString in, out;
    };
    for (const Case& c : std::vector<Case>{{"Main.Office/1", "MainOffice1"},
                                           {"a", ""},
                                           {"a.", ""},  // cleans to one character
                                           {"ab", "ab"},
                                           {"x\"y'z:w\\v`u", "xyzwvu"},
                                           {QString("t\x01\x1f") + QChar(127) + "ab", "tab"},
                                           {QString("caf") + QChar(0xE9) + "s", "cafs"},
                                           {"  spaced  name ", "  spaced  name "},
                                           {"", ""}})
        EXPECT_EQ(CleanSiteName(c.in), c.out) << c.in.toStdString();
}

// The first start has to create three folders, a config file in the root and a site file of the
// same name under Configs. Both log names come from the site name, the receive log's with "_com"
// added.
TEST_F(Sites, FirstStartInAnEmptyFolder)
{
    auto t = start();
    for (const char* d : {"Configs", "Logs", "Debug"})
        EXPECT_TRUE(QFileInfo(root() + d).isDir()) << d;
    EXPECT_TRUE(exists("default_tempesta_config.cfg"));
    EXPECT_EQ(t->siteName(), "default_tempesta_config");
    EXPECT_EQ(t->configPath(), root() + "Configs/default_tempesta_config.cfg");
    EXPECT_EQ(t->eventLogPath(), root() + "Logs/default_tempesta_config.log");
    EXPECT_EQ(t->receiveLogPath(), root() + "Logs/default_tempesta_config_com.log");
    EXPECT_TRUE(exists("Configs/default_tempesta_config.cfg"));
    // Keeps only the two read bits and expects neither, so the file must not be readable for the
    // group or for others.
    EXPECT_EQ(QFileInfo(root() + "default_tempesta_config.cfg").permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

TEST_F(Sites, UpgradeMarkerDiscardsStoredPackagesAndLeftoversGo)
{
    const QStringList packages{"tempesta_upgrade.dat", "tempesta_upgrade_once.dat", "tempesta_upgrade_app.dat"};
    for (const QString& p : packages)
        touch(p);
    // A start without auVerUp.vup comes first, to show that the packages alone are left in place.
    // The second start finds the marker, and then the packages and the marker itself must go.
    start();
    for (const QString& p : packages)
        EXPECT_TRUE(exists(p)) << "kept without the marker: " << p.toStdString();

    touch("auVerUp.vup");
    touch("tmp.upd");
    touch("Configs/tmp.upd");
    start();
    for (const QString& p : packages)
        EXPECT_FALSE(exists(p)) << p.toStdString();
    EXPECT_FALSE(exists("auVerUp.vup"));
    EXPECT_FALSE(exists("tmp.upd"));
    EXPECT_FALSE(exists("Configs/tmp.upd"));
}

TEST_F(Sites, TheLastSiteIsReopenedAndAnUnreadableFileIsMovedAside)
{
    {
        // The block ends the first Tool before the next start, so the reopened site can only come
        // from what was stored on disk.
        auto t = start();
        ASSERT_EQ(t->addSite("North Tower"), Tool::AddResult::Added);
    }
    auto t = start();
    EXPECT_EQ(t->siteName(), "North Tower");
    EXPECT_EQ(t->configPath(), root() + "Configs/North Tower.cfg");

    // A damaged site file is kept in the archive, not overwritten.
    touch("Configs/North Tower.cfg", QByteArray(500, '\x7f'));
    auto again = start();
    // The replacement must be loadable and carry the site's name, although the damaged file held
    // nothing to take it from.
    EXPECT_EQ(siteNameInFile(root() + "Configs/North Tower.cfg"), "North Tower");
    const QStringList archived = QDir(root() + "Configs/archive").entryList(QDir::Files);
    ASSERT_EQ(archived.size(), 1);
    EXPECT_TRUE(archived[0].startsWith("North Tower.")) << archived[0].toStdString();
    EXPECT_EQ(testsupport::readFile(root() + "Configs/archive/" + archived[0]), QByteArray(500, '\x7f'));
}

// Names are cleaned before they are judged or stored. A successful addSite makes the new site
// current and writes its name to the site file and to the config file in the root.
TEST_F(Sites, AddModifyAndTheirRefusals)
{
    auto t = start();
    EXPECT_EQ(t->addSite("Main.Office/1"), Tool::AddResult::Added);
    EXPECT_EQ(t->siteName(), "MainOffice1");
    EXPECT_EQ(mainSite(*t), "MainOffice1");
    EXPECT_EQ(siteNameInFile(root() + "Configs/MainOffice1.cfg"), "MainOffice1");
    EXPECT_EQ(siteNameInFile(root() + "default_tempesta_config.cfg"), "MainOffice1");

    // Cleaning leaves the single character "x", which is too short. The 31 letters further down
    // are one more than the 30 that imported names are held to.
    EXPECT_EQ(t->addSite("x."), Tool::AddResult::Invalid);
    EXPECT_EQ(t->addSite("MainOffice1"), Tool::AddResult::Invalid);  // duplicate
    EXPECT_EQ(t->addSite(QString(31, 'a')), Tool::AddResult::Invalid);
    // This text is not taken as a site name: it has a result of its own, and the list below shows
    // that no site was added.
    EXPECT_EQ(t->addSite("advanced firmware upgrade"), Tool::AddResult::AdvancedUpgrade);
    EXPECT_EQ(t->ListSites(), (QStringList{"MainOffice1", "default_tempesta_config"}));

    // Modify to the same name touches nothing.
    const QByteArray before = testsupport::readFile(t->configPath());
    EXPECT_EQ(t->modifySite("MainOffice1"), Tool::AddResult::Unchanged);
    EXPECT_EQ(testsupport::readFile(t->configPath()), before);

    // Modify moves the files and the logs.
    touch("Logs/MainOffice1.log", "event text\r\n");
    touch("Logs/MainOffice1_com.log", "rx\r\n");
    // A rename also reports Added. The config file and both logs move to the new name, and the
    // name stored inside the file changes with them.
    EXPECT_EQ(t->modifySite("Branch"), Tool::AddResult::Added);
    EXPECT_FALSE(exists("Configs/MainOffice1.cfg"));
    EXPECT_FALSE(exists("Logs/MainOffice1.log"));
    EXPECT_EQ(testsupport::readFile(root() + "Logs/Branch.log"), "event text\r\n");
    EXPECT_EQ(testsupport::readFile(root() + "Logs/Branch_com.log"), "rx\r\n");
    EXPECT_EQ(siteNameInFile(root() + "Configs/Branch.cfg"), "Branch");
    // The name belongs to the site that the first start created, and a rename must not replace
    // another site's file.
    EXPECT_EQ(t->modifySite("default_tempesta_config"), Tool::AddResult::Invalid);  // taken

    // A log that cannot move (its new name is taken) stays where it was.
    ASSERT_EQ(t->addSite("Third"), Tool::AddResult::Added);
    touch("Logs/Third.log", "mine\r\n");
    touch("Logs/Fourth.log", "stale\r\n");
    // The rename succeeds even though Fourth.log exists. Neither log is overwritten or joined to
    // the other, so the old text stays under the old name.
    EXPECT_EQ(t->modifySite("Fourth"), Tool::AddResult::Added);
    EXPECT_EQ(testsupport::readFile(root() + "Logs/Third.log"), "mine\r\n");
    EXPECT_EQ(testsupport::readFile(root() + "Logs/Fourth.log"), "stale\r\n");
}

TEST_F(Sites, DeleteSwitchesAwayOnlyFromTheCurrentSite)
{
    auto t = start();
    for (const char* n : {"One", "Two", "Three"})
        ASSERT_EQ(t->addSite(n), Tool::AddResult::Added);
    // addSite left Three as the current site. With Two current, deleting One is the case that must
    // not cause a switch.
    t->SwitchSite("Two");
    touch("Logs/One.log");
    t->deleteSites({"One"});
    EXPECT_EQ(t->siteName(), "Two");
    EXPECT_FALSE(exists("Configs/One.cfg"));
    EXPECT_FALSE(exists("Logs/One.log"));

    // Now the current site is among the deleted ones, so the Tool has to fall back to the default
    // site and its file.
    t->deleteSites({"Two", "Three"});
    EXPECT_EQ(t->siteName(), "default_tempesta_config");
    EXPECT_EQ(t->configPath(), root() + "Configs/default_tempesta_config.cfg");
    EXPECT_EQ(t->ListSites(), QStringList{"default_tempesta_config"});
}

TEST_F(Sites, SwitchSiteStoresTheNameInBothSections)
{
    auto t = start();
    ASSERT_EQ(t->addSite("Alpha"), Tool::AddResult::Added);
    ASSERT_EQ(t->addSite("Beta"), Tool::AddResult::Added);
    t->SwitchSite("Alpha");
    EXPECT_EQ(mainSite(*t), "Alpha");
    EXPECT_EQ(systemSite(*t), "Alpha");
    // The switch saves by itself: no unsaved change may be left, and the root file must already
    // have the new name.
    EXPECT_FALSE(t->image().unsavedChanges());
    EXPECT_EQ(siteNameInFile(root() + "default_tempesta_config.cfg"), "Alpha");
}

// The file name is cut at its first dot and gets ".cfg", so "site.v2.x" becomes "site.cfg". Dots
// in folder names don't count: "b.d" stays whole, as does "out.dir" in the real export below.
TEST_F(Sites, ExportNamesAndUnsavedEdits)
{
    struct Case {
        QString chosen, target;
    };
    for (const Case& c : std::vector<Case>{{"backup.txt", "backup.cfg"},
                                           {"site.v2", "site.cfg"},
                                           {"/a/b.d/site", "/a/b.d/site.cfg"},
                                           {"/a/b.d/site.v2.x", "/a/b.d/site.cfg"}})
        EXPECT_EQ(Tool::exportTarget(c.chosen), c.target) << c.chosen.toStdString();

    auto t = start();
    ASSERT_EQ(t->addSite("Gamma"), Tool::AddResult::Added);
    config::main_info::setTelephone(t->image().record(Section::MainInfo), "5551234");
    // The edit is marked but not saved, so the exported telephone number can only come from the
    // image in memory.
    t->markEdited(Section::MainInfo);
    QDir().mkpath(root() + "out.dir");
    QString written;
    ASSERT_TRUE(t->exportConfig(root() + "out.dir/copy.txt", &written));
    EXPECT_EQ(written, root() + "out.dir/copy.cfg");
    config::ConfigImage exported;
    ASSERT_TRUE(config::LoadConfigFile(exported, written));
    EXPECT_EQ(config::main_info::telephone(exported.record(Section::MainInfo)), "5551234");
}

// An import replaces the settings but not the identity: "Elsewhere" gives way to "Delta" in both
// sections and in the site file, while the telephone number is taken over.
TEST_F(Sites, ImportTakesTheCurrentSiteName)
{
    auto t = start();
    ASSERT_EQ(t->addSite("Delta"), Tool::AddResult::Added);

    config::ConfigImage foreign;
    config::main_info::setSiteName(foreign.record(Section::MainInfo), "Elsewhere");
    config::main_info::setTelephone(foreign.record(Section::MainInfo), "911");
    ASSERT_TRUE(config::SaveConfigFile(foreign, root() + "foreign.cfg"));
    EXPECT_EQ(t->importConfig(root() + "foreign.cfg"), Tool::ImportResult::Imported);
    EXPECT_EQ(mainSite(*t), "Delta");
    EXPECT_EQ(systemSite(*t), "Delta");
    EXPECT_EQ(config::main_info::telephone(t->image().record(Section::MainInfo)), "911");
    EXPECT_EQ(siteNameInFile(root() + "Configs/Delta.cfg"), "Delta");

    touch("junk.cfg", QByteArray(300, 'j'));
    // Taken after the good import, so the comparison shows that a refused file leaves the stored
    // site as that import made it.
    const QByteArray before = testsupport::readFile(t->configPath());
    EXPECT_EQ(t->importConfig(root() + "junk.cfg"), Tool::ImportResult::NotReadable);
    EXPECT_EQ(testsupport::readFile(t->configPath()), before);
}

namespace {
// The older site database: title, version, then 128-byte site records.
QByteArray siteDatabase(const std::vector<std::tuple<uint16_t, uint16_t, uint32_t, std::string, std::string>>& sites,
                        uint16_t version = 2)
{
    Bytes b;
    // The header has 48 bytes: the length byte 34, the title of 34 characters, 5 filler bytes, the
    // two-byte version and 6 more filler bytes.
    b.u8(34).text("Tempesta SITE INFORMATION DATABASE").fill(5).u16(version).fill(6);
    for (const auto& [number, port, ip, phone, name] : sites) {
        // 8 bytes of numbers, 64 of filler, then two strings with a length byte in front that take
        // 24 and 32 bytes: 128 together.
        b.u16(number).u16(port).u32(ip).fill(64).shortString(phone, 23).shortString(name, 31);
    }
    return b.d;
}
}  // namespace

// Record numbers match the config files by three digits, 7 with AUsys007.cfg. Names are adapted on
// the way: "ab" comes out as "ab001", although its number is 7, and "Far.Site" loses its dot.
TEST_F(Sites, SiteDatabaseImportAtFirstStart)
{
    config::ConfigImage source;
    QDir().mkpath(root() + "Configs");
    ASSERT_TRUE(config::SaveConfigFile(source, root() + "Configs/AUsys.cfg"));
    ASSERT_TRUE(config::SaveConfigFile(source, root() + "Configs/AUsys007.cfg"));
    ASSERT_TRUE(config::SaveConfigFile(source, root() + "Configs/AUsys009.cfg"));
    // The third record is the last whole one; the reader takes k - 1 records.
    touch("AUsites.dat", siteDatabase({{1, 59911, 0x0100007F, "5550001", "Primary"},
                                       {7, 4000, 0x0A00000A, "5550007", "ab"},
                                       {9, 4001, 0x0B00000A, "5550009", "Far.Site"},
                                       {0, 0, 0, "", ""}}));
    auto t = start();
    // An import at start-up moves its sources to the archive, so the next start doesn't find the
    // database again.
    EXPECT_FALSE(exists("AUsites.dat"));
    EXPECT_TRUE(exists("Configs/archive/AUsites.dat"));
    EXPECT_TRUE(exists("Configs/archive/AUsys007.cfg"));
    EXPECT_FALSE(exists("Configs/AUsys007.cfg"));
    const QStringList sites = t->ListSites();
    EXPECT_TRUE(sites.contains("ab001")) << sites.join(",").toStdString();
    EXPECT_TRUE(sites.contains("FarSite"));

    config::ConfigImage ab;
    ASSERT_TRUE(config::LoadConfigFile(ab, root() + "Configs/ab001.cfg"));
    // The source files were saved from an untouched image, so port, address and telephone number
    // must come from the database record.
    EXPECT_EQ(config::main_info::tcpPort(ab.record(Section::MainInfo)), 4000);
    EXPECT_EQ(config::main_info::ipAddress(ab.record(Section::MainInfo)), 0x0A00000Au);
    EXPECT_EQ(config::main_info::telephone(ab.record(Section::MainInfo)), "5550007");
    EXPECT_EQ(config::system_info::siteName(ab.record(Section::SystemConfig)), "ab001");
}

// Sets up two collisions. "ab" would become "ab001", which exists, and gets "~1". The 31 letters
// cut to 30 would meet the file made below, so only 28 are kept and "~2" fills the name up to 30.
TEST_F(Sites, SiteDatabaseNamesStayUniqueAndShort)
{
    auto t = start();
    ASSERT_EQ(t->addSite("ab001"), Tool::AddResult::Added);
    const std::string longName(31, 'L');
    QDir().mkpath(root() + "import/Configs");
    config::ConfigImage source;
    for (const char* f : {"AUsys.cfg", "AUsys002.cfg", "AUsys003.cfg"})
        ASSERT_TRUE(config::SaveConfigFile(source, root() + "import/Configs/" + f));
    ASSERT_TRUE(testsupport::writeFile(
        root() + "import/AUsites.dat",
        siteDatabase({{1, 1, 1, "", "Primary"}, {2, 2, 2, "", "ab"}, {3, 3, 3, "", longName}, {0, 0, 0, "", ""}})));
    ASSERT_TRUE(
        config::SaveConfigFile(source, root() + "Configs/" + QString::fromStdString(std::string(30, 'L')) + ".cfg"));
    // importConfig takes a site database as well as a config file. For a database it adds sites
    // and leaves the current one, "ab001", in place.
    EXPECT_EQ(t->importConfig(root() + "import/AUsites.dat"), Tool::ImportResult::Imported);
    const QStringList sites = t->ListSites();
    EXPECT_TRUE(sites.contains("ab001~1")) << sites.join(",").toStdString();
    const QString longSite = QString(28, 'L') + "~2";
    EXPECT_TRUE(sites.contains(longSite)) << sites.join(",").toStdString();
    for (const QString& s : sites)
        EXPECT_LE(s.size(), 30) << s.toStdString();
    // Without archiving the sources stay.
    EXPECT_TRUE(exists("import/AUsites.dat"));
    EXPECT_EQ(t->siteName(), "ab001");
}

// Each file has one flaw; the import must then return 0 and leave the site list alone.
TEST_F(Sites, SiteDatabaseRejections)
{
    auto t = start();
    const QStringList before = t->ListSites();
    QDir().mkpath(root() + "db/Configs");
    config::ConfigImage source;
    ASSERT_TRUE(config::SaveConfigFile(source, root() + "db/Configs/AUsys.cfg"));
    struct Case {
        const char* what;
        QByteArray data;
    };
    QByteArray badTitle = siteDatabase({{1, 1, 1, "", "P"}, {0, 0, 0, "", ""}});
    // Index 0 is the length byte, so this changes the first letter of the title.
    badTitle[1] = 'X';
    // 175 is one byte less than the 48-byte header plus one record of 128. The other cases have an
    // empty last record, because the reader leaves out the last one; without it they would give 0
    // even if the flaw went unnoticed.
    for (const Case& c : std::vector<Case>{{"version 5", siteDatabase({{1, 1, 1, "", "P"}, {0, 0, 0, "", ""}}, 5)},
                                           {"version 0", siteDatabase({{1, 1, 1, "", "P"}, {0, 0, 0, "", ""}}, 0)},
                                           {"bad title", badTitle},
                                           {"175 bytes", siteDatabase({{1, 1, 1, "", "P"}}).left(175)}}) {
        ASSERT_TRUE(testsupport::writeFile(root() + "db/AUsites.dat", c.data));
        EXPECT_EQ(t->ImportSiteDatabase(root() + "db/AUsites.dat", false), 0) << c.what;
    }
    EXPECT_EQ(t->ListSites(), before);
}

// false selects the event log and true the receive log. A log that doesn't exist reads as empty
// text, and line ends come back as they are in the file.
TEST_F(Sites, LogsPageText)
{
    auto t = start();
    EXPECT_EQ(t->logText(false), "");
    EXPECT_EQ(t->logText(true), "");
    touch("Logs/default_tempesta_config.log", "EAS log\r\n");
    EXPECT_EQ(t->logText(false), "EAS log\r\n");
    EXPECT_EQ(t->logText(true), "");
}

TEST_F(Sites, AnAddedSiteCopiesTheConnectionButNotTheRememberedPassword)
{
    auto t = start();
    ASSERT_EQ(t->addSite("Ridge"), Tool::AddResult::Added);
    // The record refers to the image's own bytes: what the setters write through it is what
    // saveChanges stores in Ridge.cfg.
    auto mi = t->image().record(Section::MainInfo);
    config::main_info::setIpAddress(mi, text::ipv4FromText("10.0.2.7"));
    config::main_info::setTcpPort(mi, 4100);
    config::main_info::setTelephone(mi, "5551234");
    config::main_info::setRememberPassword(mi, true);
    config::main_info::setPassword(mi, "ridgeSecret9");
    t->markEdited(Section::MainInfo);
    ASSERT_TRUE(t->saveChanges().ok);

    // Ridge is the current site at this moment, which is why Valley gets its address, port and
    // telephone number.
    ASSERT_EQ(t->addSite("Valley"), Tool::AddResult::Added);
    // In memory: the copy is the new site's and has no secret.
    EXPECT_EQ(config::main_info::password(t->image().record(Section::MainInfo)), "");
    EXPECT_FALSE(config::main_info::rememberPassword(t->image().record(Section::MainInfo)));

    config::ConfigImage valley;
    ASSERT_NE(config::loadConfigFile(valley, root() + "Configs/Valley.cfg"), config::FileFormat::None);
    const auto v = valley.record(Section::MainInfo);
    EXPECT_EQ(config::main_info::siteName(v), "Valley");
    EXPECT_EQ(text::ipv4ToText(config::main_info::ipAddress(v)), "10.0.2.7");
    EXPECT_EQ(config::main_info::tcpPort(v), 4100);
    EXPECT_EQ(config::main_info::telephone(v), "5551234");
    EXPECT_FALSE(config::main_info::rememberPassword(v));
    EXPECT_EQ(config::main_info::password(v), "");
    // Searches the raw bytes, which would also find the password outside the field that password()
    // reads.
    EXPECT_FALSE(testsupport::readFile(root() + "Configs/Valley.cfg").contains("ridgeSecret9"));

    // The site it came from keeps its own.
    config::ConfigImage ridge;
    // Read from disk, since the Tool's image belongs to Valley by now.
    ASSERT_NE(config::loadConfigFile(ridge, root() + "Configs/Ridge.cfg"), config::FileFormat::None);
    EXPECT_TRUE(config::main_info::rememberPassword(ridge.record(Section::MainInfo)));
    EXPECT_EQ(config::main_info::password(ridge.record(Section::MainInfo)), "ridgeSecret9");
}

// Both records start from the same defaults, so each listed change stems from a setter called
// here. A different site name must not count as a change.
TEST(ConnectionChanges, ListsEachDifferingSettingAndNeverAPassword)
{
    namespace mi = config::main_info;
    std::vector<uint8_t> a(mi::kLength), b(mi::kLength);
    mi::defaults(a);
    mi::defaults(b);
    EXPECT_TRUE(ConnectionChanges(a, b).empty());
    mi::setSiteName(b, "Other");  // not a connection setting
    EXPECT_TRUE(ConnectionChanges(a, b).empty());

    mi::setDeviceText(b, "Modem on COM3");
    mi::setComPort(b, 3);
    mi::setModemComPort(b, 3);
    // Both sides remember a password and the two differ. The change has to be listed, but only in
    // words, with neither password in the before or after text.
    mi::setRememberPassword(a, true);
    mi::setPassword(a, "firstPw11");
    mi::setRememberPassword(b, true);
    mi::setPassword(b, "secondPw22");
    const auto changes = ConnectionChanges(a, b);
    QStringList settings;
    for (const auto& c : changes) {
        settings << c.setting;
        for (const QString& v : {c.before, c.after}) {
            EXPECT_FALSE(v.contains("firstPw11"));
            EXPECT_FALSE(v.contains("secondPw22"));
        }
    }
    // The order is fixed too, and the checks by index below rely on it: 0 is Device, 1 is COM Port
    // and 3 is Password.
    EXPECT_EQ(settings, QStringList({"Device", "COM Port", "Modem COM Port", "Password"}));
    EXPECT_EQ(changes[0].before, QString::fromLatin1(mi::kDefaultDeviceText));
    EXPECT_EQ(changes[0].after, "Modem on COM3");
    // The "1" is the port that defaults() put into the untouched record.
    EXPECT_EQ(changes[1].before, "1");
    EXPECT_EQ(changes[1].after, "3");
    EXPECT_EQ(changes[3].before, "remembered");
    EXPECT_EQ(changes[3].after, "a different one remembered");
}
