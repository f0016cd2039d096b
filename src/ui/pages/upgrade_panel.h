#pragma once
// The guided firmware upgrade's panel. It lies over the whole window while
// an upgrade is under way and walks the operator from the notice through the
// choice of links and the selection to the run and its report. What is
// connected, selected and programmed is core's (firmware/upgrade.h); the
// panel asks, shows and hands over what the operator typed and checked.
#include "firmware/upgrade.h"
#include "ui/pages/alert_context.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QSpinBox;

namespace tempesta::link {
class ComPortMap;
class FtpClient;
}  // namespace tempesta::link

namespace tempesta::ui {

namespace upgrade_panel {
// What the links screen says about each link.
inline constexpr char kSerialNeededText[] =
    "Select the PC COM Port to use for the firmware upgrade\nthis must be connected to the Tempesta COM-1 port";
inline constexpr char kSerialNotNeededText[] =
    "A serial port is not required for the Tempesta upgrade\nThe Ethernet port can be used to upgrade all firmware";
inline constexpr char kEthernetBoardOnlyText[] =
    "Enter the IP Address and TCP port of the Tempesta\nin order to upgrade the Linkbay card firmware";
inline constexpr char kEthernetAllText[] =
    "Enter the IP Address and TCP port of the Tempesta\nto upgrade the Tempesta and Linkbay firmware";
inline constexpr char kEthernetRefusedText[] =
    "The Ethernet port cannot be used to upgrade\nthe Tempesta, a serial port must be used";
inline constexpr int kDefaultTcpPort = 59911;
inline constexpr int kMaxIpChars = 16;
}  // namespace upgrade_panel

class UpgradePanel : public QWidget {
    Q_OBJECT
public:
    struct Context {
        AlertContext alerts;
        // The window's one FTP client and its COM port assignments.
        link::FtpClient& ftp;
        link::ComPortMap& ports;
        // The Main tab's address and port as they stand.
        std::function<QString()> mainIp;
        std::function<quint16()> mainTcpPort;
        // Puts "Direct to COM n" into the Main tab's device field and
        // remembers n as the site's COM port.
        std::function<void(int comNumber)> useDirectCom;
        // Makes the Main tab's device Ethernet with this address and port.
        std::function<void(const QString& ip, quint16 port)> useEthernet;
    };

    // Which sub-panel shows; the panel itself is the notice.
    enum class Screen { Hidden, Notice, Links, Selection, Programming, Complete };

    UpgradePanel(Context context, QWidget* parent);

    // How long the run's install and restart waits take (tests shorten them).
    void setPacing(const firmware::UpgradePacing& pacing) { pacing_ = pacing; }
    const firmware::UpgradePacing& pacing() const { return pacing_; }

    Screen screen() const { return screen_; }
    // The programming sub-panel shows: the window closes not even with a word.
    bool programming() const { return screen_ == Screen::Programming; }
    // An operation of the panel is talking to the unit.
    bool busy() const { return busy_; }
    const firmware::UpgradePlan& plan() const { return start_.plan; }
    const firmware::UpgradeReport& lastReport() const { return report_; }

    QLabel* title() const { return lblFlashUpgradetTitle_; }
    QPlainTextEdit* memo() const { return mmoUpgradeInfo_; }
    QPushButton* continueButton() const { return btnContinueUpgrade_; }
    QPushButton* cancelButton() const { return btnCancelUpgrade_; }
    QWidget* linksPanel() const { return pnlUpgradeComs_; }
    QCheckBox* serialBox() const { return cb_serial_upgrade_; }
    QPushButton* selectComButton() const { return btnUpgradeComs_; }
    QLineEdit* comEdit() const { return edUpgradeComs_; }
    QLabel* serialLabel() const { return serialText_; }
    QLineEdit* ipEdit() const { return edUpgradeIp_; }
    QSpinBox* tcpPortEdit() const { return edUpgradeTcpPort_; }
    QLabel* ethernetLabel() const { return ethernetText_; }
    QWidget* selectionPanel() const { return pnlStartUpgrade_; }
    QPushButton* runButton() const { return btnUpgradeOldFiles_; }
    QPushButton* advancedButton() const { return btn_advanced_upgrade_; }
    QPushButton* cancelSelectionButton() const { return btnCancelUpgradeFiles_; }
    QWidget* advancedPanel() const { return panel_advanced_upgrade_; }
    QCheckBox* componentBox(firmware::Component c) const { return boxes_[size_t(c)]; }
    QPushButton* acceptAdvancedButton() const { return btn_advanced_upgrade_accept_; }
    QPushButton* cancelAdvancedButton() const { return btn_advanced_upgrade_cancel_; }
    QWidget* programmingPanel() const { return pnlUpgradingFirmwareFiles_; }
    QProgressBar* totalBar() const { return pbarUpgradeProgress_; }
    QProgressBar* stepBar() const { return pbarFileUpload_; }
    QLabel* stepLabel() const { return lblFileProgress_; }
    QWidget* completePanel() const { return pnlUpgradeComplete_; }
    QPushButton* okayButton() const { return btnUpgradeComplete_; }

    // "Upgrade Firmware" on the Utilities page.
    void start();
    // CONTINUE on the notice (stage 0) and on the links screen (stage 1).
    void continueUpgrade();
    // The serial box clicked, and when the links screen opens.
    void applySerialChoice();
    // "Select Com Port".
    void selectComPort();
    void openAdvanced();
    void acceptAdvanced();
    void cancelAdvanced();
    // CONTINUE on the selection screen: the run, then the report.
    void runUpgrade();
    // CANCEL on the notice, links or selection screen.
    void cancel();
    // OKAY on the report.
    void finish();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showScreen(Screen s);
    void fillComFromSite();
    void fillIpFromMainTab();
    void insertLine(const QString& line);
    link::OperatorHost& host();
    link::DeviceLink& deviceLink();
    QString programFile() const;

    Context c_;
    firmware::UpgradePacing pacing_;
    firmware::UpgradeStart start_;
    firmware::UpgradeReport report_;
    Screen screen_ = Screen::Hidden;
    bool busy_ = false;

    QLabel* lblFlashUpgradetTitle_;
    QPlainTextEdit* mmoUpgradeInfo_;
    QWidget* noticeButtons_;
    QPushButton* btnContinueUpgrade_;
    QPushButton* btnCancelUpgrade_;

    QWidget* pnlUpgradeComs_;
    QCheckBox* cb_serial_upgrade_;
    QLabel* serialText_;
    QLabel* comCaption_;
    QPushButton* btnUpgradeComs_;
    QLineEdit* edUpgradeComs_;
    QLabel* ethernetText_;
    QLabel* ipCaption_;
    QLabel* portCaption_;
    QLineEdit* edUpgradeIp_;
    QSpinBox* edUpgradeTcpPort_;

    QWidget* pnlStartUpgrade_;
    QPushButton* btnUpgradeOldFiles_;
    QPushButton* btn_advanced_upgrade_;
    QPushButton* btnCancelUpgradeFiles_;

    QWidget* panel_advanced_upgrade_;
    std::array<QCheckBox*, firmware::kComponents> boxes_{};
    QPushButton* btn_advanced_upgrade_accept_;
    QPushButton* btn_advanced_upgrade_cancel_;

    QWidget* pnlUpgradingFirmwareFiles_;
    QProgressBar* pbarUpgradeProgress_;
    QProgressBar* pbarFileUpload_;
    QLabel* lblFileProgress_;

    QWidget* pnlUpgradeComplete_;
    QPushButton* btnUpgradeComplete_;
};

}  // namespace tempesta::ui
