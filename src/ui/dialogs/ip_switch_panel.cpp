#include "ui/dialogs/ip_switch_panel.h"

#include "ui/dialogs/editor_panel_parts.h"
#include "ui/dialogs/recipient_selection_panel.h"

#include "common/bytes.h"
#include "common/text.h"
#include "config/dvs168_config.h"
#include "config/ipdev_config.h"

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
namespace ips = config::ip_switch;
using namespace editor_parts;

IpSwitchPanel::IpSwitchPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("panel_ipgpo_device");
    auto* layout = new QVBoxLayout(this);
    title_ = makeTitle("lbl_ipgpo_title", QString::fromLatin1(kTitle), this);
    layout->addWidget(title_);

    auto* form = new QFormLayout;
    editAddress_ = makeEdit("edit_ipgpo_ip", kAddressChars, this);
    form->addRow("IP Address", editAddress_);
    spinPort_ = makeSpin("spin_ipgpo_port", 1, kMaxPort, this);
    spinPort_->setValue(int(kDefaultPort));
    form->addRow("TCP Port", spinPort_);
    editName_ = makeEdit("edit_ipgpo_name", kNameChars, this);
    form->addRow("Name", editName_);
    layout->addLayout(form);

    layout->addWidget(new QLabel("Locations/Users Serviced", this));
    recipients_ = new RecipientCheckList(QStringLiteral("list_ipgpo_fips"), QStringLiteral("cb_ipgpo_all_fips"), this);
    layout->addWidget(recipients_, 1);

    btnAccept_ = makeButton("btn_ipgpo_accept", "ACCEPT", this);
    btnCancel_ = makeButton("btn_ipgpo_cancel", "CANCEL", this);
    layout->addLayout(buttonRow(btnAccept_, btnCancel_));
}

void IpSwitchPanel::show(const ips::Device& d, const QStringList& countyItems, const QStringList& userItems)
{
    title_->setText(QString::fromLatin1(kTitle));
    editName_->setText(fromLatin1(d.name));
    editAddress_->setText(AddressBoxText(d.address));
    spinPort_->setValue(int(portOr(d.port, kDefaultPort)));
    std::array<uint8_t, rl::kListBytes> values{};
    const size_t n = std::min(d.list.size(), rl::kListValues);
    for (size_t i = 0; i < n; ++i)
        bytes::setLe32(values, 4 * i, d.list[i]);
    recipients_->fill(countyItems, userItems, uint32_t(n), values);
}

bool IpSwitchPanel::validate(std::span<const uint8_t> record, int position) const
{
    if (record.size() < ips::kLength)
        return false;
    const uint32_t address = DialogAddress(editAddress_);
    if (!rl::validAddress(address) || ips::duplicate(record, address, position) >= 0)
        return false;
    return recipients_->allLocations() || recipients_->checkedCount() > 0;
}

ips::Device IpSwitchPanel::read() const
{
    ips::Device d;
    d.name = latin1(editName_->text().left(int(ips::kNameField)));
    d.address = DialogAddress(editAddress_);
    d.port = uint32_t(spinPort_->value());
    if (recipients_->allLocations())
        d.list = {rl::kListAll};
    else
        d.list = recipients_->checkedNumbers();
    return d;
}

}  // namespace tempesta::ui
