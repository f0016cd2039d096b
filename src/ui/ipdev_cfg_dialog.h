#pragma once
// The alert recipient editor window: one entry at a time of the network
// board's recipient lists - EAC/Evertz/DCM servers, overlay devices, SNMP
// trap servers and IP switches (the SCTE-18 editor is hosted the same way).
// It is created once and stays hidden; each Show* call sets the accept state
// to 0, sizes the window, shows its editor and then the window (not modal).
// The caller waits with waitForAccept(), asks Validate* for the list
// position (-1 for a new entry), reads the entry back on success and hides
// the window. The window never touches a record itself.
//
// Accept state: 0 while the operator is still deciding, 1 accept, -1 cancel
// (also Escape and closing the window).
//
// Read-backs start from the entry that was shown and replace only what the
// editor has a control for, so bytes the editor does not know survive; a new
// entry is shown from the record's default entry.
#include "config/ipdev_config.h"
#include "config/snmp_config.h"

#include <QDialog>
#include <QSize>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace tempesta::ui {

class RecipientCheckList;
class Scte18RecipientPanel;
class RecipientSelectionPanel;

// The address in a dialog's "IP Address" box as stored (first octet in the
// lowest byte); 0 when the text is no dotted address.
uint32_t DialogAddress(const QLineEdit* box);
// The box text for a stored address: empty for 0 and 255.255.255.255.
QString AddressBoxText(uint32_t address);

// One Dvs168Config server (536 bytes). The location list is the window's.
class EacServerPanel : public QWidget {
    Q_OBJECT
public:
    explicit EacServerPanel(QWidget* parent = nullptr);

    // "Protocol Type" items, in list order.
    enum Protocol { EvertzEac = 0, DcmSplicer = 1, FtpAlertFiles = 2, TextProtocol = 3 };
    static constexpr char kTitle[] = "EAC / Evertz / DCM Device Settings";

    void show(std::span<const uint8_t> entry);
    // The address is valid and no server other than the one at `position`
    // has the same address and port.
    bool validate(std::span<const uint8_t> dvs168Record, int position) const;
    // Every field but the location list.
    void read(std::span<uint8_t> entry) const;

    QLabel* title() const { return title_; }
    QLineEdit* address() const { return editAddress_; }
    QSpinBox* port() const { return spinPort_; }
    QLineEdit* name() const { return editName_; }
    QComboBox* protocol() const { return comboProtocol_; }
    QSpinBox* token() const { return spinToken_; }
    QLabel* userNameLabel() const { return lblUserName_; }
    QLineEdit* userName() const { return editUserName_; }
    QLabel* passwordLabel() const { return lblPassword_; }
    QLineEdit* password() const { return editPassword_; }
    QCheckBox* useEasDuration() const { return cbDuration_; }
    QCheckBox* includeEanText() const { return cbEanText_; }
    QCheckBox* disableEomAbort() const { return cbDisableEom_; }
    QPushButton* locationsButton() const { return btnLocations_; }
    QPushButton* acceptButton() const { return btnAccept_; }
    QPushButton* cancelButton() const { return btnCancel_; }

private:
    // What each protocol offers; run on every change of the item.
    void change_eac_protocol_type(int item);

    QLabel* title_;
    QLineEdit* editAddress_;
    QSpinBox* spinPort_;
    QLineEdit* editName_;
    QComboBox* comboProtocol_;
    QSpinBox* spinToken_;
    QLabel* lblUserName_;
    QLineEdit* editUserName_;
    QLabel* lblPassword_;
    QLineEdit* editPassword_;
    QCheckBox* cbDuration_;
    QCheckBox* cbEanText_;
    QCheckBox* cbDisableEom_;
    QPushButton* btnLocations_;
    QPushButton* btnAccept_;
    QPushButton* btnCancel_;

    std::vector<uint8_t> shown_;
    // A stored user name longer than the box holds, and what the box showed.
    bool keepLongUserName_ = false;
    QString shownUserName_;
};

// One OverlayConfig device block (864 bytes). The location list is the window's.
class OverlayDevicePanel : public QWidget {
    Q_OBJECT
public:
    explicit OverlayDevicePanel(QWidget* parent = nullptr);

    // The box positions the device draws at; the record keeps 1-850 across.
    static constexpr int kMaxX = 850;
    static constexpr int kMaxY = 479;

    void show(std::span<const uint8_t> deviceBlock, const QString& title);
    // The address is valid and no device other than the one at `position`
    // has the same address.
    bool validate(std::span<const uint8_t> overlayRecord, int position) const;
    void read(std::span<uint8_t> deviceBlock) const;

    QLabel* title() const { return title_; }
    QLineEdit* address() const { return editAddress_; }
    QSpinBox* port() const { return spinPort_; }
    QSpinBox* streamingPort() const { return spinStreamPort_; }
    QLineEdit* name() const { return editName_; }
    QComboBox* resolution() const { return comboResolution_; }
    QCheckBox* inputTrigger() const { return cbGpi2_; }
    QCheckBox* holdOffInput() const { return cbGpi4_; }
    QCheckBox* streamingAudio() const { return cbStreamingAudio_; }
    QCheckBox* showAlertImage() const { return cbAlertImage_; }
    QSpinBox* alertImageX() const { return spinImageX_; }
    QSpinBox* alertImageY() const { return spinImageY_; }
    QCheckBox* showLogo() const { return cbLogo_; }
    QSpinBox* logoX() const { return spinLogoX_; }
    QSpinBox* logoY() const { return spinLogoY_; }
    QCheckBox* fullScreen() const { return cbFullScreen_; }
    QComboBox* background() const { return comboBackground_; }
    QPushButton* locationsButton() const { return btnLocations_; }
    QPushButton* acceptButton() const { return btnAccept_; }
    QPushButton* cancelButton() const { return btnCancel_; }

private:
    void showBackground(uint32_t rgb);

    QLabel* title_;
    QLineEdit* editAddress_;
    QSpinBox* spinPort_;
    QSpinBox* spinStreamPort_;
    QLineEdit* editName_;
    QComboBox* comboResolution_;
    QCheckBox* cbGpi2_;
    QCheckBox* cbGpi4_;
    QCheckBox* cbStreamingAudio_;
    QCheckBox* cbAlertImage_;
    QSpinBox* spinImageX_;
    QSpinBox* spinImageY_;
    QCheckBox* cbLogo_;
    QSpinBox* spinLogoX_;
    QSpinBox* spinLogoY_;
    QCheckBox* cbFullScreen_;
    QComboBox* comboBackground_;
    QPushButton* btnLocations_;
    QPushButton* btnAccept_;
    QPushButton* btnCancel_;

    std::vector<uint8_t> shown_;
};

// One SnmpConfig trap server.
class SnmpServerPanel : public QWidget {
    Q_OBJECT
public:
    explicit SnmpServerPanel(QWidget* parent = nullptr);

    static constexpr char kDefaultTitle[] = "SNMP Server Settings";

    void show(const config::snmp::TrapServer& server, const QString& title);
    // The address is valid and no server other than the one at `position`
    // has the same address and port.
    bool validate(std::span<const uint8_t> snmpRecord, int position) const;
    config::snmp::TrapServer read() const;

    QLabel* title() const { return title_; }
    QLineEdit* address() const { return editAddress_; }
    QSpinBox* port() const { return spinPort_; }
    QCheckBox* heartbeat() const { return cbHeartbeat_; }
    QCheckBox* faultStatus() const { return cbStatus_; }
    QCheckBox* easActivation() const { return cbActivation_; }
    QCheckBox* easLogging() const { return cbLogging_; }
    QCheckBox* alertReady() const { return cbAlertReady_; }
    QPushButton* acceptButton() const { return btnAccept_; }
    QPushButton* cancelButton() const { return btnCancel_; }

private:
    QLabel* title_;
    QLineEdit* editAddress_;
    QSpinBox* spinPort_;
    QCheckBox* cbHeartbeat_;
    QCheckBox* cbStatus_;
    QCheckBox* cbActivation_;
    QCheckBox* cbLogging_;
    QCheckBox* cbAlertReady_;
    QPushButton* btnAccept_;
    QPushButton* btnCancel_;
};

// One IpSwitchConfig device, with its own locations and users list.
class IpSwitchPanel : public QWidget {
    Q_OBJECT
public:
    explicit IpSwitchPanel(QWidget* parent = nullptr);

    static constexpr char kTitle[] = "IP Switch Settings";
    static constexpr uint32_t kDefaultPort = 9100;

    void show(const config::ip_switch::Device& device, const QStringList& countyItems,
              const QStringList& userItems);
    // The address is valid, no device other than the one at `position` has
    // the same address, and the switch serves someone ("Enable All
    // Locations" or at least one checked item).
    bool validate(std::span<const uint8_t> ipSwitchRecord, int position) const;
    config::ip_switch::Device read() const;

    QLabel* title() const { return title_; }
    QLineEdit* address() const { return editAddress_; }
    QSpinBox* port() const { return spinPort_; }
    QLineEdit* name() const { return editName_; }
    RecipientCheckList* recipients() const { return recipients_; }
    QPushButton* acceptButton() const { return btnAccept_; }
    QPushButton* cancelButton() const { return btnCancel_; }

private:
    QLabel* title_;
    QLineEdit* editAddress_;
    QSpinBox* spinPort_;
    QLineEdit* editName_;
    RecipientCheckList* recipients_;
    QPushButton* btnAccept_;
    QPushButton* btnCancel_;
};

class Twnd_ipdev_cfg_gui : public QDialog {
    Q_OBJECT
public:
    explicit Twnd_ipdev_cfg_gui(QWidget* parent = nullptr);

    // The SNMP editor uses the default size, every other editor the big one.
    static constexpr QSize kDefaultSize{460, 330};
    static constexpr QSize kBigSize{660, 560};

    // `entry` is one 536-byte Dvs168Config server.
    void ShowEacServer(std::span<const uint8_t> entry, const QStringList& countyItems,
                       const QStringList& userItems);
    bool ValidateEacServer(std::span<const uint8_t> dvs168Record, int position) const;
    void ReadEacServer(std::span<uint8_t> entry) const;

    // `deviceBlock` is one 864-byte OverlayConfig device block.
    void ShowOverlayDevice(std::span<const uint8_t> deviceBlock, const QStringList& countyItems,
                           const QString& title, const QStringList& userItems);
    bool ValidateOverlayDevice(std::span<const uint8_t> overlayRecord, int position) const;
    void ReadOverlayDevice(std::span<uint8_t> deviceBlock) const;

    void ShowSnmpServer(const config::snmp::TrapServer& server, const QString& title);
    bool ValidateSnmpServer(std::span<const uint8_t> snmpRecord, int position) const;
    config::snmp::TrapServer ReadSnmpServer() const;

    void ShowIpSwitch(const config::ip_switch::Device& device, const QStringList& countyItems,
                      const QStringList& userItems);
    bool ValidateIpSwitch(std::span<const uint8_t> ipSwitchRecord, int position) const;
    config::ip_switch::Device ReadIpSwitch() const;

    // `entry` is one 1572-byte Scte18Config recipient; `group` 1-31 edits a
    // whole settings group (name, address, port and locations then stay).
    void ShowScte18Recipient(std::span<const uint8_t> entry, const QStringList& countyItems, const QString& title,
                             int group, const QStringList& userItems);
    bool ValidateScte18Recipient(std::span<const uint8_t> scte18Record, int position) const;
    void ReadScte18Recipient(std::span<uint8_t> entry) const;

    int acceptState() const { return accept_; }
    void setAcceptState(int state) { accept_ = state; }
    // Keeps the tool responsive until the operator answered (the state is
    // not 0) or the window went away; returns the accept state.
    int waitForAccept();

    // Hosts a further editor panel in the window (it is shown through a
    // Show* operation added for it). Its accept and cancel answer through
    // setAcceptState().
    void addEditorPanel(QWidget* panel);
    // Lays the location and user selection over `over` (an editor of this
    // window); its OK brings `over` back.
    void showLocations(QWidget* over);
    RecipientSelectionPanel* selection() const { return selection_; }

    // Shows a message of the window's own (title, text); a message box
    // unless the owner routes it elsewhere.
    std::function<void(const QString& title, const QString& text)> message;

    EacServerPanel* eacPanel() const { return eacPanel_; }
    OverlayDevicePanel* overlayPanel() const { return overlayPanel_; }
    SnmpServerPanel* snmpPanel() const { return snmpPanel_; }
    IpSwitchPanel* ipSwitchPanel() const { return ipSwitchPanel_; }
    Scte18RecipientPanel* scte18Panel() const { return scte18Panel_; }
    // The page in front: an editor or the selection over-panel.
    QWidget* currentPanel() const;

public slots:
    void reject() override;

private:
    void showPanel(QWidget* panel, QSize size);
    void answerWith(QWidget* panel, QPushButton* accept, QPushButton* cancel);
    void say(const QString& text);

    QStackedWidget* panels_;
    EacServerPanel* eacPanel_;
    OverlayDevicePanel* overlayPanel_;
    SnmpServerPanel* snmpPanel_;
    IpSwitchPanel* ipSwitchPanel_;
    Scte18RecipientPanel* scte18Panel_;
    RecipientSelectionPanel* selection_;
    QWidget* underSelection_ = nullptr;
    int accept_ = 0;
};

}  // namespace tempesta::ui
