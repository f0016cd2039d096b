/*
 * Shows a log file in a read-only view and runs the operations on it: download from the unit,
 * erase on the unit, save a copy, print and clear. One check box decides whether the event log or
 * the receive log is meant, and shownFile turns that into the path that reload, save and clearFile
 * share. Printing works from the text in the view instead. Downloading writes the event log file
 * first and then reloads the view from disk.
 */
#include "ui/pages/logs_page.h"

#include "app/core/tool.h"
#include "common/clock.h"
#include "common/device_time.h"
#include "eventlog/log_download.h"
#include "eventlog/log_storage.h"
#include "link/device_link.h"
#include "link/operator_host.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tempesta::ui {

namespace {

using link::OperatorHost;
namespace logtext = eventlog::logtext;

QPushButton* Button(const char* name, const char* caption, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumWidth(90);
    return b;
}

// The files keep CR LF; the view works in lines.
QString ViewText(const QByteArray& file)
{
    QString text = QString::fromLatin1(file);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

}  // namespace

// Builds the page without reading a file, so the view stays empty until reload runs. The signals
// are connected last, after the first filter has been checked.
LogsPage::LogsPage(Context context, QWidget* parent) : QWidget(parent), c_(std::move(context))
{
    setObjectName("tab_logs");
    auto* layout = new QHBoxLayout(this);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("memo_eas_log");
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    // If there is no family called "Monospace", the hint makes Qt look for a fixed-pitch font,
    // which keeps columns in the log aligned.
    mono.setStyleHint(QFont::TypeWriter);
    memo_->setFont(mono);
    layout->addWidget(memo_, 1);

    auto* side = new QVBoxLayout;
    btnDownload_ = Button("btn_log_download", "DOWNLOAD", this);
    btnDelete_ = Button("btn_log_delete", "DELETE", this);
    btnSave_ = Button("btn_log_save", "SAVE", this);
    btnPrint_ = Button("btn_log_print", "PRINT", this);
    btnClear_ = Button("btn_log_clear", "CLEAR", this);
    for (QPushButton* b : {btnDownload_, btnDelete_, btnSave_, btnPrint_, btnClear_})
        side->addWidget(b);
    cbWordWrap_ = new QCheckBox(QStringLiteral("Word Wrap"), this);
    cbWordWrap_->setObjectName("cb_word_wrap");
    side->addWidget(cbWordWrap_);
    cbShowComLog_ = new QCheckBox(QStringLiteral("Show COM RX Log"), this);
    cbShowComLog_->setObjectName("cb_show_com_log");
    // Hidden until setDebugMode turns it on.
    cbShowComLog_->hide();
    side->addWidget(cbShowComLog_);

    auto* group = new QGroupBox(QStringLiteral("Download Filters"), this);
    group->setObjectName("rg_log_filters");
    auto* gl = new QVBoxLayout(group);
    filters_ = new QButtonGroup(this);
    for (size_t i = 0; i < eventlog::kLogFilters.size(); ++i) {
        const std::string_view item = eventlog::kLogFilters[i].item;
        auto* r = new QRadioButton(QString::fromLatin1(item.data(), qsizetype(item.size())), group);
        // The button id is the index in kLogFilters, which filterIndex returns and download passes
        // on.
        filters_->addButton(r, int(i));
        gl->addWidget(r);
    }
    filters_->button(0)->setChecked(true);
    side->addWidget(group);
    side->addStretch(1);
    layout->addLayout(side);

    connect(btnDownload_, &QPushButton::clicked, this, &LogsPage::download);
    connect(btnDelete_, &QPushButton::clicked, this, &LogsPage::deleteUnitLog);
    connect(btnSave_, &QPushButton::clicked, this, &LogsPage::save);
    connect(btnPrint_, &QPushButton::clicked, this, &LogsPage::print);
    connect(btnClear_, &QPushButton::clicked, this, &LogsPage::clearFile);
    connect(cbWordWrap_, &QCheckBox::toggled, this, [this](bool on) {
        // The view is emptied before the wrap mode changes, so the old text is not laid out again
        // just to be replaced by reload.
        memo_->clear();
        memo_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        reload();
    });
    connect(cbShowComLog_, &QCheckBox::toggled, this, [this](bool on) {
        // Download and Delete concern the event log, so they are hidden while the receive log is
        // shown.
        btnDownload_->setVisible(!on);
        btnDelete_->setVisible(!on);
        reload();
    });
}

// checkedId is -1 when no button is checked; that becomes 0, the first filter.
int LogsPage::filterIndex() const { return std::max(0, filters_->checkedId()); }

// An index without a button leaves the current filter as it is.
void LogsPage::setFilterIndex(int index)
{
    if (QAbstractButton* b = filters_->button(index))
        b->setChecked(true);
}

void LogsPage::setDebugMode(bool on)
{
    cbShowComLog_->setVisible(on);
    // Without debug mode the page always shows the event log.
    if (!on && cbShowComLog_->isChecked())
        cbShowComLog_->setChecked(false);
}

bool LogsPage::showsReceiveLog() const { return cbShowComLog_->isChecked(); }

QString LogsPage::shownFile() const { return showsReceiveLog() ? c_.tool.receiveLogPath() : c_.tool.eventLogPath(); }

void LogsPage::reload() { memo_->setPlainText(ViewText(eventlog::LoadLogFile(shownFile()))); }

void LogsPage::clearView() { memo_->clear(); }

void LogsPage::download()
{
    // The hook is optional and runs before the link is asked for.
    if (c_.beforeOperation)
        c_.beforeOperation();
    eventlog::LogDownload(c_.link(), c_.tool.image(), c_.tool.eventLogPath(), filterIndex());
    // Runs whatever came of the download, so the view matches the file on disk.
    reload();
}

void LogsPage::deleteUnitLog()
{
    if (c_.beforeOperation)
        c_.beforeOperation();
    // Without a password source an empty password is passed. The view is not reloaded, as this
    // call is given no log file.
    eventlog::EraseUnitLog(c_.link(), c_.password ? c_.password() : QString());
}

void LogsPage::save()
{
    const bool rx = showsReceiveLog();
    const QString folder = lastFolder_.isEmpty() ? c_.tool.workspace().logDir() : lastFolder_;
    const QString chosen = c_.host.saveFileName(rx ? QStringLiteral("Save EAS Receive Log to a File")
                                                   : QStringLiteral("Save Tempesta Log to a File"),
                                                QStringLiteral("Text File (*.txt);;Any File (*)"), folder);
    // An empty name means that the operator cancelled; the remembered folder then stays unchanged.
    if (chosen.isEmpty())
        return;
    const QString target = eventlog::SaveTargetName(chosen);
    // Later saves start in this folder. Until the first one, the workspace's log folder is
    // offered.
    lastFolder_ = QFileInfo(target).absolutePath();
    // Turns the view's lines back into the file form: "A\nB" becomes "A\r\nB\r\n". An empty view
    // stays empty and gets no line end.
    QByteArray viewText = memo_->toPlainText().toLatin1();
    viewText.replace("\n", "\r\n");
    if (!viewText.isEmpty())
        viewText += "\r\n";
    QString error;
    if (!eventlog::SaveLogCopy(shownFile(), viewText, target, &error))
        c_.host.message(QStringLiteral("Save Failed"), error, OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
}

// The time is taken at the moment of the call, in local time and in the format of the default
// locale.
QString LogsPage::printTitle() const
{
    const QString now = unit_time::ShortDateLongTime(clock::nowUtc().toLocalTime(), QLocale());
    return (showsReceiveLog() ? QStringLiteral("Tempesta Receive Log,  ") : QStringLiteral("Tempesta Log,  ")) + now;
}

// Prints from a separate document with the view's text and font, so the view's wrap mode and
// scroll position play no part.
void LogsPage::printTo(QPrinter& printer) const
{
    printer.setDocName(printTitle());
    QTextDocument doc;
    doc.setDefaultFont(memo_->font());
    doc.setPlainText(memo_->toPlainText());
    doc.print(&printer);
}

void LogsPage::print()
{
    QPrinter printer(QPrinter::HighResolution);
    // The preview keeps a pointer to the printer, so the printer is declared first and destroyed
    // last.
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(printTitle());
    // Qt emits this whenever the preview must be drawn again, for instance after a change of page
    // layout, so printTo can run several times and must not alter the page.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { printTo(*p); });
    preview.exec();
}

// Acts on the file now shown, which is the receive log when its box is checked. Any answer but Ok
// leaves the view and the file untouched.
void LogsPage::clearFile()
{
    const auto answer =
        c_.host.message(QString::fromLatin1(logtext::kClearTitle), QString::fromLatin1(logtext::kClearWarning),
                        OperatorHost::Buttons::OkCancel, OperatorHost::Icon::Warning);
    if (answer != OperatorHost::Answer::Ok)
        return;
    memo_->clear();
    QString error;
    if (!eventlog::ClearLogFile(shownFile(), &error))
        c_.host.message(QStringLiteral("Clear Failed"), error, OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
}

}  // namespace tempesta::ui
