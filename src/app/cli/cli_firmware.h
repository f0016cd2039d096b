#pragma once
// tempesta-cli firmware: look into a firmware package and take files out of it.
#include <QByteArray>
#include <QStringList>

namespace tempesta::cli {

extern const char kFirmwareHelp[];

// args: what follows "firmware". Exit 0 success, 1 failure (message on
// stderr), 2 bad usage.
int firmwareCommand(const QString& workspaceRoot, const QStringList& args);
int firmwareCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& out, QByteArray& err);

}  // namespace tempesta::cli
