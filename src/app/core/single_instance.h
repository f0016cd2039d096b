#pragma once
#include <QLockFile>
#include <QString>
#include <memory>

namespace tempesta::app {

// The folder the lock lives in: $XDG_RUNTIME_DIR, else Qt's per-user runtime
// folder. Either must be a real folder (not a link) owned by this user with
// mode 0700, or another user could create the lock first and keep the tool
// from starting. Empty, with the reason in `error`, when it is not.
QString PrivateRuntimeDir(QString* error);

// One instance per user session: the lock lives in the private runtime
// folder. Null when another instance holds it, or (with `error` set) when
// there is no private folder to hold it in.
std::unique_ptr<QLockFile> acquireSingleInstance(const QString& name = QStringLiteral("tempesta-tool"),
                                                 QString* error = nullptr);

}  // namespace tempesta::app
