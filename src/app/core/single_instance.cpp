#include "app/core/single_instance.h"

#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace tempesta::app {

QString PrivateRuntimeDir(QString* error)
{
    auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    // Qt makes its fallback folder (in the temporary folder, named after the
    // user) with mode 0700 and gives nothing when another user owns it; the
    // checks below hold for both sources all the same, since a fallback that
    // was there first, or a variable that names a shared folder, must not be
    // trusted either.
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        return refuse(
            QStringLiteral("there is no private runtime folder (XDG_RUNTIME_DIR is not set and the "
                           "fallback folder belongs to another user)"));
    struct stat st {};
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0)
        return refuse(QStringLiteral("the runtime folder %1 does not exist").arg(dir));
    if (!S_ISDIR(st.st_mode))
        return refuse(QStringLiteral("the runtime folder %1 is not a folder").arg(dir));
    if (st.st_uid != ::getuid())
        return refuse(QStringLiteral("the runtime folder %1 belongs to another user").arg(dir));
    if ((st.st_mode & 07777) != 0700)
        return refuse(QStringLiteral("the runtime folder %1 is open to other users (mode %2, not 0700)")
                          .arg(dir, QString::number(st.st_mode & 07777, 8)));
    return dir;
}

std::unique_ptr<QLockFile> acquireSingleInstance(const QString& name, QString* error)
{
    const QString dir = PrivateRuntimeDir(error);
    if (dir.isEmpty())
        return nullptr;
    auto lock = std::make_unique<QLockFile>(QStringLiteral("%1/%2-%3.lock").arg(dir, name).arg(::getuid()));
    // A lock left by a crashed instance is taken over (QLockFile checks the pid).
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

}  // namespace tempesta::app
