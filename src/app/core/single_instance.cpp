#include "app/core/single_instance.h"

#include <QDir>
#include <unistd.h>

namespace tempesta::app {

std::unique_ptr<QLockFile> acquireSingleInstance(const QString& name)
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    auto lock = std::make_unique<QLockFile>(QStringLiteral("%1/%2-%3.lock").arg(dir, name).arg(::getuid()));
    // A lock left by a crashed instance is taken over (QLockFile checks the pid).
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

}  // namespace tempesta::app
