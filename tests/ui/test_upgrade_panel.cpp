// The guided firmware upgrade panel against the simulated unit over loopback
// TCP: what stops a start, the screens from the notice to the report with
// the application programmed into the unit's flash, the links screen's
// rules, the advanced selection and the window that will not close while
// the panel is up.
#include "common/wait.h"
#include "config/main_config.h"
#include "firmware/package.h"
#include "firmware/upgrade.h"
#include "link/device_link.h"
#include "sim_boot_loader.h"
#include "sim_unit.h"
#include "ui/dialogs/port_select_dialog.h"
#include "ui/main_window.h"
#include "ui/pages/upgrade_panel.h"
#include "ui/pages/utilities_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tempesta;
namespace fw = tempesta::firmware;
namespace up = tempesta::firmware::upgrade;
namespace texts = tempesta::ui::upgrade_panel;
using Answer = link::OperatorHost::Answer;
using Bytes = std::vector<uint8_t>;
using Screen = ui::UpgradePanel::Screen;

namespace {

constexpr uint32_t kLongWaitMs = 60000;
constexpr uint32_t kNewApplication = 0x00080007;  // the unit runs 8.05
constexpr char kNotice[] = "Test package notice\r\nRead this before the upgrade.";

bool WaitFor(const std::function<bool()>& done) { return waitUntil(done, {kLongWaitMs, {}}) == WaitResult::Done; }

// The memo holds one line per CR LF of the texts.
QString Plain(const char* text)
{
    return QString::fromLatin1(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// An image behind the head the simulated boot loader starts, then bytes
// that differ from their neighbours.
Bytes Image(const char* tag, uint32_t version, size_t size)
{
    const auto head = sim::ImageHead(tag, version, uint32_t(size));
    Bytes b(head.begin(), head.end());
    for (size_t i = b.size(); i < size; ++i)
        b.push_back(uint8_t(i * 7 + 3));
    return b;
}

class UpgradePanelTest : public ::testing::Test {
protected:
    QTemporaryDir dir;  // the workspace, which is the program folder too
    link::ScriptedHost host;
    sim::SimUnit unit;
    std::unique_ptr<ui::TTempestaWnd> w;
    const Bytes image = Image("Aur+", kNewApplication, 4096);

    void SetUp() override
    {
        ASSERT_TRUE(unit.listenTcp());
        // No package rides on a program file that is not there.
        w = std::make_unique<ui::TTempestaWnd>(app::Workspace::at(dir.path(), dir.filePath("no-such-program")), &host);
        w->show();
        w->editCommIp()->setText("127.0.0.1");
        w->spinCommTcpPort()->setValue(unit.tcpPort());
        w->editCommPassword()->setText("1234");
        setDevice(link::kEthernetDeviceText);
        panel().setPacing({10, 0});
        w->pgcMain()->setCurrentWidget(w->utilitiesPage());
    }

    ui::UpgradePanel& panel() { return *w->upgradePanel(); }
    QString memo() { return panel().memo()->toPlainText(); }
    int tag() { return panel().continueButton()->property("tag").toInt(); }

    void setDevice(const QString& text)
    {
        config::main_info::setDeviceText(w->tool().image().record(config::Section::MainInfo), text.toStdString());
        w->deviceLink().ApplyDeviceText(text);
        w->editCommDevice()->setText(text);
    }
    void setSiteComPort(int n)
    {
        config::main_info::setComPort(w->tool().image().record(config::Section::MainInfo), uint16_t(n));
    }

    void writePackage()
    {
        fw::PackageFileSpec app;
        app.tag = {'A', 'u', 'r', '+'};
        app.versionMajor = uint8_t(kNewApplication >> 16);
        app.versionMinor = uint8_t(kNewApplication & 0xFF);
        app.name = "tempesta_app.bin";
        app.data = QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
        QFile f(w->tool().workspace().root + fw::package::kPackageFileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fw::BuildPackage({}, {{fw::package::kNoticeKind, kNotice}}, {app}));
    }

    void clickUpgrade()
    {
        QPushButton* b = w->utilitiesPage()->findChild<QPushButton*>("btnGOflash");
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->text(), "Upgrade\nFirmware");
        ASSERT_TRUE(b->isVisible());
        b->click();
    }

    // Start and the first CONTINUE: the links screen.
    void openLinks()
    {
        writePackage();
        clickUpgrade();
        ASSERT_EQ(panel().screen(), Screen::Notice) << (host.shown.empty() ? "" : host.shown.back().text.toStdString());
        panel().continueButton()->click();
        ASSERT_EQ(panel().screen(), Screen::Links);
    }

    // Through the links screen to the selection.
    void openSelection()
    {
        openLinks();
        host.shown.clear();
        panel().continueButton()->click();
        ASSERT_EQ(panel().screen(), Screen::Selection)
            << (host.shown.empty() ? "" : host.shown.back().text.toStdString());
    }
};

// Each way a start ends before the panel opens, with the unit untouched
// where nothing needed to reach it.
TEST_F(UpgradePanelTest, StartStopsAtTheQuestionTheModemAndAMissingPackage)
{
    struct Case {
        const char* name;
        Answer answer;
        bool modem;
        QStringList texts;  // what the operator is shown, in order
        QString lastTitle;
        bool unitUntouched;
    };
    const Case cases[] = {
        {"cancelled", Answer::Cancel, false, {up::kConfirmText}, up::kConfirmTitle, true},
        {"modem", Answer::Ok, true, {up::kConfirmText, up::kNoModemText}, {}, true},
        {"no package", Answer::Ok, false, {up::kConfirmText, up::kNoPackageText}, up::kNoPackageTitle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setDevice(c.modem ? link::ModemDeviceText(3) : QString::fromLatin1(link::kEthernetDeviceText));
        host.shown.clear();
        host.answers = {c.answer};
        unit.clearRequestLog();
        clickUpgrade();
        QStringList shown;
        for (const auto& s : host.shown)
            shown << s.text;
        EXPECT_EQ(shown, c.texts);
        ASSERT_FALSE(host.shown.empty());
        EXPECT_EQ(host.shown.front().title, up::kConfirmTitle);
        if (!c.lastTitle.isEmpty()) {
            EXPECT_EQ(host.shown.back().title, c.lastTitle);
        }
        if (c.unitUntouched) {
            EXPECT_TRUE(unit.requestLog().empty());
        }
        EXPECT_TRUE(panel().isHidden());
        EXPECT_EQ(panel().screen(), Screen::Hidden);
        EXPECT_TRUE(w->pgcMain()->isEnabled());
    }
}

// Notice, links, selection, run and report; the application lands in the
// unit's flash, the memo reads newest first, and while files are programmed
// the pages are off and the window refuses to close without a word.
TEST_F(UpgradePanelTest, GuidedUpgradeProgramsTheNewerApplication)
{
    writePackage();
    clickUpgrade();
    ASSERT_EQ(panel().screen(), Screen::Notice) << (host.shown.empty() ? "" : host.shown.back().text.toStdString());
    ASSERT_EQ(host.shown.size(), 1u) << "only the question: " << host.shown.back().text.toStdString();
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().geometry(), w->centralWidget()->rect()) << "the panel covers the window";
    EXPECT_EQ(panel().title()->text(), up::kTitle);
    EXPECT_EQ(memo(), Plain(kNotice));
    EXPECT_EQ(tag(), 0);
    EXPECT_TRUE(panel().continueButton()->isVisible());
    EXPECT_EQ(panel().continueButton()->text(), "CONTINUE");
    EXPECT_EQ(panel().cancelButton()->text(), "CANCEL");
    for (QWidget* sub : {panel().linksPanel(), panel().selectionPanel(), panel().advancedPanel(),
                         panel().programmingPanel(), panel().completePanel()})
        EXPECT_TRUE(sub->isHidden()) << sub->objectName().toStdString();

    panel().continueButton()->click();
    ASSERT_EQ(panel().screen(), Screen::Links);
    EXPECT_TRUE(panel().linksPanel()->isVisible());
    EXPECT_EQ(tag(), 1);
    EXPECT_EQ(panel().ipEdit()->text(), "127.0.0.1");
    EXPECT_EQ(panel().tcpPortEdit()->value(), unit.tcpPort());
    EXPECT_FALSE(panel().serialBox()->isChecked()) << "boot loader 3.02 and board 3.05 need no cable";
    EXPECT_TRUE(panel().serialBox()->isEnabled());

    host.shown.clear();
    panel().continueButton()->click();
    ASSERT_EQ(panel().screen(), Screen::Selection) << (host.shown.empty() ? "" : host.shown.back().text.toStdString());
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(panel().linksPanel()->isHidden());
    EXPECT_FALSE(panel().continueButton()->isVisible());
    EXPECT_EQ(memo(), Plain(up::kNeedUpdateHeading) + "    Application Firmware Version 8.07\n\n");
    EXPECT_EQ(panel().runButton()->text(), "CONTINUE");
    EXPECT_EQ(panel().advancedButton()->text(), "Advanced");
    EXPECT_EQ(panel().cancelSelectionButton()->text(), "CANCEL");

    bool sawProgramming = false, pagesOnDuringRun = false, closeTried = false, closed = true;
    size_t shownAtClose = 0;
    // Looked at whenever the unit answers during the run: a run on a
    // loopback link can be over before any timer comes round.
    const auto watch = QObject::connect(&unit, &sim::SimUnit::requestHandled, [&] {
        if (panel().programmingPanel()->isHidden())
            return;
        sawProgramming = true;
        if (w->pgcMain()->isEnabled())
            pagesOnDuringRun = true;
        if (!closeTried) {
            closeTried = true;
            shownAtClose = host.shown.size();
            closed = w->close();
            shownAtClose = host.shown.size() - shownAtClose;
        }
    });
    host.shown.clear();
    panel().runButton()->click();
    QObject::disconnect(watch);

    ASSERT_EQ(panel().screen(), Screen::Complete);
    EXPECT_TRUE(host.shown.empty()) << host.shown.front().text.toStdString();
    EXPECT_TRUE(sawProgramming);
    EXPECT_FALSE(pagesOnDuringRun);
    EXPECT_TRUE(closeTried);
    EXPECT_FALSE(closed);
    EXPECT_EQ(shownAtClose, 0u) << "refused without a message";
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->pgcMain()->isEnabled());
    EXPECT_TRUE(panel().programmingPanel()->isHidden());
    EXPECT_TRUE(panel().completePanel()->isVisible());
    EXPECT_EQ(panel().okayButton()->text(), "OKAY");
    EXPECT_EQ(panel().lastReport().filesDone, 1);
    EXPECT_EQ(panel().lastReport().errors, 0);
    EXPECT_EQ(panel().totalBar()->value(), panel().totalBar()->maximum());

    EXPECT_EQ(unit.bootLoader().flash().read(0x30000, uint32_t(image.size())), image);
    ASSERT_TRUE(WaitFor([&] { return unit.options().identity.applicationVersion == kNewApplication; }))
        << "the unit restarted into the new application";

    // Newest first: the report above the run's lines, each with its blank
    // line below, and the selection list at the bottom.
    const QString text = memo();
    const QStringList lines = text.split('\n');
    EXPECT_EQ(lines.first(), "The Tempesta firmware has been Upgraded") << text.toStdString();
    const qsizetype heading = lines.indexOf(up::kProgrammingHeading);
    ASSERT_GT(heading, 0) << text.toStdString();
    EXPECT_EQ(lines.at(heading + 1), QString());
    const qsizetype programmed = text.indexOf("... Programming Tempesta Application Firmware Version 8.07");
    EXPECT_GE(programmed, 0) << text.toStdString();
    EXPECT_LT(programmed, text.indexOf(up::kProgrammingHeading));
    EXPECT_TRUE(text.endsWith(Plain(up::kNeedUpdateHeading) + "    Application Firmware Version 8.07\n\n"))
        << text.toStdString();

    panel().okayButton()->click();
    EXPECT_TRUE(panel().isHidden());
    EXPECT_TRUE(memo().isEmpty());
    EXPECT_FALSE(w->deviceLink().connected());
}

// From the notice to the links screen the window stays and says why; once
// the upgrade is cancelled it closes.
TEST_F(UpgradePanelTest, WindowRefusesToCloseWhileThePanelIsUp)
{
    writePackage();
    clickUpgrade();
    ASSERT_EQ(panel().screen(), Screen::Notice);
    for (int stage = 0; stage < 2; ++stage) {
        SCOPED_TRACE(stage);
        host.shown.clear();
        EXPECT_FALSE(w->close());
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].text, up::kCloseRefused);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(panel().isVisible());
        panel().continueButton()->click();
    }
    ASSERT_EQ(panel().screen(), Screen::Selection);
    host.shown.clear();
    EXPECT_FALSE(w->close());
    EXPECT_EQ(host.shown.size(), 1u);

    panel().cancelSelectionButton()->click();
    EXPECT_TRUE(panel().isHidden());
    EXPECT_FALSE(w->deviceLink().connected());
    host.shown.clear();
    EXPECT_TRUE(w->close());
    for (const auto& s : host.shown)
        EXPECT_NE(s.text, up::kCloseRefused);
}

// The advanced boxes offer what the package holds; nothing checked is
// nothing to do, and the run then leaves the unit's flash alone.
TEST_F(UpgradePanelTest, AdvancedSelectionOfNothingReportsUpToDateAndProgramsNothing)
{
    openSelection();
    const Bytes before = unit.bootLoader().flash().read(0x30000, uint32_t(image.size()));
    ASSERT_NE(before, image);
    panel().advancedButton()->click();
    ASSERT_TRUE(panel().advancedPanel()->isVisible());
    EXPECT_FALSE(panel().selectionPanel()->isEnabled()) << "the run waits for Accept or Cancel";
    // Only the application has an entry in the package.
    const std::pair<fw::Component, const char*> boxes[] = {
        {fw::Component::BootLoader, "cb_upgrade_boot"},   {fw::Component::Application, "cb_upgrade_endec"},
        {fw::Component::Dsp, "cb_upgrade_dsp"},           {fw::Component::LocationTable, "cb_upgrade_fips"},
        {fw::Component::NetworkBoard, "cb_upgrade_lbay"},
    };
    for (const auto& [component, name] : boxes) {
        SCOPED_TRACE(name);
        QCheckBox* box = panel().componentBox(component);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), name);
        const bool application = component == fw::Component::Application;
        EXPECT_EQ(box->isEnabled(), application);
        EXPECT_EQ(box->isChecked(), application);
    }
    EXPECT_TRUE(panel().componentBox(fw::Component::Application)->text().contains("8.07"));

    // Cancel keeps the selection as it was.
    panel().componentBox(fw::Component::Application)->setChecked(false);
    panel().cancelAdvancedButton()->click();
    EXPECT_TRUE(panel().advancedPanel()->isHidden());
    EXPECT_TRUE(panel().plan().isSelected(fw::Component::Application));

    panel().advancedButton()->click();
    EXPECT_TRUE(panel().componentBox(fw::Component::Application)->isChecked());
    panel().componentBox(fw::Component::Application)->setChecked(false);
    panel().acceptAdvancedButton()->click();
    EXPECT_TRUE(panel().advancedPanel()->isHidden());
    EXPECT_TRUE(panel().selectionPanel()->isEnabled());
    EXPECT_EQ(memo(), Plain(up::kUpToDateText));
    EXPECT_EQ(panel().plan().selected, 0);

    unit.clearRequestLog();
    host.shown.clear();
    panel().runButton()->click();
    ASSERT_EQ(panel().screen(), Screen::Complete);
    EXPECT_TRUE(host.shown.empty()) << host.shown.front().text.toStdString();
    EXPECT_EQ(memo().split('\n').first(), up::kNothingUpgraded) << memo().toStdString();
    EXPECT_EQ(panel().lastReport().filesDone, 0);
    EXPECT_EQ(unit.bootLoader().flash().read(0x30000, uint32_t(image.size())), before);
    EXPECT_FALSE(unit.bootLoader().running());
    EXPECT_TRUE(w->pgcMain()->isEnabled());
}

// The links screen: the serial box, its texts and the COM field follow the
// unit's boot loader and the operator's clicks; a check that fails keeps the
// screen and its stage.
TEST_F(UpgradePanelTest, LinksScreenFollowsTheUnitAndTheOperator)
{
    struct Expect {
        bool checked, boxEnabled;
        const char* serialText;
        const char* ethernetText;
    };
    auto expectLinks = [&](const Expect& e) {
        EXPECT_EQ(panel().serialBox()->isChecked(), e.checked);
        EXPECT_EQ(panel().serialBox()->isEnabled(), e.boxEnabled);
        EXPECT_EQ(panel().selectComButton()->isEnabled(), e.checked);
        EXPECT_EQ(panel().comEdit()->isEnabled(), e.checked);
        EXPECT_EQ(panel().serialLabel()->text(), e.serialText);
        EXPECT_EQ(panel().ethernetLabel()->text(), e.ethernetText);
        EXPECT_TRUE(panel().ipEdit()->isEnabled()) << "the link is Ethernet";
    };
    EXPECT_EQ(panel().selectComButton()->text(), "Select Com Port");
    EXPECT_EQ(panel().ipEdit()->maxLength(), 16);
    EXPECT_EQ(panel().tcpPortEdit()->minimum(), 1);
    EXPECT_EQ(panel().tcpPortEdit()->maximum(), 65535);

    setSiteComPort(0);
    openLinks();
    expectLinks({false, true, texts::kSerialNotNeededText, texts::kEthernetAllText});

    // Checked by the operator with no COM port known: CONTINUE says so.
    panel().serialBox()->click();
    expectLinks({true, true, texts::kSerialNeededText, texts::kEthernetBoardOnlyText});
    EXPECT_TRUE(panel().comEdit()->text().isEmpty());
    host.shown.clear();
    panel().continueButton()->click();
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text, up::kNoComPortText);
    EXPECT_EQ(panel().screen(), Screen::Links);
    EXPECT_EQ(tag(), 1);

    // Select Com Port offers a direct cable only.
    bool modemOffered = true;
    QTimer dialogWatch;
    QObject::connect(&dialogWatch, &QTimer::timeout, [&] {
        auto* d = qobject_cast<ui::PortSelectDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        dialogWatch.stop();
        modemOffered = false;
        for (QRadioButton* r : d->findChildren<QRadioButton*>())
            if (r->isEnabled() && r->text().contains("MODEM"))
                modemOffered = true;
        d->findChild<QSpinBox*>()->setValue(5);
        d->accept();
    });
    dialogWatch.start(10);
    panel().selectComButton()->click();
    dialogWatch.stop();
    EXPECT_FALSE(modemOffered);
    EXPECT_EQ(panel().comEdit()->text(), "Direct to COM5");
    EXPECT_EQ(w->editCommDevice()->text(), "Direct to COM5");
    EXPECT_EQ(config::main_info::comPort(w->tool().image().record(config::Section::MainInfo)), 5);

    panel().serialBox()->click();
    expectLinks({false, true, texts::kSerialNotNeededText, texts::kEthernetAllText});

    // An address that is no address: the screen stays at stage 1.
    panel().ipEdit()->setText("0.0.0.0");
    host.shown.clear();
    panel().continueButton()->click();
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text, up::kNoIpText);
    EXPECT_EQ(panel().screen(), Screen::Links);
    EXPECT_EQ(tag(), 1);
    panel().ipEdit()->setText("127.0.0.1");
    host.shown.clear();
    panel().continueButton()->click();
    ASSERT_EQ(panel().screen(), Screen::Selection) << (host.shown.empty() ? "" : host.shown.back().text.toStdString());
    EXPECT_EQ(w->editCommDevice()->text(), link::kEthernetDeviceText) << "the Main tab follows the check";
    EXPECT_EQ(w->editCommIp()->text(), "127.0.0.1");
    panel().cancelSelectionButton()->click();
    EXPECT_TRUE(panel().isHidden());

    // A boot loader before 3.00 takes the cable, and the box cannot be cleared.
    unit.options().identity.bootLoaderVersion = 0x00020007;
    setSiteComPort(9);
    setDevice(link::kEthernetDeviceText);
    host.shown.clear();
    clickUpgrade();
    ASSERT_EQ(panel().screen(), Screen::Notice) << (host.shown.empty() ? "" : host.shown.back().text.toStdString());
    panel().continueButton()->click();
    ASSERT_EQ(panel().screen(), Screen::Links);
    expectLinks({true, false, texts::kSerialNeededText, texts::kEthernetBoardOnlyText});
    EXPECT_EQ(panel().comEdit()->text(), "Direct to COM9");
    EXPECT_EQ(w->editCommDevice()->text(), "Direct to COM9");
    panel().cancelButton()->click();
    EXPECT_TRUE(panel().isHidden());
}

}  // namespace
