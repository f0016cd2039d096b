#pragma once
// The SNMP trap server editor of the recipient editor window.
#include "config/snmp_config.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tempesta::ui {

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

}  // namespace tempesta::ui
