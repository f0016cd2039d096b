/*
 * Keeps one configuration image in memory together with the current site's name and file paths,
 * and moves it between the site files, the home file and the unit database import. Start-up calls
 * formCreate, which reads the home file to learn the site and then loads that site's file, and
 * formShow, which ends the start-up state; edits go through markEdited and reach the disk in
 * saveChanges. Operations that rewrite workspace files first take the workspace lock through a
 * nestable guard, so they can call each other. Switching, adding, renaming and importing all
 * change the same image and paths, which makes the order of their steps matter.
 */
#include "app/core/tool.h"

#include "app/core/site_database.h"

#include "common/bytes.h"
#include "common/clock.h"
#include "common/logging.h"
#include "common/text.h"
#include "config/main_config.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tempesta::app {

// Compares two MainInfo records field by field and lists the settings that differ, in the fixed
// order of the calls below. Equal records, or one that is too short, give an empty list.
std::vector<ConnectionChange> ConnectionChanges(std::span<const uint8_t> before, std::span<const uint8_t> after)
{
    namespace mi = config::main_info;
    std::vector<ConnectionChange> changes;
    if (before.size() < mi::kLength || after.size() < mi::kLength)
        return changes;
    auto add = [&](const char* setting, const QString& was, const QString& now) {
        if (was != now)
            changes.push_back({QString::fromLatin1(setting), was, now});
    };
    // Going through c_str() ends the text at its first zero byte; an empty text is shown as
    // "(none)".
    auto shown = [](const std::string& s) {
        return s.empty() ? QStringLiteral("(none)") : QString::fromLatin1(s.c_str());
    };
    auto number = [](unsigned n) { return QString::number(n); };
    add("Device", shown(mi::deviceText(before)), shown(mi::deviceText(after)));
    add("IP Address", QString::fromStdString(text::ipv4ToText(mi::ipAddress(before))),
        QString::fromStdString(text::ipv4ToText(mi::ipAddress(after))));
    add("TCP Port", number(mi::tcpPort(before)), number(mi::tcpPort(after)));
    add("COM Port", number(mi::comPort(before)), number(mi::comPort(after)));
    add("Modem COM Port", number(mi::modemComPort(before)), number(mi::modemComPort(after)));
    add("Telephone", shown(mi::telephone(before)), shown(mi::telephone(after)));
    auto yesNo = [](bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); };
    add("Remember Password", yesNo(mi::rememberPassword(before)), yesNo(mi::rememberPassword(after)));
    // Only whether a password is kept, and whether it is the same one.
    const std::string pwBefore = mi::password(before), pwAfter = mi::password(after);
    // The password text itself never enters the list. Replacing one password by another gives
    // "remembered" and "a different one remembered"; clearing it gives "remembered" and "none
    // remembered".
    if (pwBefore != pwAfter) {
        auto kept = [](const std::string& pw) {
            return pw.empty() ? QStringLiteral("none remembered") : QStringLiteral("remembered");
        };
        changes.push_back(
            {QStringLiteral("Password"), kept(pwBefore),
             !pwBefore.empty() && !pwAfter.empty() ? QStringLiteral("a different one remembered") : kept(pwAfter)});
    }
    return changes;
}

using config::Section;

namespace {

// Longest text stored in a record's name field; the database import cuts telephone numbers to the
// same length.
constexpr int kSiteNameStoredMax = 31;

QString truncatedTo(const QString& s, int n) { return s.left(n); }

QByteArray latin1(const QString& s) { return s.toLatin1(); }

// A file that is already absent counts as success.
bool removeIfExists(const QString& path) { return !QFileInfo::exists(path) || QFile::remove(path); }

// Copies a file by its bytes into an atomically replaced target (readable by
// the owner only).
bool copyFileReplacing(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = in.readAll();
    // readAll() returns what it got even when reading breaks off, so the error is checked before a
    // partial copy can replace the target.
    if (in.error() != QFileDevice::NoError)
        return false;
    return config::replaceFileAtomically(to, data);
}

}  // namespace

// Drops control characters, everything outside ASCII and the characters in kRemoved. "A/B:1"
// becomes "AB1"; when fewer than two characters are left, as with "A.", the result is empty.
QString CleanSiteName(const QString& text)
{
    static const QString kRemoved = QStringLiteral("\"'./:\\`");
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 32 || u == 127 || u >= 128 || kRemoved.contains(c))
            continue;
        out.append(c);
    }
    return out.size() < 2 ? QString() : out;
}

// A name is usable only if cleaning would leave it unchanged. Since cleaning removes dots, slashes
// and backslashes, a usable name cannot lead out of the folder it is joined to.
bool IsUsableSiteName(const QString& name)
{
    return !name.isEmpty() && name.size() <= kSiteNameMaxChars && CleanSiteName(name) == name;
}

bool IsUsableChosenFileName(const QString& chosen) { return chosen.size() > 2; }

// Only the outermost guard takes the lock. Nested ones raise the depth and share its outcome,
// without a second attempt if it was not obtained.
Tool::Exclusive::Exclusive(Tool& tool) : tool_(tool)
{
    if (tool_.lockDepth_++ == 0)
        tool_.lock_ = std::make_unique<WorkspaceLock>(tool_.ws_, tool_.lockWaitMs_);
}

// The lock goes when the outermost guard ends, so an inner call that returns does not release it
// under its caller.
Tool::Exclusive::~Exclusive()
{
    if (--tool_.lockDepth_ == 0)
        tool_.lock_.reset();
}

QString Tool::busyText(const QString& what) const
{
    return QStringLiteral("The workspace\n%1\nis in use by another Tempesta program.\n\n%2").arg(ws_.root, what);
}

// The result is always false, so a bool method can report and return in one statement.
bool Tool::reportBusy(const QString& what)
{
    emit saveFailed(busyText(what));
    return false;
}

Tool::Tool(Workspace workspace, QObject* parent) : QObject(parent), ws_(std::move(workspace)) {}

void Tool::setReminderVisible(bool visible)
{
    // The signal is sent only on a real change, so repeated edits do not repeat it.
    if (reminderVisible_ == visible)
        return;
    reminderVisible_ = visible;
    emit reminderChanged(visible);
}

void Tool::disconnect()
{
    if (disconnectLink)
        disconnectLink();
}

// Points the three file paths at a site and returns the name really used, which is the default one
// when the request is refused. Callers must go on with the returned name. Nothing is loaded or
// written here.
QString Tool::SetSitePaths(const QString& requested)
{
    QString name = requested;
    if (!name.isEmpty() && !IsUsableSiteName(name)) {
        QString shown;
        // The refused name may hold anything, so it is cut to 64 characters and its control
        // characters become "?" before it is shown and logged.
        for (QChar c : requested.left(64))
            shown += c.unicode() < 32 || c.unicode() == 127 ? QChar('?') : c;
        emit notice(QStringLiteral("Tempesta System Name Error"),
                    QStringLiteral("The system name \"%1\" cannot name a system's files (2 to 30 characters, "
                                   "without . / \\ : quotes or control characters).\n\nThe system \"%2\" is "
                                   "used instead.")
                        .arg(shown, QLatin1String(kDefaultSiteName)));
        qCWarning(lcApp) << "refused site name" << shown;
        name = kDefaultSiteName;
    }
    siteName_ = name;
    // No name means the files in the workspace root; a named site, the default one included, has
    // its files in the configuration and log folders.
    if (name.isEmpty()) {
        configPath_ = ws_.root + kDefaultSiteName + ".cfg";
        eventLogPath_ = ws_.root + kDefaultSiteName + ".log";
        receiveLogPath_ = ws_.root + kDefaultSiteName + "_com.log";
    } else {
        configPath_ = ws_.configDir() + name + ".cfg";
        eventLogPath_ = ws_.logDir() + name + ".log";
        receiveLogPath_ = ws_.logDir() + name + "_com.log";
    }
    emit siteShown(name);
    return name;
}

// Archive names carry the time and, when two files are moved in the same
// second (the home file and a site of the same base name), a counter.
bool Tool::moveAside(const QString& path)
{
    QDir().mkpath(ws_.archiveDir());
    // completeBaseName drops only the last extension, so "Bar.old.cfg" keeps "Bar.old" in front of
    // the time.
    const QString base = ws_.archiveDir() + QFileInfo(path).completeBaseName() + "." +
                         clock::nowUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base + ".cfg";
    for (int n = 1; QFileInfo::exists(target); ++n) {
        // The plain name and the suffixes -1 to -999 are tried; if all are taken, the file stays
        // where it is.
        if (n > 999)
            return false;
        target = base + "-" + QString::number(n) + ".cfg";
    }
    if (QFile::rename(path, target)) {
        qCWarning(lcApp) << "unreadable configuration moved to" << target;
        return true;
    }
    // Across file systems: the copy must be complete before the original goes.
    if (QFile::copy(path, target) && QFile::remove(path))
        return true;
    return false;
}

// A file that exists but opens as neither format is moved aside first; one
// that cannot be moved is never overwritten.
bool Tool::loadAtStartup(const QString& path)
{
    // The result tells the caller whether it may write this path. A missing file, or one just
    // moved aside, still gives true, and the caller then writes a new one.
    const bool exists = QFileInfo(path).isFile();
    if (exists && config::probeConfigFile(path) == config::FileFormat::None && !moveAside(path)) {
        qCWarning(lcApp) << "cannot move the unreadable file aside:" << path;
        image_.setAllDefaults();
        emit notice(QStringLiteral("Configuration File Error"),
                    QStringLiteral("The configuration file\n%1\ncannot be read and could not be moved aside.\n\n"
                                   "It is left as it is and will not be written; default settings are shown.")
                        .arg(path));
        return false;
    }
    config::loadConfigFile(image_, path);
    return true;
}

// The unsaved mark is cleared only after the write succeeds, so a failed write leaves the edits
// pending.
bool Tool::writeWholeConfig(const QString& path)
{
    if (!config::SaveConfigFile(image_, path)) {
        emit saveFailed(QStringLiteral("The configuration could not be written to\n%1.").arg(path));
        return false;
    }
    image_.setUnsavedChanges(false);
    return true;
}

// The home file takes over just the MainInfo section, whose site name decides which site the next
// start opens. When the current file is the home file itself, there is nothing to copy.
void Tool::writeMainInfoHome()
{
    if (configPath_ != ws_.homeConfig())
        config::writeSectionInPlace(image_, ws_.homeConfig(), Section::MainInfo);
}

// The name is kept in two sections, and both must agree. Neither is marked as changed here, which
// SwitchSite does for itself.
void Tool::storeSiteName(const QString& name)
{
    const std::string n = latin1(truncatedTo(name, kSiteNameStoredMax)).toStdString();
    config::main_info::setSiteName(image_.record(Section::MainInfo), n);
    config::system_info::setSiteName(image_.record(Section::SystemConfig), n);
}

void Tool::formCreate()
{
    startingUp_ = true;
    ws_.createFolders();
    QDir::setCurrent(ws_.root);
    // Start-up rewrites the home and site files from what it reads; another
    // program busy in the workspace makes it read only.
    Exclusive exclusive(*this);
    const bool mayWrite = exclusive.held();
    if (!mayWrite)
        emit notice(QStringLiteral("Configuration File Error"),
                    busyText(QStringLiteral("The configuration is shown but its files were not updated.")));

    // The three upgrade files go only when the marker exists. The marker is tested first because
    // it is removed next.
    if (QFileInfo::exists(ws_.upgradeMarker())) {
        for (const char* f : {"tempesta_upgrade.dat", "tempesta_upgrade_once.dat", "tempesta_upgrade_app.dat"})
            removeIfExists(ws_.root + f);
    }
    removeIfExists(ws_.upgradeMarker());
    removeIfExists(ws_.root + "tmp.upd");
    removeIfExists(ws_.configDir() + "tmp.upd");

    // Selects the home file before the import, which ends by reloading whatever configPath_ names.
    SetSitePaths({});
    // The database is converted only in a workspace without a home file, and only when both
    // database files are there.
    if (mayWrite && !QFileInfo::exists(ws_.homeConfig()) && QFileInfo::exists(ws_.siteDatabase()) &&
        QFileInfo::exists(ws_.siteDatabasePrimary()))
        ImportSiteDatabase(ws_.siteDatabase(), true);

    // The system section is normalised by its sanitize step inside the load.
    if (loadAtStartup(ws_.homeConfig()) && mayWrite)
        writeWholeConfig(ws_.homeConfig());

    // The home file's MainInfo has just been loaded, and its name picks the site. The site file
    // then replaces the image.
    QString name = QString::fromLatin1(config::main_info::siteName(image_.record(Section::MainInfo)));
    if (name.isEmpty())
        name = kDefaultSiteName;
    // The stored name may be refused, so the name in use is taken from the result.
    name = SetSitePaths(name);
    QDir::setCurrent(ws_.root);
    if (loadAtStartup(configPath_) && mayWrite) {
        // A site file that lost its name (new, damaged or from elsewhere)
        // takes the name of the site it belongs to.
        if (config::main_info::siteName(image_.record(Section::MainInfo)).empty())
            config::main_info::setSiteName(image_.record(Section::MainInfo),
                                           latin1(truncatedTo(name, kSiteNameStoredMax)).toStdString());
        writeWholeConfig(configPath_);
    }

    // Views are filled first and the flags cleared after, so marks set on these sections during
    // loading or filling do not count as edits.
    if (refreshViews)
        refreshViews();
    for (Section s : {Section::EventTable, Section::CountyTable, Section::AudioConfig, Section::NetworkBoardConfig,
                      Section::OverlayConfig})
        image_.clearChanged(s);
}

// Ends the start-up state and drops the unsaved mark, so what loading did is not offered for
// saving.
void Tool::formShow()
{
    startingUp_ = false;
    image_.setUnsavedChanges(false);
    setReminderVisible(false);
}

config::SaveChangesResult Tool::formDestroy() { return saveChanges(); }

config::SaveChangesResult Tool::saveChanges()
{
    // With nothing unsaved the result is the default one and the lock is not taken.
    if (!image_.unsavedChanges())
        return {};
    Exclusive exclusive(*this);
    if (!exclusive.held()) {
        reportBusy(QStringLiteral("The configuration changes were not saved to\n%1.").arg(configPath_));
        // A busy workspace is reported like a failed write, with each changed section listed as
        // not saved. The flags stay set, so a later call can try again.
        config::SaveChangesResult r;
        r.ok = false;
        for (const auto& sp : config::kSections)
            if (image_.changed(sp.id))
                r.failed.push_back(sp.id);
        return r;
    }
    // The hook runs before the save so that what it puts into the image is written too. It is left
    // out while startingUp_ is set, as it is during a site switch.
    if (takeConnectionSettings && image_.changed(Section::MainInfo) && !startingUp_)
        takeConnectionSettings();
    // The second path is the home file, left empty when the current file already is the home file.
    const config::SaveChangesResult r = config::SaveChangedSections(
        image_, configPath_, configPath_ == ws_.homeConfig() ? QString() : ws_.homeConfig());
    if (!r.ok) {
        QStringList names;
        for (Section s : r.failed)
            names << QString::fromLatin1(config::spec(s).name.data(), qsizetype(config::spec(s).name.size()));
        emit saveFailed(QStringLiteral("The configuration changes could not be saved to\n%1.\n\n"
                                       "Not saved: %2.")
                            .arg(configPath_, names.join(QStringLiteral(", "))));
    }
    return r;
}

void Tool::markEdited(Section s)
{
    image_.markChanged(s);
    setReminderVisible(true);
}

QStringList Tool::ListSites() const
{
    QStringList names;
    const QDir dir(ws_.configDir());
    const auto entries = dir.entryInfoList({QStringLiteral("*.cfg")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : entries) {
        // The limit counts accepted names and stops the loop before more files are opened for
        // probing.
        if (names.size() >= kMaxListedSites)
            break;
        // The name filter ignores case, but file names do not: "Bar.CFG" is
        // not the file that selecting "Bar" would open.
        if (!fi.fileName().endsWith(QLatin1String(".cfg"), Qt::CaseSensitive))
            continue;
        const QString name = fi.fileName().chopped(4);
        // Only files in the current format are listed; one in the older format is left out
        // although it can be loaded.
        if (IsUsableSiteName(name) && config::probeConfigFile(fi.filePath()) == config::FileFormat::Current)
            names << name;
    }
    // The folder order compared whole file names, where "Bar-1.cfg" comes before "Bar.cfg" because
    // "-" sorts below "."; sorting the bare names puts "Bar" first.
    names.sort();
    return names;
}

// Loads another site over the image and writes it back under its own name. Unsaved edits of the
// previous site are replaced by the load, so a caller that wants them must save first.
bool Tool::SwitchSite(const QString& requested)
{
    Exclusive exclusive(*this);
    // Checked before the paths change, so a refusal leaves the current site as it was.
    if (!exclusive.held())
        return reportBusy(QStringLiteral("The system was not changed."));
    const QString name = SetSitePaths(requested);
    disconnect();
    siteSwitching_ = true;
    const bool wasStartingUp = startingUp_;
    // Keeps saveChanges from taking connection settings while the fields may still show the
    // previous site.
    startingUp_ = true;

    const bool mayWrite = loadAtStartup(configPath_);
    const std::string n = latin1(truncatedTo(name, kSiteNameStoredMax)).toStdString();
    // The names are compared before storeSiteName overwrites them, since afterwards they would
    // always match.
    if (config::main_info::siteName(image_.record(Section::MainInfo)) != n)
        image_.markChanged(Section::MainInfo);
    if (config::system_info::siteName(image_.record(Section::SystemConfig)) != n)
        image_.markChanged(Section::SystemConfig);
    storeSiteName(name);
    if (refreshViews)
        refreshViews();

    siteSwitching_ = false;
    // The earlier value is put back instead of false, so a switch during start-up does not end the
    // start-up state.
    startingUp_ = wasStartingUp;
    writeMainInfoHome();
    // A file that could be neither read nor moved aside is left untouched.
    if (mayWrite)
        writeWholeConfig(configPath_);
    setReminderVisible(false);
    return true;
}

Tool::AddResult Tool::addSite(const QString& typedName)
{
    const QString name = CleanSiteName(typedName);
    // Compared after cleaning and in upper case, so any spelling in small or capital letters gives
    // this result and creates no site.
    if (name.toUpper() == QLatin1String("ADVANCED FIRMWARE UPGRADE"))
        return AddResult::AdvancedUpgrade;
    if (name.isEmpty() || name.size() > kSiteNameMaxChars)
        return AddResult::Invalid;
    Exclusive exclusive(*this);
    if (!exclusive.held()) {
        reportBusy(QStringLiteral("The system was not added."));
        return AddResult::Failed;
    }
    // Tested while the lock is held, so another program that respects the lock cannot create the
    // file between this test and the write.
    if (QFileInfo::exists(ws_.configDir() + name + ".cfg"))
        return AddResult::Invalid;
    // The new site starts as a copy of this one, but the remembered password
    // is the other unit's secret: it stays with the site it belongs to.
    const SiteState before = siteState();
    auto mainInfo = image_.record(Section::MainInfo);
    config::main_info::setPassword(mainInfo, {});
    config::main_info::setRememberPassword(mainInfo, false);
    // On failure becomeSite goes back to its own snapshot, taken after the password was cleared.
    // The earlier snapshot is therefore restored as well, which brings the password back.
    if (!becomeSite(name)) {
        restoreSiteState(before);
        return AddResult::Failed;
    }
    writeMainInfoHome();
    // The connection fields still hold the password; they show the copy.
    siteSwitching_ = true;
    if (refreshViews)
        refreshViews();
    siteSwitching_ = false;
    return AddResult::Added;
}

// The configuration in memory becomes the named site's: its name in
// MainInfo, its paths, its file. A file that cannot be written leaves the
// tool exactly as it was, so the next save cannot carry the new name into
// the old site's file or the home file.
bool Tool::becomeSite(const QString& name)
{
    const SiteState before = siteState();
    config::main_info::setSiteName(image_.record(Section::MainInfo),
                                   latin1(truncatedTo(name, kSiteNameStoredMax)).toStdString());
    SetSitePaths(name);
    if (writeWholeConfig(configPath_))
        return true;
    restoreSiteState(before);
    return false;
}

Tool::AddResult Tool::modifySite(const QString& typedName)
{
    const QString name = CleanSiteName(typedName);
    if (name.toUpper() == QLatin1String("ADVANCED FIRMWARE UPGRADE"))
        return AddResult::AdvancedUpgrade;
    if (name.isEmpty() || name.size() > kSiteNameMaxChars)
        return AddResult::Invalid;
    // This test must come before the one for an existing file, or the site's own file would make
    // its unchanged name invalid.
    if (name == siteName_)
        return AddResult::Unchanged;
    Exclusive exclusive(*this);
    if (!exclusive.held()) {
        reportBusy(QStringLiteral("The system was not renamed."));
        return AddResult::Failed;
    }
    if (QFileInfo::exists(ws_.configDir() + name + ".cfg"))
        return AddResult::Invalid;

    // Kept now because becomeSite replaces all three paths.
    const QString oldConfig = configPath_, oldLog = eventLogPath_, oldComLog = receiveLogPath_;
    if (!becomeSite(name))
        return AddResult::Failed;  // the old site's files were not touched
    writeMainInfoHome();
    // The logs move with the site. A log is removed from its old place only
    // once it exists under the new name.
    for (const auto& [from, to] : {std::pair{oldLog, eventLogPath_}, std::pair{oldComLog, receiveLogPath_}}) {
        // A log already present under the new name is not overwritten; the old one then stays in
        // its place.
        if (!QFileInfo::exists(from) || QFileInfo::exists(to))
            continue;
        if (!QFile::rename(from, to) && QFile::copy(from, to))
            QFile::remove(from);
    }
    // The old configuration goes last, when the new file has been written and the home file has
    // been given the new name.
    QFile::remove(oldConfig);
    return AddResult::Added;
}

QStringList Tool::deleteSites(const QStringList& names)
{
    QStringList removed;
    Exclusive exclusive(*this);
    if (!exclusive.held()) {
        reportBusy(QStringLiteral("No system was deleted."));
        return removed;
    }
    bool currentDeleted = false;
    for (const QString& n : names) {
        // The name is joined straight into paths, so one that could hold a separator or a dot is
        // skipped and not listed as removed.
        if (!IsUsableSiteName(n))
            continue;
        QFile::remove(ws_.configDir() + n + ".cfg");
        QFile::remove(ws_.logDir() + n + ".log");
        QFile::remove(ws_.logDir() + n + "_com.log");
        removed << n;
        if (n == siteName_)
            currentDeleted = true;
    }
    // The switch waits for the end of the loop: if the default site is in the list too, its file
    // would otherwise be written and then deleted.
    if (currentDeleted)
        SwitchSite(kDefaultSiteName);
    return removed;
}

Tool::ImportResult Tool::importConfig(const QString& file)
{
    // The exact file name, capitals included, selects the database import; any other file is
    // probed as a configuration.
    if (QFileInfo(file).fileName() == QLatin1String(kSiteDatabaseFileName)) {
        disconnect();
        Exclusive exclusive(*this);
        if (!exclusive.held()) {
            reportBusy(QStringLiteral("Nothing was imported."));
            return ImportResult::Failed;
        }
        ImportSiteDatabase(file, false);
        return ImportResult::Imported;
    }
    if (config::probeConfigFile(file) == config::FileFormat::None)
        return ImportResult::NotReadable;
    Exclusive exclusive(*this);
    if (!exclusive.held()) {
        reportBusy(QStringLiteral("Nothing was imported."));
        return ImportResult::Failed;
    }
    // The file is copied into place first, so a failed copy leaves the image and the link
    // unchanged.
    if (!copyFileReplacing(file, configPath_))
        return ImportResult::Failed;
    disconnect();
    siteSwitching_ = true;
    config::loadConfigFile(image_, configPath_);
    // The imported file brings its own site name, which is replaced by the current one before the
    // image is written back.
    storeSiteName(siteName_.isEmpty() ? QString(kDefaultSiteName) : siteName_);
    if (refreshViews)
        refreshViews();
    const bool ok = writeWholeConfig(configPath_);
    image_.setUnsavedChanges(false);
    setReminderVisible(false);
    siteSwitching_ = false;
    return ok ? ImportResult::Imported : ImportResult::Failed;
}

// Cuts the file name at its first dot and adds ".cfg": "/tmp/a.b.txt" becomes "/tmp/a.cfg". Dots
// in the folder part do not matter, and without a slash the folder part is empty.
QString Tool::exportTarget(const QString& chosen)
{
    const int slash = chosen.lastIndexOf('/');
    const QString folder = chosen.left(slash + 1);
    QString base = chosen.mid(slash + 1);
    const int dot = base.indexOf('.');
    if (dot >= 0)
        base.truncate(dot);
    return folder + base + ".cfg";
}

bool Tool::exportConfig(const QString& chosen, QString* writtenTo)
{
    Exclusive exclusive(*this);
    if (!exclusive.held())
        return reportBusy(QStringLiteral("Nothing was exported."));
    // The exported file carries the edits made since the last save.
    if (!saveChanges().ok)
        return false;
    const QString target = exportTarget(chosen);
    // Set before the copy, so the caller can name the target when the copy fails.
    if (writtenTo)
        *writtenTo = target;
    return copyFileReplacing(configPath_, target);
}

// Converts each database record that has a readable configuration into a site file and returns how
// many were written. The shared image serves as working space, so the current site's file is
// loaded again at the end.
int Tool::ImportSiteDatabase(const QString& databaseFile, bool archive)
{
    Exclusive exclusive(*this);
    if (!exclusive.held()) {
        reportBusy(QStringLiteral("Nothing was imported."));
        return 0;
    }
    QFile f(databaseFile);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    std::vector<SiteDatabaseRecord> records;
    try {
        records = parseSiteDatabase(f.readAll());
    } catch (const std::exception& e) {
        // After a parse error the list stays empty, so no site is converted.
        qCWarning(lcApp) << "unreadable site database" << databaseFile << e.what();
    }
    f.close();

    const QString sourceDir = QFileInfo(databaseFile).absolutePath() + "/Configs/";
    if (archive) {
        QDir().mkpath(ws_.archiveDir());
        const QString target = ws_.archiveDir() + QFileInfo(databaseFile).fileName();
        // The original is removed only when its copy in the archive is complete.
        if (copyFileReplacing(databaseFile, target))
            QFile::remove(databaseFile);
    }

    int written = 0;
    if (!records.empty() && records.size() <= 127) {
        const QString keepSite = siteName_;
        const QString keepConfig = configPath_;
        for (size_t i = 0; i < records.size(); ++i) {
            const SiteDatabaseRecord& rec = records[i];
            // The position in the list, not the record's number, selects "AUsys.cfg" for the first
            // record; the others build the file name from their number.
            const QString source =
                sourceDir + (i == 0
                                 ? QStringLiteral("AUsys.cfg")
                                 : QStringLiteral("AUsys%1.cfg").arg(QString::fromStdString(text::dec(rec.number, 3))));
            if (config::probeConfigFile(source) == config::FileFormat::None)
                continue;
            QString name = CleanSiteName(i == 0 ? QString(kDefaultSiteName) : QString::fromLatin1(rec.name));
            // After cleaning, a name is either empty or at least two characters long, so this adds
            // the position to empty and two-character names.
            if (name.size() < 3)
                name += QString::fromStdString(text::dec(uint32_t(i), 3));
            // Every site name must fit the 30 characters a site name may have,
            // also after the suffix that makes it unique.
            name.truncate(kSiteNameMaxChars);
            if (QFileInfo::exists(ws_.configDir() + name + ".cfg")) {
                const QString suffix = "~" + QString::number(i);
                // Room for the suffix is made by cutting the name: at position 12 "~12" takes 3
                // characters, so 27 of the name are kept. A record whose second name is taken too
                // is skipped.
                name = name.left(kSiteNameMaxChars - suffix.size()) + suffix;
                if (QFileInfo::exists(ws_.configDir() + name + ".cfg"))
                    continue;
            }
            config::loadConfigFile(image_, source);
            auto mainInfo = image_.record(Section::MainInfo);
            // Port, address and telephone come from the database record and replace those in the
            // loaded file.
            config::main_info::setTcpPort(mainInfo, rec.tcpPort);
            config::main_info::setIpAddress(mainInfo, rec.ip);
            config::main_info::setTelephone(mainInfo, rec.phone.left(kSiteNameStoredMax).toStdString());
            storeSiteName(name);
            if (config::SaveConfigFile(image_, ws_.configDir() + name + ".cfg"))
                ++written;
            if (archive) {
                QDir().mkpath(ws_.archiveDir());
                if (copyFileReplacing(source, ws_.archiveDir() + QFileInfo(source).fileName()))
                    QFile::remove(source);
            }
        }
        siteName_ = keepSite;
        configPath_ = keepConfig;
    }
    config::loadConfigFile(image_, configPath_);
    return written;
}

// Copies the bytes of MainInfo, not a view of them, so the snapshot outlives later changes. No
// other section is kept, so it can undo only steps that alter MainInfo, the name and the paths.
Tool::SiteState Tool::siteState() const
{
    SiteState st;
    st.name = siteName_;
    const auto r = image_.record(Section::MainInfo);
    st.mainInfo.assign(r.begin(), r.end());
    st.mainInfoChanged = image_.changed(Section::MainInfo);
    st.unsaved = image_.unsavedChanges();
    return st;
}

void Tool::restoreSiteState(const SiteState& st)
{
    auto r = image_.record(Section::MainInfo);
    std::copy(st.mainInfo.begin(), st.mainInfo.end(), r.begin());
    if (st.mainInfoChanged)
        image_.markChanged(Section::MainInfo);
    else
        image_.clearChanged(Section::MainInfo);
    // Set after the section flag, so that marking the section cannot alter the restored value.
    image_.setUnsavedChanges(st.unsaved);
    // Derives the paths again from the name and announces the site once more, so listeners return
    // to the old name.
    SetSitePaths(st.name);
}

// A log that is missing or cannot be opened gives an empty text, the same as an empty log.
QString Tool::logText(bool receiveLog) const
{
    QFile f(receiveLog ? receiveLogPath_ : eventLogPath_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll());
}

}  // namespace tempesta::app
