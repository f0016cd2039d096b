#pragma once
#include <QLockFile>
#include <QString>
#include <memory>

namespace tempesta::app {

// One instance per user session: the lock lives in the session's runtime
// folder. Null when another instance holds it.
std::unique_ptr<QLockFile> acquireSingleInstance(const QString& name = QStringLiteral("tempesta-tool"));

}  // namespace tempesta::app
