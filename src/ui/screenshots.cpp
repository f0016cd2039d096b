#include "ui/screenshots.h"

#include "ui/main_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>

namespace tempesta::ui {

namespace {

QString FileName(int n, const QString& caption)
{
    QString name = caption.simplified().toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("%1-%2.png").arg(n, 2, 10, QLatin1Char('0')).arg(name);
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

}  // namespace

int SaveScreenshots(TTempestaWnd& window, const QString& folder)
{
    if (!QDir().mkpath(folder))
        return -1;
    QTabWidget* pages = window.pgcMain();
    int written = 0;
    for (int i = 0; i < pages->count(); ++i) {
        if (!pages->isTabVisible(i))
            continue;
        pages->setCurrentIndex(i);
        Settle();
        if (window.grab().save(QDir(folder).filePath(FileName(written + 1, pages->tabText(i)))))
            ++written;
        // Pages with tabs of their own show each of them too.
        for (QTabWidget* inner : pages->widget(i)->findChildren<QTabWidget*>()) {
            for (int j = 0; j < inner->count(); ++j) {
                inner->setCurrentIndex(j);
                Settle();
                const QString caption = pages->tabText(i) + QLatin1Char(' ') + inner->tabText(j);
                if (window.grab().save(QDir(folder).filePath(FileName(written + 1, caption))))
                    ++written;
            }
        }
    }
    pages->setCurrentIndex(0);
    return written;
}

}  // namespace tempesta::ui
