#pragma once
// The Logs page: the site's event log file (or, in debug mode, its receive
// log) with DOWNLOAD, DELETE, SAVE, PRINT, CLEAR, word wrap and the download
// filters. The operations are core's; this page only wires them.
#include <QString>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QPlainTextEdit;
class QPrinter;
class QPushButton;

namespace tempesta::app {
class Tool;
}
namespace tempesta::link {
class DeviceLink;
class OperatorHost;
}  // namespace tempesta::link

namespace tempesta::ui {

class LogsPage : public QWidget {
    Q_OBJECT
public:
    struct Context {
        app::Tool& tool;
        // The window builds its link after its pages.
        std::function<link::DeviceLink&()> link;
        link::OperatorHost& host;
        // The communications password box.
        std::function<QString()> password;
        // Takes the connection fields into the link before an operation.
        std::function<void()> beforeOperation;
    };

    LogsPage(Context context, QWidget* parent = nullptr);

    QPlainTextEdit* view() const { return memo_; }
    QCheckBox* showComRxLog() const { return cbShowComLog_; }
    QCheckBox* wordWrap() const { return cbWordWrap_; }
    QPushButton* downloadButton() const { return btnDownload_; }
    QPushButton* deleteButton() const { return btnDelete_; }
    QPushButton* printButton() const { return btnPrint_; }
    QPushButton* saveButton() const { return btnSave_; }
    QPushButton* clearButton() const { return btnClear_; }
    // The "Download Filters" choice, 0 "All".
    int filterIndex() const;
    void setFilterIndex(int index);

    // Debug mode shows "Show COM RX Log".
    void setDebugMode(bool on);
    bool showsReceiveLog() const;
    // The file the view shows.
    QString shownFile() const;
    // Loads the shown file into the view (a missing file shows as empty).
    void reload();
    void clearView();

    // The buttons.
    void download();
    void deleteUnitLog();
    void save();
    void print();
    void clearFile();
    // "Tempesta Log,  " + the date and time, or "Tempesta Receive Log,  " ...
    QString printTitle() const;
    // Prints the view on `printer` under printTitle().
    void printTo(QPrinter& printer) const;

private:
    Context c_;
    QPlainTextEdit* memo_;
    QCheckBox* cbWordWrap_;
    QCheckBox* cbShowComLog_;
    QButtonGroup* filters_;
    QPushButton* btnDownload_;
    QPushButton* btnDelete_;
    QPushButton* btnPrint_;
    QPushButton* btnSave_;
    QPushButton* btnClear_;
    QString lastFolder_;
};

}  // namespace tempesta::ui
