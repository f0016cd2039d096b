// The Debug page's engineering tools in the window: Compile ROM File led by
// the wait window's ROM builder panel, Mem Dump into a file from the
// simulated unit, and the two table source files.
#include "config/main_config.h"
#include "link/device_link.h"
#include "sim_memory.h"
#include "sim_unit.h"
#include "tools/location_sources.h"
#include "tools/rom_builder.h"
#include "ui/dialogs/wait_dialog.h"
#include "ui/main_window.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tempesta;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Answers the ROM builder panel: each time it waits (accept state 1), the
// next act, which presses OK or CANCEL.
class PanelOperator {
public:
    PanelOperator(ui::TwndTempestamsg& wait, std::vector<std::function<void(ui::TwndTempestamsg&)>> acts)
        : acts_(std::move(acts))
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, &wait] {
            if (!wait.isVisible() || wait.romAcceptState != 1 || next_ >= acts_.size())
                return;
            prompts.push_back(wait.romPrompt()->text());
            acts_[next_++](wait);
        });
        timer_.start();
    }
    std::vector<QString> prompts;

private:
    QTimer timer_;
    std::vector<std::function<void(ui::TwndTempestamsg&)>> acts_;
    size_t next_ = 0;
};

void Ok(ui::TwndTempestamsg& w) { w.romOk()->click(); }

class EngineeringToolsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    link::ScriptedHost host;
    std::unique_ptr<ui::TTempestaWnd> w;

    void SetUp() override
    {
        w = std::make_unique<ui::TTempestaWnd>(app::Workspace::at(dir.filePath("ws")), &host);
        w->show();
    }
    template <class T>
    T* find(const char* name) const
    {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(EngineeringToolsTest, CompileRomFileWalksThePanelAndWritesTheRom)
{
    const QString code = dir.filePath("code.mot"), data = dir.filePath("data.mot"), rom = dir.filePath("rom.mot");
    Write(code, "S00600004844521B\r\nS1050100ABCD81\r\nS9030000FC\r\n");
    Write(data, "S1050100ABCD81\r\nS1050100ABCD81\r\nS1050100ABCD81\r\nS9030000FC\r\n");
    host.fileNames = {rom, code, data};
    ui::TwndTempestamsg& wait = *w->waitDialog();

    PanelOperator op(wait, {[](auto& wt) {
                                // The two constant data parts exclude each other.
                                wt.romParts()->item(tools::kRomDefaults)->setCheckState(Qt::Checked);
                                wt.romParts()->item(tools::kFlashDefaults)->setCheckState(Qt::Checked);
                                EXPECT_EQ(wt.romParts()->item(tools::kRomDefaults)->checkState(), Qt::Unchecked);
                                wt.romParts()->item(tools::kFlashDefaults)->setCheckState(Qt::Unchecked);
                                wt.romParts()->item(tools::kDspFile)->setCheckState(Qt::Checked);
                                Ok(wt);
                            },
                            Ok, Ok, Ok});
    find<QPushButton>("btnBuildSRec")->click();

    ASSERT_EQ(op.prompts.size(), 4u);
    EXPECT_TRUE(op.prompts[1].startsWith("Select the ROM File.")) << op.prompts[1].toStdString();
    EXPECT_TRUE(op.prompts[1].endsWith("all of the Firmware & Configuration.")) << "&& shows as one &";
    EXPECT_EQ(op.prompts[2], "Select DSP Code File");
    EXPECT_EQ(op.prompts[3], "Select DSP Data File");
    EXPECT_EQ(ReadAll(rom),
              QByteArray("S00E0000464C4153485F6C6F6D6F74F9\r\n"
                         "S206010200ABCD7E\r\nS206010200ABCD7E\r\nS206010200ABCD7E\r\nS206010200ABCD7E\r\n"
                         "S804030000F8\r\n"));
    EXPECT_FALSE(wait.isVisible());
    EXPECT_TRUE(w->centralWidget()->isEnabled());
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(wait.romPrompt()->text(), "... Wait A Moment ...");
}

TEST_F(EngineeringToolsTest, CancelOrNothingCheckedWritesNothing)
{
    ui::TwndTempestamsg& wait = *w->waitDialog();
    {
        PanelOperator op(wait, {[](auto& wt) { wt.romCancel()->click(); }});
        find<QPushButton>("btnBuildSRec")->click();
    }
    {
        PanelOperator op(wait, {Ok});  // nothing checked
        find<QPushButton>("btnBuildSRec")->click();
    }
    EXPECT_TRUE(host.shown.empty());
    EXPECT_FALSE(wait.isVisible());
    EXPECT_TRUE(w->centralWidget()->isEnabled());
    // A ROM file name that is too short is refused with its message.
    host.fileNames = {"ab"};
    PanelOperator op(wait, {[](auto& wt) {
                                wt.romParts()->item(tools::kBootLoader)->setCheckState(Qt::Checked);
                                Ok(wt);
                            },
                            Ok});
    find<QPushButton>("btnBuildSRec")->click();
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "ROM File Open Error");
    EXPECT_EQ(host.shown[0].text, "Select ROM File Error");
    EXPECT_TRUE(w->centralWidget()->isEnabled());
}

TEST_F(EngineeringToolsTest, SourceFilesGoIntoTheProgramFolder)
{
    find<QPushButton>("btnMakeFIPS")->click();
    find<QPushButton>("btnMakeStates")->click();
    const QString root = w->tool().workspace().root;
    const QByteArray fips = ReadAll(QDir(root).filePath("fips_vxxxx.txt"));
    const QByteArray states = ReadAll(QDir(root).filePath("states614.txt"));
    EXPECT_TRUE(fips.startsWith("\t\t\t\t.data.w\t\t1\r\n\t\t\t\t.data.l\t\t1001\r\n"));
    EXPECT_EQ(states, (tools::StatesSourceLines().join("\r\n") + "\r\n").toLatin1());
    EXPECT_TRUE(host.shown.empty()) << "nothing is asked or shown";
}

TEST_F(EngineeringToolsTest, MemDumpReadsTheNetworkBoardIntoTheChosenFile)
{
    sim::SimUnit unit;
    ASSERT_TRUE(unit.listenTcp());
    const std::vector<uint8_t> seeded{0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    unit.boardMemory().place(0x12340, seeded);
    w->editCommIp()->setText("127.0.0.1");
    w->spinCommTcpPort()->setValue(unit.tcpPort());
    config::main_info::setDeviceText(w->tool().image().record(config::Section::MainInfo), "Ethernet TCP Port");
    w->deviceLink().ApplyDeviceText("Ethernet TCP Port");

    const QString out = dir.filePath("board.bin");
    host.fileNames = {out};
    find<QLineEdit>("editMemDumpAddress")->setText("12340");
    find<QLineEdit>("editMemDumpSize")->setText("1005");  // one chunk of 4064 and one of 5 bytes
    find<QComboBox>("combo_mem_dump_interface")->setCurrentIndex(1);
    EXPECT_EQ(find<QComboBox>("combo_mem_dump_interface")->currentText(), "Linkbay Application");
    find<QPushButton>("btnMemDump")->click();

    const QByteArray got = ReadAll(out);
    const std::vector<uint8_t> expected = unit.boardMemory().read(0x12340, 0x1005);
    ASSERT_EQ(got.size(), qsizetype(expected.size()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const uint8_t*>(got.constData())));
    EXPECT_EQ(uint8_t(got[3]), 0xEF);
    EXPECT_TRUE(host.shown.empty()) << "a complete dump shows nothing";
    EXPECT_TRUE(w->pgcMain()->isEnabled());
}

}  // namespace
