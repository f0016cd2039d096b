#pragma once
// tempesta-cli audio: check a WAV file and convert it to the unit's raw audio.
#include <QByteArray>
#include <QStringList>

namespace tempesta::cli {

extern const char kAudioHelp[];

// args: what follows "audio". Exit 0 success, 1 failure (message on stderr),
// 2 bad usage.
int audioCommand(const QString& workspaceRoot, const QStringList& args);
int audioCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& out, QByteArray& err);

}  // namespace tempesta::cli
