#pragma once
// tempesta-cli tools: the engineering tools of the Debug page - memory dumps
// over the four interfaces, the ROM image builder and the location table
// sources.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tempesta::cli {

extern const char kToolsHelp[];

// args: what follows "tools". Exit 0 success, 1 failure (one line on
// stderr), 2 bad usage.
int toolsCommand(const QString& workspaceRoot, const QStringList& args);
int toolsCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& out, QByteArray& err);

}  // namespace tempesta::cli
