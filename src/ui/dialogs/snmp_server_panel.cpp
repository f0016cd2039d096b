#include "ui/dialogs/snmp_server_panel.h"

#include "ui/dialogs/editor_panel_parts.h"

#include "common/bytes.h"
#include "common/text.h"
#include "config/dvs168_config.h"
#include "config/snmp_config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tempesta::ui {

namespace rl = config::recipients;
namespace snmp = config::snmp;
using namespace editor_parts;

SnmpServerPanel::SnmpServerPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("panel_snmp_server");
    auto* layout = new QVBoxLayout(this);
    title_ = makeTitle("lbl_snmp_title", QString::fromLatin1(kDefaultTitle), this);
    layout->addWidget(title_);

    auto* form = new QFormLayout;
    editAddress_ = makeEdit("edit_snmp_ip", kAddressChars, this);
    form->addRow("IP Address", editAddress_);
    spinPort_ = makeSpin("spin_snmp_port", 1, kMaxPort, this);
    spinPort_->setValue(snmp::kDefaultPort);
    form->addRow("Trap Port", spinPort_);
    layout->addLayout(form);

    cbHeartbeat_ = makeCheck("cb_snmp_heartbeat", "Enable Heartbeat Trap Messages", this);
    cbStatus_ = makeCheck("cb_snmp_status", "Enable Fault && Status Trap Messages", this);
    cbActivation_ = makeCheck("cb_snmp_activation", "Enable EAS Activation Trap Messages", this);
    cbLogging_ = makeCheck("cb_snmp_logging", "Enable EAS Logging Trap Messages", this);
    cbAlertReady_ = makeCheck("cb_snmp_alert_ready", "Send Traps when an EAS Alert is Ready", this);
    for (QCheckBox* c : {cbHeartbeat_, cbStatus_, cbActivation_, cbLogging_, cbAlertReady_})
        layout->addWidget(c);
    // Offered once a server is shown.
    cbAlertReady_->setVisible(false);
    layout->addStretch(1);

    btnAccept_ = makeButton("btn_snmp_accept", "ACCEPT", this);
    btnCancel_ = makeButton("btn_snmp_cancel", "CANCEL", this);
    layout->addLayout(buttonRow(btnAccept_, btnCancel_));
}

void SnmpServerPanel::show(const snmp::TrapServer& s, const QString& title)
{
    takeTitle(title_, title);
    editAddress_->setText(AddressBoxText(s.address));
    spinPort_->setValue(s.port != 0 ? int(s.port) : int(snmp::kDefaultPort));
    cbAlertReady_->setVisible(true);
    cbAlertReady_->setChecked((s.trapKinds & snmp::kAlertReadyTraps) != 0);
    cbHeartbeat_->setChecked((s.trapKinds & snmp::kHeartbeatTraps) != 0);
    cbStatus_->setChecked((s.trapKinds & snmp::kStatusTraps) != 0);
    cbActivation_->setChecked((s.trapKinds & snmp::kEasTraps) != 0);
    cbLogging_->setChecked((s.trapKinds & snmp::kLogTraps) != 0);
}

bool SnmpServerPanel::validate(std::span<const uint8_t> record, int position) const
{
    if (record.size() < snmp::kLength)
        return false;
    const uint32_t address = DialogAddress(editAddress_);
    if (!rl::validAddress(address))
        return false;
    return snmp::duplicate(record, address, read().port, position) < 0;
}

snmp::TrapServer SnmpServerPanel::read() const
{
    snmp::TrapServer s;
    s.address = DialogAddress(editAddress_);
    s.port = spinPort_->value() < 1 ? snmp::kDefaultPort : uint16_t(spinPort_->value());
    s.trapKinds = 0;
    if (cbHeartbeat_->isChecked())
        s.trapKinds += snmp::kHeartbeatTraps;
    if (cbStatus_->isChecked())
        s.trapKinds += snmp::kStatusTraps;
    if (cbAlertReady_->isChecked())
        s.trapKinds += snmp::kAlertReadyTraps;
    if (cbActivation_->isChecked())
        s.trapKinds += snmp::kEasTraps;
    if (cbLogging_->isChecked())
        s.trapKinds += snmp::kLogTraps;
    return s;
}

}  // namespace tempesta::ui
