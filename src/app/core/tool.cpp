#include "app/core/tool.h"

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

using config::Section;

namespace {

constexpr int kSiteNameStoredMax = 31;

QString truncatedTo(const QString& s, int n) { return s.left(n); }

QByteArray latin1(const QString& s) { return s.toLatin1(); }

bool removeIfExists(const QString& path) { return !QFileInfo::exists(path) || QFile::remove(path); }

// Copies a file by its bytes into an atomically replaced target (readable by
// the owner only).
bool copyFileReplacing(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    return config::replaceFileAtomically(to, data);
}

}  // namespace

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

Tool::Tool(Workspace workspace, QObject* parent) : QObject(parent), ws_(std::move(workspace)) {}

void Tool::setReminderVisible(bool visible)
{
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

void Tool::SetSitePaths(const QString& name)
{
    siteName_ = name;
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
}

// Loads a file that is about to be written back whole. A file that exists
// but opens as neither format is moved aside first, never overwritten.
void Tool::loadAtStartup(const QString& path)
{
    const bool exists = QFileInfo(path).isFile();
    if (exists && config::probeConfigFile(path) == config::FileFormat::None) {
        QDir().mkpath(ws_.archiveDir());
        const QString stamp = clock::nowUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const QString target = ws_.archiveDir() + QFileInfo(path).completeBaseName() + "." + stamp + ".cfg";
        if (!QFile::rename(path, target) && !(QFile::copy(path, target) && QFile::remove(path))) {
            qCWarning(lcApp) << "cannot move the unreadable file aside:" << path;
            image_.setAllDefaults();
            return;   // keep the unreadable file rather than overwrite it
        }
        qCWarning(lcApp) << "unreadable configuration moved to" << target;
    }
    config::loadConfigFile(image_, path);
    writeWholeConfig(path);
}

bool Tool::writeWholeConfig(const QString& path)
{
    if (!config::SaveConfigFile(image_, path)) {
        emit saveFailed(QStringLiteral("The configuration could not be written to\n%1.").arg(path));
        return false;
    }
    image_.setUnsavedChanges(false);
    return true;
}

void Tool::writeMainInfoHome()
{
    if (configPath_ != ws_.homeConfig())
        config::writeSectionInPlace(image_, ws_.homeConfig(), Section::MainInfo);
}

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

    if (QFileInfo::exists(ws_.upgradeMarker())) {
        for (const char* f : {"tempesta_upgrade.dat", "tempesta_upgrade_once.dat", "tempesta_upgrade_app.dat"})
            removeIfExists(ws_.root + f);
    }
    removeIfExists(ws_.upgradeMarker());
    removeIfExists(ws_.root + "tmp.upd");
    removeIfExists(ws_.configDir() + "tmp.upd");

    SetSitePaths({});
    if (!QFileInfo::exists(ws_.homeConfig()) && QFileInfo::exists(ws_.siteDatabase()) &&
        QFileInfo::exists(ws_.siteDatabasePrimary()))
        ImportSiteDatabase(ws_.siteDatabase(), true);

    // The system section is normalised by its sanitize step inside the load.
    loadAtStartup(ws_.homeConfig());

    QString name = QString::fromLatin1(config::main_info::siteName(image_.record(Section::MainInfo)));
    if (name.isEmpty())
        name = kDefaultSiteName;
    SetSitePaths(name);
    QDir::setCurrent(ws_.root);
    loadAtStartup(configPath_);
    // A site file that lost its name (new, damaged or from elsewhere) takes
    // the name of the site it belongs to.
    if (config::main_info::siteName(image_.record(Section::MainInfo)).empty()) {
        config::main_info::setSiteName(image_.record(Section::MainInfo),
                                       latin1(truncatedTo(name, kSiteNameStoredMax)).toStdString());
        writeWholeConfig(configPath_);
    }

    if (refreshViews)
        refreshViews();
    for (Section s : {Section::EventTable, Section::CountyTable, Section::AudioConfig,
                      Section::NetworkBoardConfig, Section::OverlayConfig})
        image_.clearChanged(s);
}

void Tool::formShow()
{
    startingUp_ = false;
    image_.setUnsavedChanges(false);
    setReminderVisible(false);
}

config::SaveChangesResult Tool::formDestroy() { return saveChanges(); }

config::SaveChangesResult Tool::saveChanges()
{
    if (!image_.unsavedChanges())
        return {};
    if (takeConnectionSettings && image_.changed(Section::MainInfo) && !startingUp_)
        takeConnectionSettings();
    const config::SaveChangesResult r =
        config::SaveChangedSections(image_, configPath_, configPath_ == ws_.homeConfig() ? QString() : ws_.homeConfig());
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
        if (names.size() >= kMaxListedSites)
            break;
        if (config::probeConfigFile(fi.filePath()) == config::FileFormat::Current)
            names << fi.fileName().chopped(4);
    }
    names.sort();
    return names;
}

void Tool::SwitchSite(const QString& name)
{
    SetSitePaths(name);
    disconnect();
    siteSwitching_ = true;
    const bool wasStartingUp = startingUp_;
    startingUp_ = true;

    loadAtStartup(configPath_);
    const std::string n = latin1(truncatedTo(name, kSiteNameStoredMax)).toStdString();
    if (config::main_info::siteName(image_.record(Section::MainInfo)) != n)
        image_.markChanged(Section::MainInfo);
    if (config::system_info::siteName(image_.record(Section::SystemConfig)) != n)
        image_.markChanged(Section::SystemConfig);
    storeSiteName(name);
    if (refreshViews)
        refreshViews();

    siteSwitching_ = false;
    startingUp_ = wasStartingUp;
    writeMainInfoHome();
    writeWholeConfig(configPath_);
    setReminderVisible(false);
}

Tool::AddResult Tool::addSite(const QString& typedName)
{
    const QString name = CleanSiteName(typedName);
    if (name.toUpper() == QLatin1String("ADVANCED FIRMWARE UPGRADE"))
        return AddResult::AdvancedUpgrade;
    if (name.isEmpty() || name.size() > kSiteNameMaxChars || QFileInfo::exists(ws_.configDir() + name + ".cfg"))
        return AddResult::Invalid;
    config::main_info::setSiteName(image_.record(Section::MainInfo),
                                   latin1(truncatedTo(name, kSiteNameStoredMax)).toStdString());
    SetSitePaths(name);
    if (!writeWholeConfig(configPath_))
        return AddResult::Invalid;
    writeMainInfoHome();
    return AddResult::Added;
}

Tool::AddResult Tool::modifySite(const QString& typedName)
{
    const QString name = CleanSiteName(typedName);
    if (name.toUpper() == QLatin1String("ADVANCED FIRMWARE UPGRADE"))
        return AddResult::AdvancedUpgrade;
    if (name.isEmpty() || name.size() > kSiteNameMaxChars)
        return AddResult::Invalid;
    if (name == siteName_)
        return AddResult::Unchanged;
    if (QFileInfo::exists(ws_.configDir() + name + ".cfg"))
        return AddResult::Invalid;

    const QString oldConfig = configPath_, oldLog = eventLogPath_, oldComLog = receiveLogPath_;
    config::main_info::setSiteName(image_.record(Section::MainInfo),
                                   latin1(truncatedTo(name, kSiteNameStoredMax)).toStdString());
    SetSitePaths(name);
    if (!writeWholeConfig(configPath_)) {
        // Stay on the old site; nothing of it was touched.
        SetSitePaths(QFileInfo(oldConfig).completeBaseName());
        return AddResult::Invalid;
    }
    writeMainInfoHome();
    // The logs move with the site. A log is removed from its old place only
    // once it exists under the new name.
    for (const auto& [from, to] : {std::pair{oldLog, eventLogPath_}, std::pair{oldComLog, receiveLogPath_}}) {
        if (!QFileInfo::exists(from) || QFileInfo::exists(to))
            continue;
        if (!QFile::rename(from, to) && QFile::copy(from, to))
            QFile::remove(from);
    }
    QFile::remove(oldConfig);
    return AddResult::Added;
}

QStringList Tool::deleteSites(const QStringList& names)
{
    QStringList removed;
    bool currentDeleted = false;
    for (const QString& n : names) {
        if (n.isEmpty())
            continue;
        QFile::remove(ws_.configDir() + n + ".cfg");
        QFile::remove(ws_.logDir() + n + ".log");
        QFile::remove(ws_.logDir() + n + "_com.log");
        removed << n;
        if (n == siteName_)
            currentDeleted = true;
    }
    if (currentDeleted)
        SwitchSite(kDefaultSiteName);
    return removed;
}

Tool::ImportResult Tool::importConfig(const QString& file)
{
    if (QFileInfo(file).fileName() == QLatin1String("AUsites.dat")) {
        disconnect();
        ImportSiteDatabase(file, false);
        return ImportResult::Imported;
    }
    if (config::probeConfigFile(file) == config::FileFormat::None)
        return ImportResult::NotReadable;
    if (!copyFileReplacing(file, configPath_))
        return ImportResult::Failed;
    disconnect();
    siteSwitching_ = true;
    config::loadConfigFile(image_, configPath_);
    storeSiteName(siteName_.isEmpty() ? QString(kDefaultSiteName) : siteName_);
    if (refreshViews)
        refreshViews();
    const bool ok = writeWholeConfig(configPath_);
    image_.setUnsavedChanges(false);
    setReminderVisible(false);
    siteSwitching_ = false;
    return ok ? ImportResult::Imported : ImportResult::Failed;
}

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
    // The exported file carries the edits made since the last save.
    if (!saveChanges().ok)
        return false;
    const QString target = exportTarget(chosen);
    if (writtenTo)
        *writtenTo = target;
    return copyFileReplacing(configPath_, target);
}

int Tool::ImportSiteDatabase(const QString& databaseFile, bool archive)
{
    struct Record {
        uint16_t number;
        uint16_t tcpPort;
        uint32_t ip;
        QByteArray phone;
        QByteArray name;
    };
    QFile f(databaseFile);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray data = f.readAll();
    f.close();
    const std::span<const uint8_t> b(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));

    std::vector<Record> records;
    const bool titleOk = data.size() >= 176 && b[0] == 34 &&
                         (data.mid(1, 34) == "Tempesta SITE INFORMATION DATABASE" ||
                          data.mid(1, 34) == "Aurorine SITE INFORMATION DATABASE");
    if (titleOk && bytes::le16(b, 40) >= 1 && bytes::le16(b, 40) <= 4) {
        const qint64 k = (data.size() - 48) / 128;
        const qint64 limit = k <= 128 ? std::max<qint64>(1, k - 1) : 127;
        for (qint64 i = 0; i < limit; ++i) {
            const auto r = b.subspan(size_t(48 + i * 128), 128);
            Record rec{bytes::le16(r, 0), bytes::le16(r, 2), bytes::le32(r, 4),
                       QByteArray::fromStdString(text::readShortString(r.subspan(72, 24))),
                       QByteArray::fromStdString(text::readShortString(r.subspan(96, 32)))};
            if (i > 0 && (rec.number == 0 || rec.number >= 256 || rec.name.isEmpty()))
                break;
            records.push_back(rec);
        }
    }

    const QString sourceDir = QFileInfo(databaseFile).absolutePath() + "/Configs/";
    if (archive) {
        QDir().mkpath(ws_.archiveDir());
        const QString target = ws_.archiveDir() + QFileInfo(databaseFile).fileName();
        if (copyFileReplacing(databaseFile, target))
            QFile::remove(databaseFile);
    }

    int written = 0;
    if (!records.empty() && records.size() <= 127) {
        const QString keepSite = siteName_;
        const QString keepConfig = configPath_;
        for (size_t i = 0; i < records.size(); ++i) {
            const Record& rec = records[i];
            const QString source =
                sourceDir + (i == 0 ? QStringLiteral("AUsys.cfg")
                                    : QStringLiteral("AUsys%1.cfg").arg(QString::fromStdString(text::dec(rec.number, 3))));
            if (config::probeConfigFile(source) == config::FileFormat::None)
                continue;
            QString name = CleanSiteName(i == 0 ? QString(kDefaultSiteName) : QString::fromLatin1(rec.name));
            if (name.size() < 3)
                name += QString::fromStdString(text::dec(uint32_t(i), 3));
            // Every site name must fit the 30 characters a site name may have,
            // also after the suffix that makes it unique.
            name.truncate(kSiteNameMaxChars);
            if (QFileInfo::exists(ws_.configDir() + name + ".cfg")) {
                const QString suffix = "~" + QString::number(i);
                name = name.left(kSiteNameMaxChars - suffix.size()) + suffix;
                if (QFileInfo::exists(ws_.configDir() + name + ".cfg"))
                    continue;
            }
            config::loadConfigFile(image_, source);
            auto mainInfo = image_.record(Section::MainInfo);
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

QString Tool::logText(bool receiveLog) const
{
    QFile f(receiveLog ? receiveLogPath_ : eventLogPath_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll());
}

}  // namespace tempesta::app
