#pragma once
// The main window: pages, status bar and the site controls. It wires controls
// to the core (app::Tool) and holds no rules of its own.
#include "alerts/ops/audio_controls.h"
#include "app/core/tool.h"
#include "link/com_port_map.h"
#include "link/ftp_client.h"
#include "link/operator_host.h"

#include "ui/pages/view_binding.h"

#include <QMainWindow>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace tempesta::link {
class DeviceLink;
}

namespace tempesta::ui {

class AudioPage;
class DebugControls;
class FlashTab;
class LogsPage;
class MainPage;
class SiteFlows;
class TerminalTab;
class TwndTempestamsg;
class UpgradePanel;
class UtilitiesPage;
struct AlertContext;
class WindowHost;

inline constexpr char kWindowCaption[] = "Brenworth Tempesta Configuration Program Version 8.05";
inline constexpr int kHintPauseMs = 10000;

class Twnd_endec_cfg_gui;
class Twnd_ipdev_cfg_gui;

class TTempestaWnd : public QMainWindow {
    Q_OBJECT
public:
    // `host` may be null: the window then uses real message boxes.
    TTempestaWnd(app::Workspace workspace, link::OperatorHost* host = nullptr, QWidget* parent = nullptr);
    // Declared here and defined in a source file, because DeviceLink and WindowHost are incomplete
    // types in this header. The unique_ptr members can delete them only where the full classes are
    // known, so a destructor defaulted here would break the build.
    ~TTempestaWnd() override;

    app::Tool& tool() { return tool_; }
    ViewBinder& binder() { return *binder_; }
    TwndTempestamsg* waitDialog() const { return wait_; }
    QTabWidget* pgcMain() const { return pgcMain_; }
    LogsPage* logsPage() const { return logsPage_; }
    AudioPage* audioPage() const { return audioPage_; }
    UtilitiesPage* utilitiesPage() const { return utilitiesPage_; }
    DebugControls* debugControls() const { return debugControls_; }
    FlashTab* flashTab() const { return flashTab_; }
    alerts::AudioControls& audioControls() { return audio_; }
    // What every control holds now, gathered from the pages.
    alerts::ControlValues controlValues() const;
    // The Debug page's "Show Debug" box: debug mode.
    QCheckBox* cbDebug() const { return cbDebug_; }
    // Brings the Logs page to the front.
    void showLogsPage();
    QLabel* statusPanel(int i) const { return status_[i]; }
    QWidget* panelConfigChanged() const { return panelConfigChanged_; }
    bool debugMode() const { return debugMode_; }

    // Site buttons of the Main page.
    void click_select_site(bool deleteMode);
    void click_add_site(bool modifyMode);
    void click_import_config(bool exportMode);
    // Asks about unsent changes; true when the operator chose to program.
    bool PromptUploadChanges();
    // The same question with the given buttons; nullopt when nothing is
    // unsent and so nothing was asked.
    std::optional<link::OperatorHost::Answer> askUploadChanges(link::OperatorHost::Buttons buttons);

    link::DeviceLink& deviceLink() { return *link_; }
    link::ComPortMap& ports() { return ports_; }
    link::OperatorHost& windowHost();
    MainPage* mainPage() const { return mainPage_; }
    // Connection controls of the Main page.
    QLineEdit* editCommIp() const;
    QSpinBox* spinCommTcpPort() const;
    QLineEdit* editCommPassword() const;
    // The two editor windows every configuration page shares.
    Twnd_endec_cfg_gui* endecDialog() const { return endecDialog_; }
    Twnd_ipdev_cfg_gui* ipdevDialog() const { return ipdevDialog_; }
    QCheckBox* cbRememberPassword() const;
    QLineEdit* editCommDevice() const;
    QPushButton* btnConnect() const;
    QLabel* labelManualMode() const;
    QWidget* pnlAbout() const { return pnlAbout_; }
    QPlainTextEdit* memoAbout() const { return memoAbout_; }
    // The guided firmware upgrade, laid over the whole window.
    UpgradePanel* upgradePanel() const { return upgradePanel_; }
    // The one FTP session with the unit's network board.
    link::FtpClient& ftpClient() { return ftp_; }

    // Main page and Utilities buttons.
    void click_select_comm_dev();
    void ConnectClick();
    void click_disconnect();
    void click_program_time();
    void click_get_time();
    void click_endec_mode(bool manual);
    void click_enable_ean_test_msg();
    void btnAboutClick(bool show);
    // Configuration transfer.
    void click_query_config();
    void click_program_config();
    void click_program_audio_config(bool radios);
    void click_program_ip_cfg();
    void click_program_user_defaults();

protected:
    // Qt sends this on each show, also when a minimised window is restored, so work meant for the
    // first show needs a guard.
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void buildPages();
    QWidget* buildMainPage();
    // The configuration page of a tab.
    QWidget* buildConfigPage(const QString& id);
    QWidget* buildLogsPage();
    QWidget* buildUtilitiesPage();
    QWidget* buildDebugPage();
    void buildAboutPanel(QWidget* central);
    void buildUpgradePanel(QWidget* central);
    AlertContext alertContext();
    // Stops whatever the toggles started, before the link goes away.
    void stopToggles();
    // The Main page's connection fields to the link (and the record).
    void connectionFieldChanged();
    QString password() const;
    void refreshViews();
    void pgcMainChange(int index);
    void cbDebugClick(bool on);
    void showSite(const QString& name);
    link::OperatorHost& host() { return *host_; }

    app::Tool tool_;
    std::unique_ptr<link::OperatorHost> ownHost_;
    link::OperatorHost* host_;
    TwndTempestamsg* wait_ = nullptr;
    QTabWidget* pgcMain_ = nullptr;
    QLabel* status_[3] = {};
    QWidget* panelConfigChanged_ = nullptr;
    MainPage* mainPage_ = nullptr;
    TerminalTab* terminalTab_ = nullptr;
    std::unique_ptr<SiteFlows> sites_;
    LogsPage* logsPage_ = nullptr;
    AudioPage* audioPage_ = nullptr;
    UtilitiesPage* utilitiesPage_ = nullptr;
    DebugControls* debugControls_ = nullptr;
    FlashTab* flashTab_ = nullptr;
    alerts::AudioControls audio_;
    QPushButton* btnFlashFirmware_ = nullptr;
    QCheckBox* cbDebug_ = nullptr;
    bool debugMode_ = false;
    bool shown_ = false;
    int logsPageIndex_ = -1;
    int debugPageIndex_ = -1;

    link::ComPortMap ports_;
    std::unique_ptr<WindowHost> windowHost_;
    std::unique_ptr<link::DeviceLink> link_;
    Twnd_endec_cfg_gui* endecDialog_ = nullptr;
    Twnd_ipdev_cfg_gui* ipdevDialog_ = nullptr;
    ViewBinder* binder_ = nullptr;
    // The grid pages re-read their records on every refresh of the views.
    std::vector<std::function<void()>> pageRefreshers_;
    link::FtpClient ftp_;
    UpgradePanel* upgradePanel_ = nullptr;
    QWidget* pnlAbout_ = nullptr;
    QLabel* aboutCaption_ = nullptr;
    QPlainTextEdit* memoAbout_ = nullptr;
};

}  // namespace tempesta::ui
