#include "ui/pages/ip_switches_page.h"

#include "ui/pages/recipient_editor.h"

#include "app/core/tool.h"
#include "config/county_config.h"
#include "config/ipdev_config.h"
#include "config/sections.h"
#include "config/user_config.h"
#include "ui/pages/ip_devices_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace tempesta::ui {

namespace sw = config::ip_switch;
using config::Section;

namespace {

QString latin1(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

constexpr int kOutputsOnItem = 0;

}  // namespace

// --- IpSwitchModel

IpSwitchModel::IpSwitchModel(QObject* parent)
    : GridModel({QString(), QStringLiteral("Device Name"), QStringLiteral("IP Address"), QStringLiteral("Port"),
                 QStringLiteral("Locations"), QStringLiteral("User Accounts")},
                {2, 160, 110, 60, 200, 160}, parent)
{
}

void IpSwitchModel::reload(std::span<const uint8_t> r, std::span<const uint8_t> accounts)
{
    std::vector<Row> rows;
    if (r.size() >= sw::kLength) {
        for (size_t place = 0; place < sw::kMaxDevices; ++place) {
            if (!sw::deviceInUse(r, place))
                continue;
            const sw::Device d = sw::device(r, place);
            rows.push_back({(long long)place,
                            {latin1(d.name), recipient_view::addressText(d.address), QString::number(d.port),
                             latin1(config::county_table::locationListText(d.list)),
                             latin1(config::user_accounts::userListText(accounts, d.list))}});
        }
    }
    setRows(std::move(rows));
}

// --- IpSwitchesPage

IpSwitchesPage::IpSwitchesPage(ConfigPageContext context, QWidget* parent) : QWidget(parent), c_(context)
{
    setObjectName("tab_ip_switches");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* g = new QGroupBox(QStringLiteral("IP Switch Devices"), this);
    g->setObjectName("grp_ipgpo_devices");
    auto* inner = new QVBoxLayout(g);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->setSpacing(4);
    model_ = new IpSwitchModel(this);
    grid_ = makeConfigGrid("list_ipgpo", model_, g);
    onDeleteKey(grid_, [this] { deleteSelected(); });
    recipient_view::onEditGesture(grid_, [this](int place) {
        if (editRequested)
            editRequested(place);
    });
    inner->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    btnAdd_ = makeGridButton("click_add_ipgpo_device", "Add", g);
    btnEdit_ = makeGridButton("click_edit_ipgpo_device", "Edit", g);
    btnDelete_ = makeGridButton("click_delete_ipgpo_device", "Delete", g);
    btnTest_ = makeGridButton("click_test_ipgpo", "Test", g);
    testType_ = new QComboBox(g);
    testType_->setObjectName("combo_ipgpo_test_type");
    testType_->addItems({QStringLiteral("Outputs ON"), QStringLiteral("Outputs OFF")});
    testType_->setCurrentIndex(kOutputsOnItem);
    for (QPushButton* b : {btnAdd_, btnEdit_, btnDelete_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* testLabel = new QLabel(QStringLiteral("Test Type"), g);
    testLabel->setObjectName("label_ipgpo_test_type");
    buttons->addWidget(testLabel);
    buttons->addWidget(testType_);
    buttons->addWidget(btnTest_);
    inner->addLayout(buttons);
    layout->addWidget(g, 1);

    connect(btnDelete_, &QPushButton::clicked, this, &IpSwitchesPage::deleteSelected);
    ConnectRecipientEditor(c_, this, grid_, btnAdd_, btnEdit_, IpSwitchList(), [this](int place) {
        refresh();
        selectKey(grid_, place);
        if (changed)
            changed();
    }, &editRequested);
    recipient_view::ConnectTestButton(btnTest_, this, runTest_, [this] { return selectedTarget(); });
    setRunTest({});

    // The binder's hook is shared by every page: keep what was there.
    c_.binder.followUpdates(this, [this](Section s) {
        if (s == Section::IpSwitchConfig || s == Section::UserAccounts)
            refresh();
    });
    refresh();
}

void IpSwitchesPage::setRunTest(recipient_view::TestHook hook)
{
    recipient_view::SetTestHook(btnTest_, runTest_, std::move(hook));
}

void IpSwitchesPage::refresh()
{
    const long long selected = selectedKey(grid_);
    const config::ConfigImage& image = c_.tool.image();
    model_->reload(image.record(Section::IpSwitchConfig), image.record(Section::UserAccounts));
    if (selected >= 0)
        selectKey(grid_, selected);
}

std::optional<alerts::RecipientTarget> IpSwitchesPage::selectedTarget() const
{
    const int place = SelectedEntry(IpSwitchList(), c_.tool.image(), grid_);
    if (place < 0)
        return std::nullopt;
    const auto r = std::as_const(c_.tool.image()).record(Section::IpSwitchConfig);
    // "Outputs ON" is the one item that switches on; anything else is off.
    return alerts::IpSwitchTarget(r, size_t(place), testType_->currentIndex() == kOutputsOnItem);
}

void IpSwitchesPage::deleteSelected()
{
    config::ConfigImage& image = c_.tool.image();
    const int place = SelectedEntry(IpSwitchList(), image, grid_);
    if (place < 0)
        return;
    auto r = image.record(Section::IpSwitchConfig);
    sw::removeDevice(r, int(place));
    image.markChanged(Section::IpSwitchConfig);
    grid_->clearSelection();
    refresh();
    if (changed)
        changed();
}

}  // namespace tempesta::ui
