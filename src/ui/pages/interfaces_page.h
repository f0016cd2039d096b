#pragma once
// The Interfaces page: the telephone/MODEM board and the COM 2 serial port
// (DeviceConfig), and the network board's IP settings, communications,
// operator console and NTP time synchronisation (NetworkBoardConfig). Every
// control is a row of the window's ViewBinder; this class lays the controls
// out, declares the rows, fills the COM 2 tags when the protocol changes and
// keeps the console label and the tag fields in step with the values.
//
// Apply starts from the record as it is. Where a control cannot show every
// stored value exactly (hours of an interval kept in seconds, a tag longer
// than its box, a time zone without an item), the stored value stays as it
// is until the operator changes that control.
#include "ui/pages/config_page_context.h"

#include <QWidget>

#include <cstdint>
#include <span>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tempesta::ui {

// The conversions of the page, without a window.
namespace interfaces_view {

// combo_baud2: item i is baud code i + 2 (1200 -> 2 ... 38400 -> 7).
constexpr int kBaudItems = 6;
constexpr uint8_t baudOfItem(int item) { return uint8_t(item + 2); }

// The tag boxes hold 19 characters; the record keeps up to 23.
constexpr int kTagBoxLength = 19;
inline constexpr const char* kNewsFeedStartTag = "<ENDECSTART>";
inline constexpr const char* kNewsFeedEndTag = "<ENDECEND>";

// combo_console_mode items.
enum ConsoleMode : int { kConsoleDisabled = 0, kConsoleStaticIp = 1, kConsoleMachineName = 2 };
constexpr int kConsoleNameLength = 123;
inline constexpr const char* kStaticIpLabel = "Operator Static IP Address";
inline constexpr const char* kMachineNameLabel = "Operator Machine Name";

// spin_ntp_sync (1-24 h) over the stored interval in seconds: the nearest
// whole hour, within the box's range.
int syncHours(uint32_t seconds);

}  // namespace interfaces_view

class InterfacesPage : public QWidget {
    Q_OBJECT
public:
    InterfacesPage(ConfigPageContext context, QWidget* parent = nullptr);

private:
    QWidget* buildTelephone();
    QWidget* buildCom2();
    QWidget* buildNetwork();
    QWidget* buildCommunications();
    QWidget* buildNtp();
    void bindDevice();
    void bindNetworkBoard();

    // Run by the binder before it applies: the protocol's tags, and the
    // console box's text for the chosen mode.
    void interlocks(QWidget* changed);
    // After every refresh and apply: tag fields shown for the protocols that
    // use them; the console label, box and port following the console mode.
    void updateStates(config::Section s);
    int consoleModeShown(std::span<const uint8_t> record) const;

    ConfigPageContext c_;
    // Set from a change of one of the controls until its apply has run; the
    // console mode then keeps "Machine Name" while no name is typed yet.
    bool applying_ = false;

    // Telephone/MODEM.
    QCheckBox* telephone_ = nullptr;
    QCheckBox* modem_ = nullptr;
    QSpinBox* telephoneTimeout_ = nullptr;
    QSpinBox* modemTimeout_ = nullptr;
    QSpinBox* rings_ = nullptr;
    // COM 2.
    QComboBox* protocol_ = nullptr;
    QComboBox* baud_ = nullptr;
    QLabel* startTagLabel_ = nullptr;
    QLineEdit* startTag_ = nullptr;
    QLabel* endTagLabel_ = nullptr;
    QLineEdit* endTag_ = nullptr;
    // Network settings.
    QLineEdit* ip_ = nullptr;
    QLineEdit* mask_ = nullptr;
    QLineEdit* gateway_ = nullptr;
    QLineEdit* dns1_ = nullptr;
    QLineEdit* dns2_ = nullptr;
    // Network board communications and the operator console.
    QSpinBox* tcpPort_ = nullptr;
    QSpinBox* ttl_ = nullptr;
    QSpinBox* igmpTtl_ = nullptr;
    QSpinBox* tcpTimeout_ = nullptr;
    QSpinBox* receiverPort_ = nullptr;
    QSpinBox* audioPort_ = nullptr;
    QCheckBox* disableFtp_ = nullptr;
    QCheckBox* ftpAlertFiles_ = nullptr;
    QComboBox* consoleMode_ = nullptr;
    QLabel* consoleLabel_ = nullptr;
    QLineEdit* consoleAddress_ = nullptr;
    QSpinBox* consolePort_ = nullptr;
    // NTP.
    QCheckBox* ntp_ = nullptr;
    QLineEdit* ntp1_ = nullptr;
    QLineEdit* ntp2_ = nullptr;
    QSpinBox* ntpSync_ = nullptr;
};

}  // namespace tempesta::ui
