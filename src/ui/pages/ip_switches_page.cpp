/*
 * Lists the network switches in use and supplies the target for a test of the selected one. The
 * model turns the record into rows of text, while the base page finds the selected device; this
 * page adds the state chosen in the test type box to that target. The list controls are built
 * first, because the test type box is placed inside their group.
 */
#include "ui/pages/ip_switches_page.h"

#include "ui/pages/recipient_editor.h"

#include "config/county_config.h"
#include "config/ipdev_config.h"
#include "config/user_config.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <utility>

namespace tempesta::ui {

namespace sw = config::ip_switch;

namespace {

QString latin1(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Index of "Outputs ON" in the test type box. It must follow the order in which the constructor
// adds the items, since selectedTarget compares against it.
constexpr int kOutputsOnItem = 0;

}  // namespace

// --- IpSwitchModel

IpSwitchModel::IpSwitchModel(QObject* parent)
    : RecipientModel({QString(), QStringLiteral("Device Name"), QStringLiteral("IP Address"), QStringLiteral("Port"),
                      QStringLiteral("Locations"), QStringLiteral("User Accounts")},
                     {2, 160, 110, 60, 200, 160}, parent)
{
}

// A record shorter than kLength empties the table instead of being read.
void IpSwitchModel::reload(std::span<const uint8_t> r, std::span<const uint8_t> accounts)
{
    std::vector<Row> rows;
    if (r.size() >= sw::kLength) {
        for (size_t place = 0; place < sw::kMaxDevices; ++place) {
            if (!sw::deviceInUse(r, place))
                continue;
            const sw::Device d = sw::device(r, place);
            // The key is the place in the record, so it can differ from the row number when places
            // are free. One list feeds both the locations and the users text.
            rows.push_back({(long long)place,
                            {latin1(d.name), recipient_view::addressText(d.address), QString::number(d.port),
                             latin1(config::county_table::locationListText(d.list)),
                             latin1(config::user_accounts::userListText(accounts, d.list))}});
        }
    }
    setRows(std::move(rows));
}

// --- IpSwitchesPage

IpSwitchesPage::IpSwitchesPage(ConfigPageContext context, QWidget* parent)
    : RecipientListPage(context, IpSwitchList(), parent)
{
    setObjectName("tab_ip_switches");
    model_ = new IpSwitchModel(this);
    QGroupBox* g = buildList({"grp_ipgpo_devices", "IP Switch Devices", "list_ipgpo", "click_add_ipgpo_device",
                              "click_edit_ipgpo_device", "click_delete_ipgpo_device", "click_test_ipgpo"},
                             model_);
    testType_ = new QComboBox(g);
    testType_->setObjectName("combo_ipgpo_test_type");
    testType_->addItems({QStringLiteral("Outputs ON"), QStringLiteral("Outputs OFF")});
    testType_->setCurrentIndex(kOutputsOnItem);
    auto* testLabel = new QLabel(QStringLiteral("Test Type"), g);
    testLabel->setObjectName("label_ipgpo_test_type");
    placeButtons({addButton(), editButton(), deleteButton()}, {testLabel, testType_, testButton()});
    layOutListOnly(g);
}

// Without a target from the base class the result stays empty, and the test type is not looked at.
std::optional<alerts::RecipientTarget> IpSwitchesPage::selectedTarget() const
{
    std::optional<alerts::RecipientTarget> target = RecipientListPage::selectedTarget();
    // "Outputs ON" is the one item that switches on; anything else is off.
    if (target)
        target->outputsOn = testType_->currentIndex() == kOutputsOnItem;
    return target;
}

}  // namespace tempesta::ui
