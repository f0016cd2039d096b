#include "app/core/single_instance.h"
#include "app/core/workspace.h"
#include "ui/main_window.h"

#include "ui/app_icon.h"
#include "ui/screenshots.h"

#include <QApplication>

#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <sys/stat.h>

#include <exception>

namespace {

// The last boundary: every operation catches what its decoders throw, but
// should one slip through, the operator sees a message and the window (with
// its unsaved edits) stays, instead of the program ending inside a handler.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            QMessageBox::critical(
                nullptr, QStringLiteral("Tempesta Management Tool"),
                QStringLiteral("The operation stopped on damaged data:\n%1").arg(QString::fromLocal8Bit(e.what())));
            return false;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Configuration files hold scrambled passwords: everything the tool
    // creates is for its owner's eyes only.
    ::umask(077);
    QString noPrivateFolder;
    const auto instance = tempesta::app::acquireSingleInstance(QStringLiteral("tempesta-tool"), &noPrivateFolder);
    if (!instance && !noPrivateFolder.isEmpty()) {
        // Said on stderr: the window's application does not exist yet.
        std::fprintf(stderr, "tempesta: cannot start: %s\n", qPrintable(noPrivateFolder));
        return 1;
    }
    if (!instance)
        return 0;  // another instance runs in this session

    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tempesta Management Tool"));
    // The title bar and the task bar show the program's own icon; the desktop
    // file name ties the window to the installed menu entry.
    QApplication::setWindowIcon(tempesta::ui::AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("tempesta"));
    const QString programDir = QFileInfo(QApplication::applicationFilePath()).absolutePath();
    auto ws = tempesta::app::Workspace::at(tempesta::app::Workspace::resolveRoot(programDir),
                                           QApplication::applicationFilePath());
    tempesta::ui::TTempestaWnd window(ws);
    window.show();
    // Pictures for the documentation, then out.
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--screenshots")); at > 0) {
        const QString folder = app.arguments().value(at + 1);
        const int n = folder.isEmpty() ? -1 : tempesta::ui::SaveScreenshots(window, folder);
        std::fprintf(n > 0 ? stdout : stderr, "%d pictures in %s\n", n, qPrintable(folder));
        return n > 0 ? 0 : 1;
    }
    return app.exec();
}
