/*
 * Finds the workspace folder, reads its settings and COM port map, and guards its files between
 * processes. A root is chosen by resolveRoot and turned into a Workspace by at; every path is then
 * built by appending to that root, so both functions end it with a slash. Settings are read from
 * disk on each call, so an edit to the file shows at the next lookup. WorkspaceLock is separate:
 * loading and saving here do not take it, so callers must hold it themselves.
 */
#include "app/core/workspace.h"

#include "common/factory.h"
#include "common/file_read.h"
#include "common/logging.h"
#include "common/wait.h"
#include "config/config_file.h"
#include "link/com_port_map.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tempesta::app {

QString Workspace::resolveRoot(const QString& programDir)
{
    QString root = qEnvironmentVariable(kWorkspaceEnv);
    if (root.isEmpty() && !programDir.isEmpty() && QFileInfo::exists(programDir + "/" + kPortableMarker))
        root = programDir;
    if (root.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME counts as unset, since it would make the workspace depend on
        // the working folder. With /data the root becomes /data/tempesta/.
        if (data.isEmpty() || !QDir::isAbsolutePath(data))
            data = QDir::homePath() + "/.local/share";
        root = data + "/tempesta";
    }
    root = QDir::cleanPath(QDir(root).absolutePath());
    // cleanPath drops a trailing slash except for the root folder "/", so the test avoids doubling
    // that one.
    if (!root.endsWith('/'))
        root += '/';
    return root;
}

Workspace Workspace::at(const QString& root, const QString& programFile)
{
    Workspace w;
    w.root = QDir::cleanPath(QDir(root).absolutePath());
    if (!w.root.endsWith('/'))
        w.root += '/';
    w.programFile = programFile;
    return w;
}

void Workspace::createFolders() const
{
    QDir().mkpath(root);
    // The archive and extraction folders are not created here; code that writes there must make
    // them.
    for (const QString& d : {configDir(), logDir(), debugDir(), tempDir()})
        QDir().mkpath(d);
}

QString Workspace::setting(const QString& key, const QString& fallback) const
{
    if (!QFileInfo::exists(settingsFile()))
        return fallback;
    QSettings s(settingsFile(), QSettings::IniFormat);
    const QString v = s.value(key).toString().trimmed();
    // A key that is present but blank counts as unset.
    return v.isEmpty() ? fallback : v;
}

QString Workspace::audioConverter() const { return setting(QStringLiteral("audio/converter"), QStringLiteral("sox")); }

bool Workspace::loadComPorts(link::ComPortMap& map) const
{
    // Resetting first means both early returns leave the defaults, not ports from an earlier load.
    map.reset();
    QFile f(comPortsFile());
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    map.loadText(f.readAll());
    return true;
}

bool Workspace::saveComPorts(const link::ComPortMap& map) const
{
    return config::replaceFileAtomically(comPortsFile(), map.text());
}

link::BoardFtpSettings Workspace::boardFtp() const
{
    link::BoardFtpSettings s;
    s.user = setting(QStringLiteral("ftp/user"), QString::fromStdString(factory::value("ftp.user")));
    s.password = QString::fromStdString(factory::value("ftp.password"));
    if (const QString file = setting(QStringLiteral("ftp/password-file")); !file.isEmpty()) {
        QString why;
        // A relative path is taken from the workspace root; an absolute one is used as it stands.
        // If reading fails, the factory password set above remains.
        const auto content =
            files::ReadWholeFile(QDir(root).absoluteFilePath(file), files::kPasswordFileMaxBytes, &why);
        if (content)
            s.password = QString::fromLatin1(
                             files::PasswordLine(std::span<const uint8_t>(
                                 reinterpret_cast<const uint8_t*>(content->constData()), size_t(content->size()))))
                             .trimmed();
        else
            qCWarning(lcApp) << "FTP password file not used:" << why;
    }
    bool ok = false;
    const uint port = setting(QStringLiteral("ftp/port")).toUInt(&ok);
    // The range is tested before narrowing: 70000 would otherwise wrap to port 4464.
    if (ok && port > 0 && port <= 65535)
        s.port = quint16(port);
    return s;
}

WorkspaceLock::WorkspaceLock(const Workspace& workspace, uint32_t waitMs)
{
    QDir().mkpath(workspace.root);
    // O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold the lock
    // after this object is gone.
    fd_ = ::open(QFile::encodeName(workspace.lockFile()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return;
    // LOCK_NB makes each attempt return at once, so waitMs can bound the wait. The lock belongs to
    // this open descriptor, so a second WorkspaceLock in the same process is shut out too.
    auto tryLock = [this] { return ::flock(fd_, LOCK_EX | LOCK_NB) == 0; };
    held_ = tryLock() || waitUntil(tryLock, {waitMs == 0 ? 1u : waitMs, {}}) == WaitResult::Done;
}

WorkspaceLock::~WorkspaceLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // releases the lock with the descriptor
}

}  // namespace tempesta::app
