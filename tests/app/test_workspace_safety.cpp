// What the workspace must survive: names from files that are not names,
// damaged files that cannot be moved away, file names that differ only in
// case, a second writer, and a write that fails half way.
#include "app/core/tool.h"
#include "common/clock.h"
#include "config/config_file.h"
#include "config/main_config.h"
#include "support/file_builders.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tempesta;
using namespace tempesta::app;
using config::Section;

namespace {

class WorkspaceSafety : public ::testing::Test {
protected:
    QTemporaryDir outer;  // the workspace lies one level down, so escapes land here
    QString root() const { return outer.path() + "/ws/"; }
    Workspace ws() const { return Workspace::at(root()); }

    std::unique_ptr<Tool> start(uint32_t lockWaitMs = kWorkspaceLockWaitMs) const
    {
        auto t = std::make_unique<Tool>(ws());
        t->setLockWaitMs(lockWaitMs);
        t->formCreate();
        t->formShow();
        return t;
    }
    void write(const QString& path, const QByteArray& data) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(testsupport::writeFile(path, data));
    }
    // A configuration file whose MainInfo names `site`.
    QByteArray configNaming(const QString& site) const
    {
        config::ConfigImage image;
        image.setAllDefaults();
        config::main_info::setSiteName(image.record(Section::MainInfo), site.toLatin1().toStdString());
        return config::buildConfigFile(image);
    }
    QString siteNameInFile(const QString& path) const
    {
        config::ConfigImage image;
        if (!config::LoadConfigFile(image, path))
            return "<unreadable>";
        return QString::fromStdString(config::main_info::siteName(image.record(Section::MainInfo)));
    }
    QStringList outsideEntries() const
    {
        return QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    void TearDown() override
    {
        clock::setWallSource({});
        config::setWriteFaultAfterBytes(std::nullopt);
    }
};

}  // namespace

TEST(SiteNames, OnlyCleanNamesOfThirtyCharactersNameFiles)
{
    struct Case {
        QString name;
        bool usable;
    };
    for (const Case& c : std::vector<Case>{{"North Tower", true},
                                           {"default_tempesta_config", true},
                                           {"Imported~3", true},
                                           {QString(30, 'a'), true},
                                           {QString(31, 'a'), false},
                                           {"../../x", false},
                                           {"a/b", false},
                                           {"..", false},
                                           {"Main.Office", false},
                                           {QString("x\x01y"), false},
                                           {"x", false},
                                           {"", false}})
        EXPECT_EQ(IsUsableSiteName(c.name), c.usable) << c.name.toStdString();
}

// A home file from elsewhere whose MainInfo names a path: the tool stays in
// its workspace, on the default-named site, and says why.
TEST_F(WorkspaceSafety, ASiteNameReadFromAFileNeverLeavesTheWorkspace)
{
    for (const QString& hostile : {QStringLiteral("../../x"), QStringLiteral("../Configs2/y"), QString(31, 'n'),
                                   QStringLiteral("Main.Office")}) {
        SCOPED_TRACE(hostile.toStdString());
        QDir(root()).removeRecursively();
        write(root() + "default_tempesta_config.cfg", configNaming(hostile));
        auto t = std::make_unique<Tool>(ws());
        QSignalSpy notices(t.get(), &Tool::notice);
        t->formCreate();
        t->formShow();
        EXPECT_EQ(t->siteName(), "default_tempesta_config");
        EXPECT_EQ(t->configPath(), root() + "Configs/default_tempesta_config.cfg");
        EXPECT_TRUE(t->eventLogPath().startsWith(root() + "Logs/"));
        EXPECT_EQ(notices.count(), 1);
        EXPECT_EQ(outsideEntries(), QStringList{"ws"});
    }
}

TEST_F(WorkspaceSafety, SwitchAndDeleteRefuseNamesThatAreNotSites)
{
    auto t = start();
    ASSERT_EQ(t->addSite("Kept"), Tool::AddResult::Added);
    const QByteArray outside = configNaming("x");
    write(outer.path() + "/x.cfg", outside);
    write(outer.path() + "/x.log", "log\r\n");

    EXPECT_TRUE(t->deleteSites({"../../x"}).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(outer.path() + "/x.cfg"));
    EXPECT_TRUE(QFileInfo::exists(outer.path() + "/x.log"));

    QSignalSpy notices(t.get(), &Tool::notice);
    t->SwitchSite("../../x");
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(t->siteName(), "default_tempesta_config");
    EXPECT_EQ(testsupport::readFile(outer.path() + "/x.cfg"), outside);
    EXPECT_EQ(t->ListSites(), (QStringList{"Kept", "default_tempesta_config"}));
}

// The home file and the default-named site's file both damaged in the same
// second: each is archived under a name of its own, nothing is lost.
TEST_F(WorkspaceSafety, TwoDamagedFilesInOneSecondAreBothKept)
{
    clock::setWallSource([] { return QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC); });
    const QByteArray home(300, '\x11'), site(400, '\x22');
    write(root() + "default_tempesta_config.cfg", home);
    write(root() + "Configs/default_tempesta_config.cfg", site);
    auto t = start();

    const QDir archive(root() + "Configs/archive");
    const QStringList archived = archive.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(archived.size(), 2) << archived.join(", ").toStdString();
    QList<QByteArray> contents;
    for (const QString& f : archived)
        contents << testsupport::readFile(archive.filePath(f));
    EXPECT_TRUE(contents.contains(home));
    EXPECT_TRUE(contents.contains(site));
    EXPECT_EQ(config::probeConfigFile(t->configPath()), config::FileFormat::Current);
}

// A damaged file that cannot be moved aside (no archive folder can be made)
// is never overwritten: not at start-up, not when switching to its site.
TEST_F(WorkspaceSafety, ADamagedFileThatCannotMoveIsNeverOverwritten)
{
    const QByteArray site(400, '\x22'), other(200, '\x33');
    write(root() + "Configs/default_tempesta_config.cfg", site);
    write(root() + "Configs/Other.cfg", other);
    write(root() + "Configs/archive", "a file where the archive folder would go");

    auto t = std::make_unique<Tool>(ws());
    QSignalSpy notices(t.get(), &Tool::notice);
    t->formCreate();
    t->formShow();
    EXPECT_EQ(testsupport::readFile(root() + "Configs/default_tempesta_config.cfg"), site);
    EXPECT_GE(notices.count(), 1);

    t->SwitchSite("Other");
    EXPECT_EQ(testsupport::readFile(root() + "Configs/Other.cfg"), other);
    t->markEdited(Section::StationMessages);
    EXPECT_FALSE(t->saveChanges().ok);
    EXPECT_EQ(testsupport::readFile(root() + "Configs/Other.cfg"), other);
}

// File names are case-sensitive here: only what "Name" + ".cfg" opens is the
// site "Name".
TEST_F(WorkspaceSafety, TheSiteListHoldsOnlyExactCfgNames)
{
    auto t = start();
    write(root() + "Configs/Bar.CFG", configNaming("Bar"));
    write(root() + "Configs/Baz.Cfg", configNaming("Baz"));
    write(root() + "Configs/Qux.cfg", configNaming("Qux"));
    EXPECT_EQ(t->ListSites(), (QStringList{"Qux", "default_tempesta_config"}));
}

// Another program holding the workspace: a save waits, then fails with a
// message and keeps every flag, so nothing is lost silently; once the other
// program lets go, the same save goes through.
TEST_F(WorkspaceSafety, ASecondWriterWaitsThenFailsLoudly)
{
    auto t = start(200);
    ASSERT_EQ(t->addSite("Tower"), Tool::AddResult::Added);
    const QByteArray before = testsupport::readFile(t->configPath());
    QSignalSpy failures(t.get(), &Tool::saveFailed);
    {
        WorkspaceLock other(ws(), 1000);
        ASSERT_TRUE(other.held());
        config::main_info::setTelephone(t->image().record(Section::MainInfo), "5551234");
        t->markEdited(Section::MainInfo);
        const auto r = t->saveChanges();
        EXPECT_FALSE(r.ok);
        ASSERT_EQ(failures.count(), 1);
        EXPECT_TRUE(failures.at(0).at(0).toString().contains("in use by another"))
            << failures.at(0).at(0).toString().toStdString();
        EXPECT_TRUE(t->image().unsavedChanges());
        EXPECT_TRUE(t->image().changed(Section::MainInfo));
        EXPECT_EQ(testsupport::readFile(t->configPath()), before);

        EXPECT_EQ(t->addSite("Second"), Tool::AddResult::Failed);
        EXPECT_FALSE(QFileInfo::exists(root() + "Configs/Second.cfg"));
        EXPECT_FALSE(t->SwitchSite("default_tempesta_config"));
        EXPECT_EQ(t->siteName(), "Tower");
        EXPECT_TRUE(t->deleteSites({"Tower"}).isEmpty());
        EXPECT_TRUE(QFileInfo::exists(t->configPath()));
    }
    EXPECT_TRUE(t->saveChanges().ok);
    EXPECT_FALSE(t->image().unsavedChanges());
    config::ConfigImage saved;
    ASSERT_TRUE(config::LoadConfigFile(saved, t->configPath()));
    EXPECT_EQ(config::main_info::telephone(saved.record(Section::MainInfo)), "5551234");
    // Operations that call others inside them take the lock once.
    EXPECT_EQ(t->deleteSites({"Tower"}), QStringList{"Tower"});
    EXPECT_EQ(t->siteName(), "default_tempesta_config");
}

// Add and Modify whose file cannot be written leave the tool exactly where it
// was: on the old site, with the old name in MainInfo, so the next save does
// not carry the new name into the old site's file or the home file.
TEST_F(WorkspaceSafety, AFailedAddOrModifyRestoresThePreviousSite)
{
    auto t = start();
    ASSERT_EQ(t->addSite("Tower"), Tool::AddResult::Added);
    const QString towerPath = t->configPath();
    for (bool modify : {false, true}) {
        SCOPED_TRACE(modify ? "modify" : "add");
        config::setWriteFaultAfterBytes(16);
        const auto r = modify ? t->modifySite("Renamed") : t->addSite("Added");
        config::setWriteFaultAfterBytes(std::nullopt);
        EXPECT_EQ(r, Tool::AddResult::Failed);
        EXPECT_EQ(t->siteName(), "Tower");
        EXPECT_EQ(t->configPath(), towerPath);
        EXPECT_EQ(config::main_info::siteName(t->image().record(Section::MainInfo)), "Tower");
        EXPECT_EQ(t->ListSites(), (QStringList{"Tower", "default_tempesta_config"}));

        t->markEdited(Section::MainInfo);
        ASSERT_TRUE(t->saveChanges().ok);
        EXPECT_EQ(siteNameInFile(towerPath), "Tower");
        EXPECT_EQ(siteNameInFile(root() + "default_tempesta_config.cfg"), "Tower");
    }
}

TEST(WorkspaceSettings, TheConverterComesFromTheSettingsFileElseSox)
{
    QTemporaryDir dir;
    const auto ws = tempesta::app::Workspace::at(dir.path() + "/");
    EXPECT_EQ(ws.audioConverter(), "sox") << "no settings file";
    ASSERT_TRUE(testsupport::writeFile(ws.settingsFile(), "[audio]\nconverter = /opt/sox/bin/sox\n"));
    EXPECT_EQ(ws.audioConverter(), "/opt/sox/bin/sox");
    ASSERT_TRUE(testsupport::writeFile(ws.settingsFile(), "[audio]\nconverter =\n"));
    EXPECT_EQ(ws.audioConverter(), "sox") << "an empty setting is no setting";
    EXPECT_TRUE(ws.tempDir().startsWith(ws.root));
}
