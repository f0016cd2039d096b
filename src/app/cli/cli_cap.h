#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tempesta::cli {

// tempesta-cli cap send: a CAP-derived alert with its texts and audio.
int capCommand(const QString& workspaceRoot, const QStringList& args);
int capCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& out, QByteArray& err);

}  // namespace tempesta::cli
