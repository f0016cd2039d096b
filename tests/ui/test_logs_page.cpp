// The Logs page against the simulated unit: DOWNLOAD fills the view, DELETE
// empties the unit's log, and SAVE, CLEAR, PRINT and the receive log switch
// act on the shown file.
#include "config/main_config.h"
#include "link/device_link.h"
#include "sim_unit.h"
#include "support/file_builders.h"
#include "ui/main_window.h"
#include "ui/pages/logs_page.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tempesta;

namespace {

// These tests run the Logs page inside a real window, with log files in a temporary folder and a
// scripted host answering the prompts. A test either fills the simulated unit's log and downloads
// it, or writes a log file directly and then makes the page current, which loads the file into the
// view. Button presses are then checked in the view, in the file and in the unit's own entries.
// Answers and file names must be queued on the host before the click that asks for them.
class LogsPageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    link::ScriptedHost host;
    // Declared last so that it is destroyed first: the window holds a pointer to the host and
    // works in the folder, and both must outlive it.
    std::unique_ptr<ui::TTempestaWnd> w;

    void SetUp() override
    {
        w = std::make_unique<ui::TTempestaWnd>(app::Workspace::at(dir.path()), &host);
        w->show();
    }
    ui::LogsPage& page() { return *w->logsPage(); }

    // The unit must already be listening, because its port is copied into the window here. Nothing
    // is connected yet; the tests go straight on to press DOWNLOAD.
    void pointAt(sim::SimUnit& unit)
    {
        w->editCommIp()->setText("127.0.0.1");
        w->spinCommTcpPort()->setValue(unit.tcpPort());
        w->editCommPassword()->setText("1234");
        config::main_info::setDeviceText(w->tool().image().record(config::Section::MainInfo), "Ethernet TCP Port");
        w->deviceLink().ApplyDeviceText("Ethernet TCP Port");
    }
};

TEST_F(LogsPageTest, DownloadFillsTheViewAndDeleteEmptiesTheUnitsLog)
{
    sim::SimUnit unit;
    ASSERT_TRUE(unit.listenTcp());
    // The second entry is 60 seconds after the first. In hexadecimal 850000000 is 32A9F880 and
    // 850000060 is 32A9F8BC, so two entries ending at the later time give the closing line "0002,
    // 32A9F8BC" expected below.
    unit.eventLog().entries() = {{64, 850000000, "first alert", {}}, {51, 850000060, "unit started", {}}};
    pointAt(unit);

    page().downloadButton()->click();
    // The test never selects the page itself, so the download must have brought it to the front.
    EXPECT_EQ(w->pgcMain()->currentWidget(), &page()) << "the download shows the Logs page";
    const QString shown = page().view()->toPlainText();
    EXPECT_TRUE(shown.contains("first alert"));
    EXPECT_TRUE(shown.contains("unit started"));
    EXPECT_TRUE(shown.endsWith("<<LAST LOG = 0002, 32A9F8BC>>")) << shown.toStdString();
    EXPECT_FALSE(shown.contains('\r')) << "the view shows lines, not CR characters";
    EXPECT_TRUE(w->pgcMain()->isEnabled());

    // A second press adds only what is new.
    unit.eventLog().entries().push_back({66, 850000120, "weekly test sent", {}});
    page().downloadButton()->click();
    const QString again = page().view()->toPlainText();
    // A count of exactly one catches both a repeated download of old entries and a lost one.
    EXPECT_EQ(again.count("first alert"), 1);
    EXPECT_EQ(again.count("weekly test sent"), 1);

    // DELETE asks for confirmation, and the queued Ok lets it go ahead.
    host.answers = {link::OperatorHost::Answer::Ok};
    page().deleteButton()->click();
    EXPECT_TRUE(unit.eventLog().entries().empty());
    EXPECT_EQ(page().view()->toPlainText(), again) << "DELETE leaves the event log file alone";
}

TEST_F(LogsPageTest, TheReceiveLogReplacesTheEventLogInDebugMode)
{
    // Both files exist before the page is shown, with different text, so the view's content tells
    // which one is loaded.
    ASSERT_TRUE(testsupport::writeFile(w->tool().eventLogPath(), "event text\r\n"));
    ASSERT_TRUE(testsupport::writeFile(w->tool().receiveLogPath(), "terminal text\r\n"));
    w->pgcMain()->setCurrentWidget(&page());
    // The file's CR LF ending arrives in the view as a single line feed.
    EXPECT_EQ(page().view()->toPlainText(), "event text\n");
    EXPECT_FALSE(page().showComRxLog()->isVisible());

    page().setDebugMode(true);
    EXPECT_TRUE(page().showComRxLog()->isVisible());
    page().showComRxLog()->setChecked(true);
    EXPECT_EQ(page().view()->toPlainText(), "terminal text\n");
    // DOWNLOAD and DELETE act on the unit's event log, so they are hidden while the receive log is
    // shown.
    EXPECT_FALSE(page().downloadButton()->isVisible());
    EXPECT_FALSE(page().deleteButton()->isVisible());

    QFile::remove(w->tool().receiveLogPath());
    // Removing the file does not by itself refresh the view, so the reload is requested
    // explicitly.
    page().reload();
    EXPECT_EQ(page().view()->toPlainText(), "") << "a missing file shows as empty";

    // The receive log box is still checked at this point. Leaving debug mode must return to the
    // event log regardless of it.
    page().setDebugMode(false);
    EXPECT_EQ(page().view()->toPlainText(), "event text\n");
    EXPECT_TRUE(page().downloadButton()->isVisible());

    // Leaving the page empties the view.
    w->pgcMain()->setCurrentIndex(0);
    EXPECT_TRUE(page().view()->toPlainText().isEmpty());
}

TEST_F(LogsPageTest, ClearAsksThenEmptiesTheShownFile)
{
    ASSERT_TRUE(testsupport::writeFile(w->tool().eventLogPath(), "kept\r\n"));
    w->pgcMain()->setCurrentWidget(&page());
    // The first pass answers Cancel and must leave the file's bytes untouched; the second answers
    // Ok and must empty both file and view.
    host.answers = {link::OperatorHost::Answer::Cancel};
    page().clearButton()->click();
    EXPECT_EQ(testsupport::readFile(w->tool().eventLogPath()), "kept\r\n");
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().title, "Warning - About to Erase Log File");

    host.answers = {link::OperatorHost::Answer::Ok};
    page().clearButton()->click();
    EXPECT_EQ(testsupport::readFile(w->tool().eventLogPath()), QByteArray());
    EXPECT_TRUE(page().view()->toPlainText().isEmpty());
}

TEST_F(LogsPageTest, SaveCopiesTheShownFileUnderTheNameCutAtItsFirstDot)
{
    // The CR LF inside these bytes shows that SAVE copies the file itself, since the view's text
    // would have lost the CR.
    const QByteArray bytes = "line\r\n<<LAST LOG = 0001, 32A9F880>>";
    ASSERT_TRUE(testsupport::writeFile(w->tool().eventLogPath(), bytes));
    w->pgcMain()->setCurrentWidget(&page());
    // The folder name contains a dot too. Cutting the whole path at its first dot would end at
    // "saved", so the test holds only if the cut applies to the file name:
    // "station.2026.12.15.log" becomes "station" and is saved as "station.txt".
    QTemporaryDir out(dir.path() + "/saved.logs-XXXXXX");
    host.fileNames = {out.path() + "/station.2026.12.15.log"};
    page().saveButton()->click();
    EXPECT_EQ(testsupport::readFile(out.path() + "/station.txt"), bytes);
}

TEST_F(LogsPageTest, PrintPutsTheViewOnPaperUnderItsTitle)
{
    ASSERT_TRUE(testsupport::writeFile(w->tool().eventLogPath(), "printed line\r\n"));
    w->pgcMain()->setCurrentWidget(&page());
    // PDF output lets the page be printed without a printer and leaves a file to measure.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.path() + "/log.pdf");
    page().printTo(printer);
    EXPECT_TRUE(printer.docName().startsWith("Tempesta Log,  ")) << printer.docName().toStdString();
    // QFile reports size 0 for a missing file, so this fails both when nothing was written and
    // when the file is empty.
    EXPECT_GT(QFile(dir.path() + "/log.pdf").size(), 0);
}

}  // namespace
