// The Main page's connection controls and the unit utilities against the
// simulated unit over loopback TCP.
#include "config/main_config.h"
#include "link/device_link.h"
#include "sim_unit.h"
#include "ui/dialogs/wait_dialog.h"
#include "ui/main_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tempesta;

// Runs the main window against a simulated unit, once over loopback TCP and once over a
// pseudo-terminal. Each test builds a fresh workspace in a temporary directory, sets the device
// text and password, and only then clicks connect, because the later commands need an open link.
// Results are read from three places: the unit's own state, the window's labels, and the messages
// collected by the scripted host. The second test also drives the device selection dialog from a
// timer while the selection call is still running.
TEST(MainWindowLink, ConnectReadsIdentityAndUtilitiesReachTheUnit)
{
    sim::SimUnit unit;
    ASSERT_TRUE(unit.listenTcp());
    QTemporaryDir dir;
    link::ScriptedHost host;
    ui::TTempestaWnd w(app::Workspace::at(dir.path()), &host);
    w.show();

    // Typing the connection settings keeps MainInfo current (no reminder:
    // they are the tool's own settings).
    w.editCommIp()->setText("127.0.0.1");
    w.spinCommTcpPort()->setValue(unit.tcpPort());
    w.editCommPassword()->setText("1234");
    w.cbRememberPassword()->setChecked(true);
    const auto mainInfo = w.tool().image().record(config::Section::MainInfo);
    EXPECT_EQ(config::main_info::tcpPort(mainInfo), unit.tcpPort());
    EXPECT_EQ(config::main_info::password(mainInfo), "1234");
    EXPECT_TRUE(w.tool().image().changed(config::Section::MainInfo));
    EXPECT_FALSE(w.panelConfigChanged()->isVisible());

    // An Ethernet device text, as SELECT with ETHERNET stores it.
    config::main_info::setDeviceText(w.tool().image().record(config::Section::MainInfo), "Ethernet TCP Port");
    // Storing the text in the record and applying it to the link are two separate steps. Here the
    // test does both by hand, since it bypasses SELECT.
    w.deviceLink().ApplyDeviceText("Ethernet TCP Port");

    w.ConnectClick();
    ASSERT_TRUE(w.deviceLink().connected()) << (host.shown.empty() ? "" : host.shown.back().text.toStdString());
    EXPECT_EQ(w.statusPanel(0)->text(), QStringLiteral("Connected to Ethernet TCP Port %1").arg(unit.tcpPort()));
    EXPECT_EQ(w.labelManualMode()->text(), "Automatic Mode");
    EXPECT_TRUE(w.pgcMain()->isEnabled());

    w.click_endec_mode(true);
    EXPECT_TRUE(unit.manualMode());
    EXPECT_EQ(w.labelManualMode()->text(), "Manual Mode");
    EXPECT_TRUE(w.pgcMain()->isEnabled());

    // Emptied so that the count of one below covers just the message from the time request.
    host.shown.clear();
    w.click_get_time();
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_TRUE(host.shown[0].text.startsWith("Current Encoder/Decoder Time: ")) << host.shown[0].text.toStdString();

    w.btnAboutClick(true);
    EXPECT_TRUE(w.pnlAbout()->isVisible());
    EXPECT_TRUE(w.memoAbout()->toPlainText().startsWith("Tempesta Version 8.05, Unique Identifier = "))
        << w.memoAbout()->toPlainText().toStdString();
    w.btnAboutClick(false);
    EXPECT_FALSE(w.pnlAbout()->isVisible());

    // A wrong password: the logon failure is shown and the pages come back.
    w.editCommPassword()->setText("9999");
    host.shown.clear();
    // The link is still open from the first logon, so this failure shows that the password field
    // is read again for a later command. The unit staying in manual mode proves that the refused
    // request had no effect.
    w.click_endec_mode(false);
    EXPECT_TRUE(unit.manualMode());
    ASSERT_FALSE(host.shown.empty());
    EXPECT_TRUE(w.pgcMain()->isEnabled());

    w.click_disconnect();
    EXPECT_FALSE(w.deviceLink().connected());
}

TEST(MainWindowLink, SerialLinkThroughThePortMapAndEthernetThroughSelect)
{
    sim::SimUnit unit;
    const QString pty = unit.openSerialPty();
    ASSERT_FALSE(pty.isEmpty());
    QTemporaryDir dir;
    link::ScriptedHost host;
    ui::TTempestaWnd w(app::Workspace::at(dir.path()), &host);
    w.show();

    // COM9 opens the unit's pseudo-terminal; the site keeps "Direct to COM9".
    ASSERT_TRUE(w.ports().setPath(9, pty));
    // The number in the text must match the port mapped above: 9 leads to the pseudo-terminal
    // path, and the status panel then reports COM 9.
    config::main_info::setDeviceText(w.tool().image().record(config::Section::MainInfo), "Direct to COM9");
    w.deviceLink().ApplyDeviceText("Direct to COM9");
    w.editCommPassword()->setText("1234");
    w.ConnectClick();
    ASSERT_TRUE(w.deviceLink().connected()) << (host.shown.empty() ? "" : host.shown.back().text.toStdString());
    EXPECT_TRUE(w.statusPanel(0)->text().startsWith("COM 9 Connected at ")) << w.statusPanel(0)->text().toStdString();
    w.click_endec_mode(true);
    EXPECT_TRUE(unit.manualMode());
    w.click_disconnect();
    EXPECT_EQ(w.statusPanel(0)->text(), "COM Not Connected");

    // SELECT with ETHERNET: the link type panel, then the device text is stored.
    auto* timer = new QTimer(&w);
    // The selection call returns only after its dialog is answered, so the answer has to come from
    // a timer started beforehand. Ticks that find the dialog hidden do nothing and try again 10 ms
    // later.
    QObject::connect(timer, &QTimer::timeout, &w, [&w, timer] {
        auto* d = w.waitDialog();
        if (!d->isVisible())
            return;
        // The link type is chosen before ACCEPT is pressed, as the click submits whatever is
        // selected at that moment.
        for (auto* r : d->findChildren<QRadioButton*>())
            if (r->text() == "ETHERNET")
                r->setChecked(true);
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->text() == "ACCEPT" && b->isVisible())
                b->click();
        // Stopping here means the dialog is answered once.
        timer->stop();
    });
    timer->start(10);
    // Earlier steps may have left the section marked as changed. Clearing the mark makes the check
    // below prove that SELECT itself set it.
    w.tool().image().clearChanged(config::Section::MainInfo);
    w.click_select_comm_dev();
    EXPECT_EQ(w.editCommDevice()->text(), "Ethernet TCP Port");
    EXPECT_EQ(config::main_info::deviceText(w.tool().image().record(config::Section::MainInfo)), "Ethernet TCP Port");
    EXPECT_TRUE(w.tool().image().changed(config::Section::MainInfo));
    EXPECT_EQ(w.deviceLink().kind(), link::LinkKind::Tcp);
    EXPECT_TRUE(w.pgcMain()->isEnabled());
}
