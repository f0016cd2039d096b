#include "app/core/workspace.h"

#include <QDir>
#include <QFileInfo>

namespace tempesta::app {

QString Workspace::resolveRoot(const QString& programDir)
{
    QString root = qEnvironmentVariable(kWorkspaceEnv);
    if (root.isEmpty() && !programDir.isEmpty() && QFileInfo::exists(programDir + "/" + kPortableMarker))
        root = programDir;
    if (root.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty() || !QDir::isAbsolutePath(data))
            data = QDir::homePath() + "/.local/share";
        root = data + "/tempesta";
    }
    root = QDir::cleanPath(QDir(root).absolutePath());
    if (!root.endsWith('/'))
        root += '/';
    return root;
}

Workspace Workspace::at(const QString& root, const QString& programFile)
{
    Workspace w;
    w.root = QDir::cleanPath(QDir(root).absolutePath());
    if (!w.root.endsWith('/'))
        w.root += '/';
    w.programFile = programFile;
    return w;
}

void Workspace::createFolders() const
{
    QDir().mkpath(root);
    for (const QString& d : {configDir(), logDir(), debugDir()})
        QDir().mkpath(d);
}

}  // namespace tempesta::app
