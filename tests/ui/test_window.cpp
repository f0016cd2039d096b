// The main window offscreen: its pages, status bar and the site dialog flow.
#include "app/core/single_instance.h"
#include "config/config_file.h"
#include "ui/dialogs/wait_dialog.h"
#include "ui/main_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tempesta;

namespace {

// Types names into the site dialog whenever it waits, one per turn.
void answerSiteDialog(ui::TTempestaWnd& w, QStringList names)
{
    auto* timer = new QTimer(&w);
    QObject::connect(timer, &QTimer::timeout, &w, [&w, timer, names]() mutable {
        auto* d = w.waitDialog();
        if (!d->isVisible() || d->siteAcceptState != 0)
            return;
        if (names.isEmpty()) {
            timer->deleteLater();
            return;
        }
        d->siteName()->setText(names.takeFirst());
        d->siteAccept()->click();
    });
    timer->start(10);
}

}  // namespace

TEST(MainWindow, PagesStatusBarAndSiteDialog)
{
    QTemporaryDir dir;
    link::ScriptedHost host;
    ui::TTempestaWnd w(app::Workspace::at(dir.path()), &host);
    w.show();

    EXPECT_EQ(w.windowTitle(), "Brenworth Tempesta Configuration Program Version 8.05");
    EXPECT_EQ(w.size(), QSize(727, 511));
    const QStringList captions{" Main   ",   "General  ",   "Interfaces ", "Counties  ",  " Events  ",
                               " Radios  ",  " Audio  ",    " Users  ",    "IP Devices ", "Management ",
                               "  Logs    ", " Utilities ", "Debug"};
    ASSERT_EQ(w.pgcMain()->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(w.pgcMain()->tabText(i), captions[i]) << i;
    EXPECT_EQ(w.pgcMain()->isTabVisible(12), TEMPESTA_DEBUG_MODE != 0);
    EXPECT_EQ(w.statusPanel(0)->text(), "Not Connected");
    EXPECT_EQ(w.statusPanel(1)->text(), "System: default_tempesta_config");
    EXPECT_EQ(w.statusPanel(0)->width(), 280);
    EXPECT_FALSE(w.panelConfigChanged()->isVisible());

    // An invalid name keeps the dialog open with the error; a good one adds.
    answerSiteDialog(w, {"x.", "Remote 1"});
    w.click_add_site(false);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "ADD Tempesta System Error");
    EXPECT_EQ(w.tool().siteName(), "Remote 1");
    EXPECT_EQ(w.statusPanel(1)->text(), "System: Remote 1");
    EXPECT_FALSE(w.waitDialog()->isVisible());
    EXPECT_TRUE(w.pgcMain()->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Configs/Remote 1.cfg"));

    // Cancel leaves everything as it was.
    auto* timer = new QTimer(&w);
    QObject::connect(timer, &QTimer::timeout, &w, [&w, timer] {
        if (w.waitDialog()->isVisible() && w.waitDialog()->siteAcceptState == 0) {
            w.waitDialog()->siteCancel()->click();
            timer->stop();
        }
    });
    timer->start(10);
    w.click_add_site(true);
    EXPECT_EQ(w.tool().siteName(), "Remote 1");
    EXPECT_TRUE(w.pgcMain()->isEnabled());

    // A page change saves pending edits once.
    w.tool().markEdited(config::Section::StationMessages);
    EXPECT_TRUE(w.panelConfigChanged()->isVisible());
    w.pgcMain()->setCurrentIndex(3);
    EXPECT_FALSE(w.tool().image().unsavedChanges());
    EXPECT_FALSE(w.tool().image().changed(config::Section::StationMessages));
}

// Every hint in the window and its wait dialog stays up 10 s, the ones set
// with a tool tip today and any control that gets one later.
TEST(MainWindow, HintsStayTenSeconds)
{
    QTemporaryDir dir;
    link::ScriptedHost host;
    ui::TTempestaWnd w(app::Workspace::at(dir.path()), &host);
    int withTip = 0;
    for (QWidget* root : {static_cast<QWidget*>(&w), static_cast<QWidget*>(w.waitDialog())}) {
        for (QWidget* c : root->findChildren<QWidget*>()) {
            EXPECT_EQ(c->toolTipDuration(), 10000)
                << c->metaObject()->className() << " " << c->objectName().toStdString();
            withTip += c->toolTip().isEmpty() ? 0 : 1;
        }
    }
    EXPECT_GT(withTip, 0);
}

TEST(MainWindow, ClosingWithTheReminderAsksAndNoKeepsTheStrip)
{
    QTemporaryDir dir;
    link::ScriptedHost host;
    ui::TTempestaWnd w(app::Workspace::at(dir.path()), &host);
    w.show();
    w.tool().markEdited(config::Section::AudioConfig);
    host.answers.push_back(link::OperatorHost::Answer::No);
    EXPECT_FALSE(w.PromptUploadChanges());
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Configuration Changes Must Be Uploaded to the Encoder/Decoder");
    EXPECT_TRUE(w.panelConfigChanged()->isVisible());
    w.close();
    EXPECT_FALSE(w.tool().image().unsavedChanges());
}

TEST(SingleInstance, ASecondInstanceIsRefused)
{
    auto first = app::acquireSingleInstance("tempesta-test-instance");
    ASSERT_TRUE(first);
    EXPECT_FALSE(app::acquireSingleInstance("tempesta-test-instance"));
    first.reset();
    EXPECT_TRUE(app::acquireSingleInstance("tempesta-test-instance"));
}
