#pragma once
// tempesta-cli srec: check an S-record file the way the FLASH tool does
// before it erases anything.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tempesta::cli {

extern const char kSrecHelp[];

// args: what follows "srec". Exit 0 valid, 1 invalid or unreadable (rule and
// line on stderr), 2 bad usage.
int srecCommand(const QString& workspaceRoot, const QStringList& args);
int srecCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& out, QByteArray& err);

}  // namespace tempesta::cli
