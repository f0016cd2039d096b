#include "app/core/single_instance.h"
#include "app/core/workspace.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFileInfo>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    // Configuration files hold scrambled passwords: everything the tool
    // creates is for its owner's eyes only.
    ::umask(077);
    const auto instance = tempesta::app::acquireSingleInstance();
    if (!instance)
        return 0;   // another instance runs in this session

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tempesta Management Tool"));
    const QString programDir = QFileInfo(QApplication::applicationFilePath()).absolutePath();
    auto ws = tempesta::app::Workspace::at(tempesta::app::Workspace::resolveRoot(programDir),
                                           QApplication::applicationFilePath());
    tempesta::ui::TTempestaWnd window(ws);
    window.show();
    return app.exec();
}
