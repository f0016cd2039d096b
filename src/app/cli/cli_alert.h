#pragma once
// tempesta-cli alert send | eom | abort | trigger: the encoder page's and
// the Utilities page's alert controls against a site's unit.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tempesta::cli {

extern const char kAlertHelp[];

int alertCommand(const QString& workspaceRoot, const QStringList& args);
int alertCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& out, QByteArray& err);

}  // namespace tempesta::cli
