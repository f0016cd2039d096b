#pragma once
// tempesta-cli unit: the unit's identity and clock, setting its clock and its
// automatic or manual mode, over the site's own connection settings.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tempesta::cli {

extern const char kUnitHelp[];

// args: what follows "unit". Prints JSON on success. Exit 0 success, 1
// failure (one line on stderr), 2 bad usage.
int unitCommand(const QString& workspaceRoot, const QStringList& args);
// The same, with what would go to stdout and stderr collected instead.
int unitCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& out, QByteArray& err);

}  // namespace tempesta::cli
