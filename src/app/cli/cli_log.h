#pragma once
// tempesta-cli log: render older log records as text, download a site's
// event log, erase the unit's log, and name the site's event log file.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tempesta::cli {

extern const char kLogHelp[];

// args: what follows "log". Exit 0 success, 1 failure (message on stderr),
// 2 bad usage.
int logCommand(const QString& workspaceRoot, const QStringList& args);
int logCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& out, QByteArray& err);

}  // namespace tempesta::cli
