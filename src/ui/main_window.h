#pragma once
// The main window: pages, status bar and the site controls. It wires controls
// to the core (app::Tool) and holds no rules of its own.
#include "app/core/operator_host.h"
#include "app/core/tool.h"

#include <QMainWindow>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tempesta::ui {

class TwndTempestamsg;

inline constexpr char kWindowCaption[] = "Brenworth Tempesta Configuration Program Version 8.05";

class TTempestaWnd : public QMainWindow {
    Q_OBJECT
public:
    // `host` may be null: the window then uses real message boxes.
    TTempestaWnd(app::Workspace workspace, app::OperatorHost* host = nullptr, QWidget* parent = nullptr);
    ~TTempestaWnd() override;

    app::Tool& tool() { return tool_; }
    TwndTempestamsg* waitDialog() const { return wait_; }
    QTabWidget* pgcMain() const { return pgcMain_; }
    QLabel* statusPanel(int i) const { return status_[i]; }
    QWidget* panelConfigChanged() const { return panelConfigChanged_; }
    bool debugMode() const { return debugMode_; }

    // Site buttons of the Main page.
    void click_select_site(bool deleteMode);
    void click_add_site(bool modifyMode);
    void click_import_config(bool exportMode);
    // Asks about unsent changes; true when the operator chose to program.
    bool PromptUploadChanges();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void buildPages();
    QWidget* buildMainPage();
    QWidget* buildLogsPage();
    void pgcMainChange(int index);
    void cbDebugClick(bool on);
    void showSite(const QString& name);
    void refreshLogsView();
    app::OperatorHost& host() { return *host_; }

    app::Tool tool_;
    std::unique_ptr<app::OperatorHost> ownHost_;
    app::OperatorHost* host_;
    TwndTempestamsg* wait_ = nullptr;
    QTabWidget* pgcMain_ = nullptr;
    QLabel* status_[3] = {};
    QWidget* panelConfigChanged_ = nullptr;
    QLabel* labelCurrSite_ = nullptr;
    QPlainTextEdit* memoEasLog_ = nullptr;
    QCheckBox* cbShowComLog_ = nullptr;
    QPushButton* btnLogDownload_ = nullptr;
    QPushButton* btnLogDelete_ = nullptr;
    QPushButton* btnFlashFirmware_ = nullptr;
    QCheckBox* cbDebug_ = nullptr;
    QStringList engineeringList_;
    bool debugMode_ = false;
    bool shown_ = false;
    int logsPageIndex_ = -1;
    int debugPageIndex_ = -1;
    QString lastFolder_;
};

}  // namespace tempesta::ui
