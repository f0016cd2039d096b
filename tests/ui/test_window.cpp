// The main window offscreen: its pages, status bar and the site dialog flow.
#include "app/core/single_instance.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/main_config.h"
#include "ui/dialogs/wait_dialog.h"
#include "ui/main_window.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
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
    // The window owns the timer, so it dies with the window even if the dialog never waits again
    // after the last name.
    auto* timer = new QTimer(&w);
    // The lambda holds its own copy of the list, and mutable lets each turn take a name off it.
    QObject::connect(timer, &QTimer::timeout, &w, [&w, timer, names]() mutable {
        auto* d = w.waitDialog();
        // A tick does nothing while the dialog is hidden or already has an answer pending, so no
        // name is spent on a dialog that isn't waiting.
        if (!d->isVisible() || d->siteAcceptState != 0)
            return;
        // With its names used up the timer idles until the dialog next waits, then deletes itself
        // without clicking. That lets a test call this helper again: the old timer bows out and
        // the new one answers.
        if (names.isEmpty()) {
            timer->deleteLater();
            return;
        }
        d->siteName()->setText(names.takeFirst());
        d->siteAccept()->click();
    });
    // Start this before click_add_site: the checks right after that call rely on the dialog having
    // been answered while the call was still running.
    timer->start(10);
}

}  // namespace

TEST(MainWindow, PagesStatusBarAndSiteDialog)
{
    QTemporaryDir dir;
    link::ScriptedHost host;
    // Declared last, the window is destroyed first, while the host it points to and the directory
    // it writes in still exist.
    ui::TTempestaWnd w(app::Workspace::at(dir.path()), &host);
    // A child widget's isVisible() is false until its window is shown, so the strip checks below
    // mean something only after this.
    w.show();

    EXPECT_EQ(w.windowTitle(), "Brenworth Tempesta Configuration Program Version 8.05");
    EXPECT_EQ(w.size(), QSize(727, 511));
    // The padding spaces are part of the tab text and are compared exactly.
    const QStringList captions{" Main   ",   "General  ",   "Interfaces ", "Counties  ",  " Events  ",
                               " Radios  ",  " Audio  ",    " Users  ",    "IP Devices ", "Management ",
                               "  Logs    ", " Utilities ", "Debug"};
    ASSERT_EQ(w.pgcMain()->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(w.pgcMain()->tabText(i), captions[i]) << i;
    // The Debug tab is always present, so the count and indexes stay the same in both builds; only
    // its visibility follows TEMPESTA_DEBUG_MODE.
    EXPECT_EQ(w.pgcMain()->isTabVisible(12), TEMPESTA_DEBUG_MODE != 0);
    EXPECT_EQ(w.statusPanel(0)->text(), "Not Connected");
    EXPECT_EQ(w.statusPanel(1)->text(), "System: default_tempesta_config");
    EXPECT_EQ(w.statusPanel(0)->width(), 280);
    EXPECT_FALSE(w.panelConfigChanged()->isVisible());

    // An invalid name keeps the dialog open with the error; a good one adds.
    answerSiteDialog(w, {"x.", "Remote 1"});
    // Two turns run inside this call: "x." puts one error in host.shown and leaves the dialog
    // waiting, then "Remote 1" is accepted. Hence exactly one message below.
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
    // Clicks Cancel once and stops. The timer left from the two names above has none left, so it
    // can't answer this dialog.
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
    // The page change is the trigger for the save, which clears both the image's unsaved flag and
    // the section's own changed mark.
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
    // findChildren reaches every level below a root but leaves out the root itself.
    for (QWidget* root : {static_cast<QWidget*>(&w), static_cast<QWidget*>(w.waitDialog())}) {
        for (QWidget* c : root->findChildren<QWidget*>()) {
            // Checked on widgets without a tip too, because Qt's default duration of -1 depends on
            // the length of the text and would apply to a tip added later.
            EXPECT_EQ(c->toolTipDuration(), 10000)
                << c->metaObject()->className() << " " << c->objectName().toStdString();
            withTip += c->toolTip().isEmpty() ? 0 : 1;
        }
    }
    // Shows that the loop met real tips and not just widgets without one.
    EXPECT_GT(withTip, 0);
}

TEST(MainWindow, ClosingWithTheReminderAsksAndNoKeepsTheStrip)
{
    QTemporaryDir dir;
    link::ScriptedHost host;
    ui::TTempestaWnd w(app::Workspace::at(dir.path()), &host);
    w.show();
    w.tool().markEdited(config::Section::AudioConfig);
    // Answers are queued before the call that asks, since the test gets no turn while the question
    // is up.
    host.answers.push_back(link::OperatorHost::Answer::No);
    EXPECT_FALSE(w.PromptUploadChanges());
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Configuration Changes Must Be Uploaded to the Encoder/Decoder");
    EXPECT_TRUE(w.panelConfigChanged()->isVisible());
    // Answering No declines the upload, not the save: after closing, the edit no longer counts as
    // unsaved.
    w.close();
    EXPECT_FALSE(w.tool().image().unsavedChanges());
}

TEST(MainWindow, CancelAtTheCloseQuestionKeepsTheWindowAndTheUnsentChanges)
{
    QTemporaryDir dir;
    link::ScriptedHost host;
    ui::TTempestaWnd w(app::Workspace::at(dir.path()), &host);
    w.show();
    w.tool().markEdited(config::Section::AudioConfig);
    // Read after the edit is marked and before the close, so a difference can only come from the
    // close. An unreadable file gives an empty array here.
    const QByteArray before = [&] {
        QFile f(w.tool().configPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    host.answers.push_back(link::OperatorHost::Answer::Cancel);
    // QWidget::close() returns false when the window refuses the close event.
    EXPECT_FALSE(w.close());
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Configuration Changes Must Be Uploaded to the Encoder/Decoder");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.panelConfigChanged()->isVisible());
    EXPECT_TRUE(w.tool().reminderVisible());
    EXPECT_TRUE(w.tool().image().unsavedChanges());
    EXPECT_TRUE(w.tool().image().changed(config::Section::AudioConfig));
    // Nothing of the end of the run happened: the site's file is untouched.
    QFile f(w.tool().configPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Let go of the file before the next close saves the site, as an open handle can block a write
    // on some platforms.
    f.close();

    // Asked again, No closes as before: without programming, changes saved.
    host.answers.push_back(link::OperatorHost::Answer::No);
    EXPECT_TRUE(w.close());
    // The list is not cleared in between, so two means one question for each close.
    EXPECT_EQ(host.shown.size(), 2u);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.tool().image().unsavedChanges());
}

TEST(MainWindow, WithNothingUnsentClosingAsksNothing)
{
    QTemporaryDir dir;
    link::ScriptedHost host;
    ui::TTempestaWnd w(app::Workspace::at(dir.path()), &host);
    w.show();
    // If a question did come up, this Cancel would keep the window open and fail the checks below.
    host.answers.push_back(link::OperatorHost::Answer::Cancel);
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(host.shown.empty());
}

TEST(MainWindow, AddSiteCopiesTheConnectionWithoutThePasswordAndSaysFromWhere)
{
    QTemporaryDir dir;
    link::ScriptedHost host;
    ui::TTempestaWnd w(app::Workspace::at(dir.path()), &host);
    w.show();
    answerSiteDialog(w, {"Ridge"});
    w.click_add_site(false);
    ASSERT_EQ(w.tool().siteName(), "Ridge");
    w.editCommIp()->setText("10.0.2.7");
    w.cbRememberPassword()->setChecked(true);
    w.editCommPassword()->setText("ridgeSecret9");
    // Leaving the page saves what was typed into Ridge, so the password is in its file before
    // Valley is made from it.
    w.pgcMain()->setCurrentIndex(1);
    w.pgcMain()->setCurrentIndex(0);

    answerSiteDialog(w, {"Valley"});
    w.click_add_site(false);
    ASSERT_EQ(w.tool().siteName(), "Valley");

    // Loaded into a fresh image, so the checks see what was written to disk and not what the
    // window holds in memory.
    config::ConfigImage valley;
    ASSERT_NE(config::loadConfigFile(valley, dir.path() + "/Configs/Valley.cfg"), config::FileFormat::None);
    const auto v = valley.record(config::Section::MainInfo);
    EXPECT_EQ(config::main_info::password(v), "");
    EXPECT_FALSE(config::main_info::rememberPassword(v));
    EXPECT_EQ(text::ipv4ToText(config::main_info::ipAddress(v)), "10.0.2.7");
    // Searches the whole file, so a plain copy of the password outside its own field would be
    // found as well.
    QFile raw(dir.path() + "/Configs/Valley.cfg");
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("ridgeSecret9"));

    // The fields show the copy: the address, but no password to send.
    EXPECT_EQ(w.editCommIp()->text(), "10.0.2.7");
    EXPECT_TRUE(w.editCommPassword()->text().isEmpty());
    EXPECT_FALSE(w.cbRememberPassword()->isChecked());
    // The whole address is selected, so typing replaces it.
    EXPECT_EQ(w.editCommIp()->selectedText(), "10.0.2.7");
    // The field the window gives the keyboard back to.
    EXPECT_EQ(w.focusWidget(), w.editCommIp());
    const QString note = w.statusBar()->currentMessage();
    EXPECT_TRUE(note.contains("Ridge")) << note.toStdString();
    EXPECT_FALSE(note.contains("ridgeSecret9"));

    // The source keeps its remembered password.
    config::ConfigImage ridge;
    ASSERT_NE(config::loadConfigFile(ridge, dir.path() + "/Configs/Ridge.cfg"), config::FileFormat::None);
    EXPECT_EQ(config::main_info::password(ridge.record(config::Section::MainInfo)), "ridgeSecret9");
}

TEST(MainWindow, ModifyingASiteLeavesNoCopyNote)
{
    QTemporaryDir dir;
    link::ScriptedHost host;
    ui::TTempestaWnd w(app::Workspace::at(dir.path()), &host);
    w.show();
    answerSiteDialog(w, {"Ridge"});
    w.click_add_site(false);
    // Adding Ridge may leave a message of its own; cleared here, anything found at the end comes
    // from the modification.
    w.statusBar()->clearMessage();
    answerSiteDialog(w, {"Ridge North"});
    w.click_add_site(true);
    ASSERT_EQ(w.tool().siteName(), "Ridge North");
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());
}

TEST(MainWindow, ImportListsTheConnectionSettingsItChanged)
{
    QTemporaryDir dir;
    link::ScriptedHost host;
    ui::TTempestaWnd w(app::Workspace::at(dir.path()), &host);
    w.show();
    answerSiteDialog(w, {"Ridge"});
    w.click_add_site(false);
    // This is a view into the live image, which the import overwrites, so the device and port are
    // copied out first.
    const auto mine = w.tool().image().record(config::Section::MainInfo);
    const std::string device = config::main_info::deviceText(mine);
    const uint16_t port = config::main_info::tcpPort(mine);
    // With equal ports the import would have no port change to list.
    ASSERT_NE(port, 4200);

    config::ConfigImage foreign;
    config::SetAllDefaults(foreign);
    auto f = foreign.record(config::Section::MainInfo);
    config::main_info::setDeviceText(f, device);
    config::main_info::setIpAddress(f, text::ipv4FromText("10.0.9.9"));
    config::main_info::setTcpPort(f, 4200);
    config::main_info::setTelephone(f, "911");
    config::main_info::setRememberPassword(f, true);
    config::main_info::setPassword(f, "foreignPw1");
    // Both COM ports and the device are set to the site's own values, so they must be missing from
    // the list of changes.
    config::main_info::setComPort(f, config::main_info::comPort(mine));
    config::main_info::setModemComPort(f, config::main_info::modemComPort(mine));
    ASSERT_TRUE(config::SaveConfigFile(foreign, dir.path() + "/foreign.cfg"));

    // Drops earlier messages so that the count and index 0 refer to the import alone.
    host.shown.clear();
    host.fileNames.push_back(dir.path() + "/foreign.cfg");
    w.click_import_config(false);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Configuration Imported");
    const QString text = host.shown[0].text;
    // Built from its code point, so the match doesn't depend on the encoding of this source file.
    const QString arrow = QString(QChar(0x2192));
    EXPECT_TRUE(text.contains("IP Address: 0.0.0.0 " + arrow + " 10.0.9.9")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString("TCP Port: %1 %2 4200").arg(port).arg(arrow))) << text.toStdString();
    EXPECT_TRUE(text.contains("Telephone: (none) " + arrow + " 911")) << text.toStdString();
    EXPECT_TRUE(text.contains("Remember Password: No " + arrow + " Yes")) << text.toStdString();
    // A password change is told only as remembered or not, never by its value.
    EXPECT_TRUE(text.contains("Password: none remembered " + arrow + " remembered")) << text.toStdString();
    EXPECT_FALSE(text.contains("foreignPw1"));
    // Settings that are the same are not listed.
    EXPECT_FALSE(text.contains("Device:")) << text.toStdString();
    EXPECT_FALSE(text.contains("COM Port:")) << text.toStdString();

    // The same file again changes nothing, and says so.
    host.shown.clear();
    host.fileNames.push_back(dir.path() + "/foreign.cfg");
    w.click_import_config(false);
    ASSERT_EQ(host.shown.size(), 1u);
    // The site now holds the foreign values, so comparing old with new finds no difference.
    EXPECT_EQ(host.shown[0].text, "The imported configuration did not change any connection settings.");
}

TEST(SingleInstance, ASecondInstanceIsRefused)
{
    // The returned object holds the claim on the name for as long as it lives.
    auto first = app::acquireSingleInstance("tempesta-test-instance");
    ASSERT_TRUE(first);
    EXPECT_FALSE(app::acquireSingleInstance("tempesta-test-instance"));
    // Gives up the claim, after which the same name can be acquired again.
    first.reset();
    EXPECT_TRUE(app::acquireSingleInstance("tempesta-test-instance"));
}
