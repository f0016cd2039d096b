#pragma once
// tempesta-cli config retrieve | program | diff: the configuration transfer
// runs of the window, headless, against a site's unit.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tempesta::cli {

extern const char kTransferHelp[];

// True for the subcommands handled here.
bool isTransferCommand(const QString& subcommand);
// args: what follows "config". Exit 0 success, 1 failure, 2 bad usage,
// 3 (diff) the unit differs, 4 (program) programmed but the read-back differs.
int transferCommand(const QString& workspaceRoot, const QStringList& args);
int transferCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& out, QByteArray& err);

}  // namespace tempesta::cli
