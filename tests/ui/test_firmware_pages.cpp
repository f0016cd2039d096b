// The Debug page's Flash tab and the Utilities page's advanced single-file
// panel against the simulated unit's boot loader and flash: the boot loader
// buttons over loopback TCP, the single-file panel's refusals and a binary
// image programmed and restarted, and the FLASH tool's S-record file over a
// serial pseudo-terminal with the window locked but ABORT usable.
#include "common/wait.h"
#include "config/main_config.h"
#include "firmware/boot_buttons.h"
#include "firmware/single_file.h"
#include "link/device_link.h"
#include "sim_boot_loader.h"
#include "sim_unit.h"
#include "support/file_builders.h"
#include "ui/dialogs/wait_dialog.h"
#include "ui/main_window.h"
#include "ui/pages/burn_firmware_panel.h"
#include "ui/pages/debug_controls.h"
#include "ui/pages/flash_tab.h"
#include "ui/pages/utilities_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>

using namespace tempesta;
namespace fw = tempesta::firmware;
using fw::BootButton;
using Answer = link::OperatorHost::Answer;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t kLongWaitMs = 60000;
constexpr int kSerialCom = 9;

bool WaitFor(const std::function<bool()>& done) { return waitUntil(done, {kLongWaitMs, {}}) == WaitResult::Done; }

QByteArray AsQBytes(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }

// An image behind the head the simulated boot loader starts, then bytes
// that differ from their neighbours.
Bytes Image(const char* tag, uint32_t version, size_t size)
{
    const auto head = sim::ImageHead(tag, version, uint32_t(size));
    Bytes b(head.begin(), head.end());
    for (size_t i = b.size(); i < size; ++i)
        b.push_back(uint8_t(i * 13 + 5));
    return b;
}

QByteArray Record(int type, uint32_t address, std::span<const uint8_t> data)
{
    return testsupport::SRecordLine(type, address, data);
}

// `image` at `address` as S2 records of 32 bytes, between a header and S9.
QByteArray SRecordText(uint32_t address, const Bytes& image)
{
    const Bytes header{'u', 'i'};
    QByteArray text = Record(0, 0, header) + "\r\n";
    for (size_t at = 0; at < image.size(); at += 32)
        text += Record(2, address + uint32_t(at),
                       std::span<const uint8_t>(image).subspan(at, std::min<size_t>(32, image.size() - at))) +
                "\r\n";
    return text + "S9030000FC\r\n";
}

class FirmwarePagesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;    // the workspace
    QTemporaryDir files;  // the operator's firmware files
    link::ScriptedHost host;
    sim::SimUnit unit;
    std::unique_ptr<ui::TTempestaWnd> w;

    void SetUp() override
    {
        ASSERT_TRUE(unit.listenTcp());
        w = std::make_unique<ui::TTempestaWnd>(app::Workspace::at(dir.path()), &host);
        w->show();
        w->cbDebug()->setChecked(true);
        w->editCommIp()->setText("127.0.0.1");
        w->spinCommTcpPort()->setValue(unit.tcpPort());
        w->editCommPassword()->setText("1234");
        setDevice("Ethernet TCP Port");
    }

    void setDevice(const QString& text)
    {
        config::main_info::setDeviceText(w->tool().image().record(config::Section::MainInfo), text.toStdString());
        w->deviceLink().ApplyDeviceText(text);
    }
    void useSerial()
    {
        const QString pty = unit.openSerialPty();
        ASSERT_FALSE(pty.isEmpty());
        ASSERT_TRUE(w->ports().setPath(kSerialCom, pty));
        setDevice(link::DirectDeviceText(kSerialCom));
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    ui::FlashTab& flashTab() { return *w->flashTab(); }
    ui::BurnFirmwarePanel& burnPanel() { return *w->utilitiesPage()->burnFirmwarePanel(); }
    QString terminal() const { return w->findChild<QPlainTextEdit*>("mmoRXtx")->toPlainText(); }
    QString lastTerminalLine() const { return terminal().split('\n').last(); }
    QStringList shownTexts() const
    {
        QStringList out;
        for (const auto& s : host.shown)
            out << s.text;
        return out;
    }

    void enterBootLoader()
    {
        w->pgcMain()->setCurrentWidget(w->findChild<QWidget*>("tab_debug"));
        host.answers = {Answer::Yes};
        w->debugControls()->bootLoaderButton()->click();
        ASSERT_TRUE(WaitFor([&] { return unit.bootLoader().running(); }));
        host.shown.clear();
    }

    // The advanced panel opened from its Utilities button, with an own file.
    void openPanelWithOwnFile(int typeItem, const QString& path)
    {
        auto* open = w->utilitiesPage()->findChild<QPushButton*>("btn_flash_firmware");
        ASSERT_NE(open, nullptr);
        ASSERT_FALSE(open->isHidden()) << "debug mode shows the button";
        ASSERT_TRUE(open->isEnabled());
        w->pgcMain()->setCurrentWidget(w->utilitiesPage());
        open->click();
        ASSERT_FALSE(burnPanel().isHidden());
        burnPanel().typeList()->setCurrentIndex(typeItem);
        burnPanel().sourceChoice()->button(1)->click();
        host.fileNames = {path};
        burnPanel().selectButton()->click();
        ASSERT_EQ(burnPanel().fileEdit()->text(), path);
    }
};

TEST_F(FirmwarePagesTest, BootLoaderButtonsWriteTheirLinesAndARangeBeyondTheFlashSendsNothing)
{
    unit.options().bootLoaderVersionText = "V2.07";
    enterBootLoader();
    w->findChild<QLineEdit*>("edTerm")->setText("HELLO");

    struct Case {
        BootButton button;
        const char* address;
        const char* size;
        QString line;  // the terminal's last line afterwards
        bool sends;
    };
    const Case cases[] = {
        {BootButton::Ping, "30000", "10000", "PING RESULT = 1", true},
        {BootButton::Version, "30000", "10000", "Boot Version = ", true},
        {BootButton::Erase, "30000", "10000", "Erase FLASH address 30000", true},
        {BootButton::Program, "30000", "10000", "Program FLASH address 30000", true},
        {BootButton::Dump, "30000", "5", "MEM DUMP = HELLO", true},
        // 0x1F0000 + 0x20000 ends beyond 0x1FFFFF.
        {BootButton::Erase, "1F0000", "20000", "Erase FLASH Failed", false},
    };
    auto lineCount = [&] { return terminal().split('\n', Qt::SkipEmptyParts).size(); };
    QString versionLine;
    for (const Case& c : cases) {
        SCOPED_TRACE(fw::BootButtonCaption(c.button).toStdString() + " " + c.address);
        flashTab().addressEdit()->setText(c.address);
        flashTab().sizeEdit()->setText(c.size);
        unit.clearRequestLog();
        QPushButton* b = flashTab().bootButton(c.button);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), fw::BootButtonCaption(c.button));
        const qsizetype before = lineCount();
        b->click();
        EXPECT_EQ(lineCount(), before + 1) << terminal().toStdString();
        EXPECT_TRUE(lastTerminalLine().startsWith(c.line)) << lastTerminalLine().toStdString();
        EXPECT_EQ(!unit.requestLog().empty(), c.sends);
        EXPECT_TRUE(w->pgcMain()->isEnabled());
        EXPECT_TRUE(host.shown.empty()) << host.shown.front().text.toStdString();
        if (c.button == BootButton::Version)
            versionLine = lastTerminalLine();
    }
    // The version line is the reply's text only, up to its NUL.
    EXPECT_TRUE(versionLine.endsWith("V2.07")) << versionLine.toStdString();
    // "BtLdr Program" wrote the terminal's transmit text.
    EXPECT_EQ(unit.bootLoader().flash().read(0x30000, 5), (Bytes{'H', 'E', 'L', 'L', 'O'}));
    EXPECT_TRUE(unit.bootLoader().running());
}

TEST_F(FirmwarePagesTest, AdvancedPanelRefusesWrongFilesAndProgramsABinaryImage)
{
    const QByteArray records = SRecordText(0x30000, Image("Aur+", 0x00090001, 1024));
    struct Refusal {
        const char* name;
        int typeItem;
        QByteArray content;
        const char* message;
    };
    const Refusal refusals[] = {
        {"board.MOT", 1, records, fw::single_file::kBoardMustBeBinary},
        {"app.mot", 0, records, fw::single_file::kSerialOnly},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        openPanelWithOwnFile(r.typeItem, write(r.name, r.content));
        host.shown.clear();
        unit.clearRequestLog();
        burnPanel().programButton()->click();
        EXPECT_EQ(shownTexts(), QStringList{QString::fromLatin1(r.message)});
        EXPECT_TRUE(unit.requestLog().empty()) << "refused before the unit is touched";
        EXPECT_FALSE(unit.bootLoader().running());
        EXPECT_TRUE(w->pgcMain()->isEnabled());
    }

    // An own file chosen but the box left empty is no reason to take the
    // package's file instead.
    burnPanel().fileEdit()->clear();
    host.shown.clear();
    unit.clearRequestLog();
    burnPanel().programButton()->click();
    EXPECT_EQ(shownTexts(), QStringList{QString::fromLatin1(fw::single_file::kCannotFindSelected)});
    EXPECT_TRUE(unit.requestLog().empty());

    // A file that is gone is refused by Select File itself.
    host.shown.clear();
    host.fileNames = {files.filePath("gone.bin")};
    burnPanel().selectButton()->click();
    EXPECT_EQ(shownTexts(), QStringList{QString::fromLatin1(fw::single_file::kCannotOpenSelected)});
    EXPECT_TRUE(burnPanel().fileEdit()->text().isEmpty());

    const Bytes app = Image("Aur+", 0x00090004, 3000);
    openPanelWithOwnFile(0, write("app.bin", AsQBytes(app)));
    // The label names what is being programmed while it runs, and only then.
    QString labelWhileRunning;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!burnPanel().currentFirmwareLabel()->isHidden())
            labelWhileRunning = burnPanel().currentFirmwareLabel()->text();
    });
    // Every turn of the event loop the programming pumps, however fast it runs.
    watch.start(0);
    host.shown.clear();
    burnPanel().programButton()->click();
    watch.stop();
    EXPECT_TRUE(host.shown.empty()) << host.shown.front().text.toStdString();
    EXPECT_TRUE(burnPanel().lastResult().ok) << burnPanel().lastResult().message.toStdString();
    EXPECT_EQ(unit.bootLoader().flash().read(0x30000, uint32_t(app.size())), app);
    EXPECT_TRUE(unit.bootLoader().running()) << "the unit waits for Reboot Hardware";
    EXPECT_EQ(labelWhileRunning, "Aurorine");
    EXPECT_TRUE(burnPanel().currentFirmwareLabel()->isHidden());
    EXPECT_TRUE(w->pgcMain()->isEnabled());

    burnPanel().rebootButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !unit.bootLoader().running(); }));
    EXPECT_EQ(unit.options().identity.applicationVersion, 0x00090004u) << "the new image runs";
    EXPECT_TRUE(w->pgcMain()->isEnabled());

    burnPanel().closeButton()->click();
    EXPECT_TRUE(burnPanel().isHidden());
}

TEST_F(FirmwarePagesTest, ChoicesStartAsTheOperatorExpectsAndKeepTheirRules)
{
    QComboBox* types = burnPanel().typeList();
    QStringList captions;
    for (int i = 0; i < types->count(); ++i)
        captions << types->itemText(i);
    EXPECT_EQ(captions, (QStringList{"Aurorine", "Linkbay", "FIPS Codes", "DSP Firware", "Boot Loader"}));
    EXPECT_EQ(types->currentIndex(), 1);

    // The package's files first: no path of the operator's can be given.
    EXPECT_EQ(burnPanel().sourceText(0)->text(),
              "Use the firmware files included with the Aurorine Configuration Software");
    EXPECT_EQ(burnPanel().sourceText(1)->text(), "Select a file for the firmware");
    EXPECT_EQ(burnPanel().sourceChoice()->checkedId(), 0);
    EXPECT_FALSE(burnPanel().fileEdit()->isEnabled());
    // Chosen by a click on its text, as on a radio button's own.
    w->pgcMain()->setCurrentWidget(w->utilitiesPage());
    w->utilitiesPage()->openPanel(&burnPanel());
    QTest::mouseClick(burnPanel().sourceText(1), Qt::LeftButton);
    EXPECT_EQ(burnPanel().sourceChoice()->checkedId(), 1);
    const std::pair<int, bool> sources[] = {{1, true}, {0, false}};
    burnPanel().fileEdit()->setText("left over");
    for (const auto& [item, enabled] : sources) {
        burnPanel().sourceChoice()->button(item)->click();
        EXPECT_EQ(burnPanel().fileEdit()->isEnabled(), enabled) << item;
        EXPECT_EQ(burnPanel().selectButton()->isEnabled(), enabled) << item;
    }
    EXPECT_TRUE(burnPanel().fileEdit()->text().isEmpty());

    EXPECT_EQ(flashTab().addressEdit()->text(), "30000");
    EXPECT_EQ(flashTab().sizeEdit()->text(), "10000");
    EXPECT_EQ(flashTab().generationChoice()->button(0)->text(), "E01.02 or Earlier");
    EXPECT_EQ(flashTab().generationChoice()->button(1)->text(), "V01.00 - V01.03");
    EXPECT_EQ(flashTab().generationChoice()->button(2)->text(), "V02.00 or Later");
    EXPECT_EQ(flashTab().generation(), 2);
    flashTab().generationChoice()->button(0)->click();
    EXPECT_EQ(flashTab().generation(), 0);

    // Checking DSP clears SRAM; SRAM alone stays as the operator set it.
    flashTab().sramBox()->setChecked(true);
    EXPECT_TRUE(flashTab().sramBox()->isChecked());
    flashTab().dspBox()->setChecked(true);
    EXPECT_FALSE(flashTab().sramBox()->isChecked());
    EXPECT_TRUE(flashTab().dspBox()->isChecked());

    // Leaving debug mode takes the button and its open panel away.
    w->cbDebug()->setChecked(false);
    EXPECT_TRUE(w->utilitiesPage()->flashFirmwareButton()->isHidden());
    EXPECT_TRUE(burnPanel().isHidden());

    // The Debug page's inner Flash page is this tab.
    auto* inner = w->findChild<QTabWidget*>("pages_debug");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->tabText(inner->indexOf(&flashTab())), "   Flash   ");
}

// A bad file leaves the utilities in place; a good one offers Program
// FLASH, which programs over serial with the window locked except the wait
// window's ABORT, and saves the terminal as FlashUpload.LOG.
TEST_F(FirmwarePagesTest, FlashToolLoadsChecksAndProgramsAnSRecordFileOverSerial)
{
    useSerial();
    w->pgcMain()->setCurrentWidget(w->findChild<QWidget*>("tab_debug"));
    host.fileNames = {
        write("bad.mot", Record(1, 0x3000, Bytes(16, 0x11)) + "\r\n" + SRecordText(0x30000, Bytes(64, 1)))};
    flashTab().selectButton()->click();
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, fw::single_file::kInvalidSRecordTitle);
    EXPECT_EQ(host.shown[0].text, fw::single_file::kInvalidSRecord);
    EXPECT_TRUE(flashTab().infoPanel()->isHidden());
    EXPECT_FALSE(flashTab().utilitiesPanel()->isHidden());

    const Bytes app = Image("Aur+", 0x00090006, 1024);
    host.shown.clear();
    host.fileNames = {write("flash.mot", SRecordText(0x30000, app))};
    flashTab().selectButton()->click();
    EXPECT_TRUE(host.shown.empty()) << host.shown.front().text.toStdString();
    ASSERT_FALSE(flashTab().infoPanel()->isHidden());
    EXPECT_TRUE(flashTab().utilitiesPanel()->isHidden());
    EXPECT_TRUE(w->pgcMain()->isEnabled());
    EXPECT_EQ(flashTab().loadedFile().records.lines.size(), 2 + 32);

    // CANCEL drops the file; a second load offers it again.
    flashTab().cancelButton()->click();
    EXPECT_TRUE(flashTab().infoPanel()->isHidden());
    EXPECT_FALSE(flashTab().loadedFile().records.valid);
    host.fileNames = {files.filePath("flash.mot")};
    flashTab().selectButton()->click();
    ASSERT_FALSE(flashTab().infoPanel()->isHidden());

    bool sawLocked = false, abortUsableWhileLocked = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w->centralWidget()->isEnabled())
            return;
        sawLocked = true;
        if (w->waitDialog()->abortButton()->isVisible() && !w->waitDialog()->abortButton()->isEnabled())
            abortUsableWhileLocked = false;
    });
    watch.start(5);
    flashTab().flashButton()->click();
    watch.stop();
    EXPECT_TRUE(host.shown.empty()) << host.shown.front().text.toStdString();
    EXPECT_EQ(flashTab().lastResult().run.result, fw::kSRecordsOk);
    EXPECT_EQ(unit.bootLoader().flash().read(0x30000, uint32_t(app.size())), app);
    EXPECT_TRUE(sawLocked);
    EXPECT_TRUE(abortUsableWhileLocked);
    EXPECT_TRUE(w->centralWidget()->isEnabled());
    EXPECT_TRUE(w->pgcMain()->isEnabled());
    EXPECT_TRUE(flashTab().infoPanel()->isHidden());
    EXPECT_FALSE(flashTab().utilitiesPanel()->isHidden());
    EXPECT_TRUE(QFileInfo::exists(w->tool().workspace().root + fw::single_file::kFlashLogName));
}

TEST_F(FirmwarePagesTest, AbortDuringFlashProgrammingStopsItAndUnlocksTheWindow)
{
    useSerial();
    const Bytes app = Image("Aur+", 0x00090007, 4096);
    host.fileNames = {write("flash.mot", SRecordText(0x30000, app))};
    flashTab().selectButton()->click();
    ASSERT_FALSE(flashTab().infoPanel()->isHidden());

    // ABORT once records are being written: the operator's press, through
    // the button itself, which a locked window would swallow.
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        QPushButton* abort = w->waitDialog()->abortButton();
        if (abort->isVisible() && !unit.bootLoader().flash().writes().empty()) {
            abort->click();
            press.stop();
        }
    });
    press.start(5);
    flashTab().flashButton()->click();
    press.stop();
    EXPECT_TRUE(flashTab().lastResult().run.aborted);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().title, fw::single_file::kAbortedTitle);
    EXPECT_TRUE(host.shown.back().text.startsWith(fw::single_file::kAborted)) << host.shown.back().text.toStdString();
    EXPECT_LT(flashTab().lastResult().run.linesSent, int(app.size() / 32));
    EXPECT_TRUE(w->centralWidget()->isEnabled());
    EXPECT_TRUE(w->pgcMain()->isEnabled());
}

}  // namespace
