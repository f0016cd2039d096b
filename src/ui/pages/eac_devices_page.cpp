#include "ui/pages/eac_devices_page.h"

#include "ui/pages/recipient_editor.h"

#include "app/core/tool.h"
#include "common/bytes.h"
#include "common/text.h"
#include "config/county_config.h"
#include "config/dvs168_config.h"
#include "config/sections.h"
#include "config/user_config.h"
#include "ui/pages/ip_devices_page.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace tempesta::ui {

namespace dvs = config::dvs168;
namespace recipients = config::recipients;
using config::Section;

namespace {

QString latin1(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }


}  // namespace

namespace recipient_view {

QString locationsText(std::span<const uint8_t> values, uint32_t count)
{
    const std::vector<uint32_t> numbers = recipients::listNumbers(values, count);
    return latin1(config::county_table::locationListText(numbers));
}

QString usersText(std::span<const uint8_t> values, uint32_t count, std::span<const uint8_t> accounts)
{
    const std::vector<uint32_t> numbers = recipients::listNumbers(values, count);
    return latin1(config::user_accounts::userListText(accounts, numbers));
}

void SetTestHook(QPushButton* button, TestHook& slot, TestHook hook)
{
    slot = std::move(hook);
    button->setEnabled(bool(slot));
    button->setToolTip(slot ? QString() : QString::fromLatin1(kRecipientTestUnavailableTip));
}

void ConnectTestButton(QPushButton* button, QObject* page, const TestHook& slot,
                       std::function<std::optional<alerts::RecipientTarget>()> target)
{
    QObject::connect(button, &QPushButton::clicked, page, [&slot, target = std::move(target)] {
        if (slot)
            slot(target());
    });
}

QString addressText(uint32_t stored) { return QString::fromStdString(text::ipv4ToText(stored)); }

void onEditGesture(QTableView* grid, std::function<void(int place)> edit)
{
    onGridOpen(grid, [edit = std::move(edit)](long long key) { edit(int(key)); }, true);
}

}  // namespace recipient_view

// --- EacDeviceModel

EacDeviceModel::EacDeviceModel(QObject* parent)
    : GridModel({QString(), QStringLiteral("Friendly Name"), QStringLiteral("Protocol Type"),
                 QStringLiteral("IP Address"), QStringLiteral("TCP Port"), QStringLiteral("Locations"),
                 QStringLiteral("User Accounts")},
                {2, 130, 175, 95, 60, 130, 120}, parent)
{
}

void EacDeviceModel::reload(std::span<const uint8_t> r, std::span<const uint8_t> accounts)
{
    std::vector<Row> rows;
    if (r.size() >= dvs::kLength) {
        for (size_t place = 0; place < dvs::kEntryCount; ++place) {
            const auto e = dvs::entry(r, place);
            if (!dvs::inUse(e))
                continue;
            const auto values = e.subspan(dvs::kList, recipients::kListBytes);
            const uint32_t count = bytes::le32(e, dvs::kListCount);
            rows.push_back({(long long)place,
                            {latin1(dvs::deviceName(e)), latin1(dvs::protocolTypeText(e)),
                             recipient_view::addressText(bytes::le32(e, dvs::kAddress)),
                             QString::number(bytes::le32(e, dvs::kPort)),
                             recipient_view::locationsText(values, count),
                             recipient_view::usersText(values, count, accounts)}});
        }
    }
    setRows(std::move(rows));
}

// --- EacDevicesPage

EacDevicesPage::EacDevicesPage(ConfigPageContext context, QWidget* parent) : QWidget(parent), c_(context)
{
    setObjectName("tab_eac_devices");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* g = new QGroupBox(QStringLiteral("EAC / Evertz / DCM Devices"), this);
    g->setObjectName("grp_dvs168_devices");
    auto* inner = new QVBoxLayout(g);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->setSpacing(4);
    model_ = new EacDeviceModel(this);
    grid_ = makeConfigGrid("list_dvs168", model_, g);
    onDeleteKey(grid_, [this] { deleteSelected(); });
    recipient_view::onEditGesture(grid_, [this](int place) {
        if (editRequested)
            editRequested(place);
    });
    inner->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    btnAdd_ = makeGridButton("click_add_dvs168", "Add", g);
    btnEdit_ = makeGridButton("click_edit_dvs168", "Edit", g);
    btnDelete_ = makeGridButton("click_delete_dvs168", "Delete", g);
    btnTest_ = makeGridButton("click_test_eac", "Test", g);
    for (QPushButton* b : {btnAdd_, btnEdit_, btnDelete_, btnTest_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    inner->addLayout(buttons);
    layout->addWidget(g, 1);

    connect(btnDelete_, &QPushButton::clicked, this, &EacDevicesPage::deleteSelected);
    ConnectRecipientEditor(c_, this, grid_, btnAdd_, btnEdit_, EacDeviceList(), [this](int place) {
        refresh();
        selectKey(grid_, place);
        if (changed)
            changed();
    }, &editRequested);
    recipient_view::ConnectTestButton(btnTest_, this, runTest_, [this] { return selectedTarget(); });
    setRunTest({});

    // The binder's hook is shared by every page: keep what was there. A
    // refresh of the section (retrieve, site change) also re-reads the list;
    // the account names follow the user accounts.
    c_.binder.followUpdates(this, [this](Section s) {
        if (s == Section::Dvs168Config || s == Section::UserAccounts)
            refresh();
    });
    refresh();
}

void EacDevicesPage::setRunTest(recipient_view::TestHook hook)
{
    recipient_view::SetTestHook(btnTest_, runTest_, std::move(hook));
}

void EacDevicesPage::refresh()
{
    const long long selected = selectedKey(grid_);
    const config::ConfigImage& image = c_.tool.image();
    model_->reload(image.record(Section::Dvs168Config), image.record(Section::UserAccounts));
    if (selected >= 0)
        selectKey(grid_, selected);
}

std::optional<alerts::RecipientTarget> EacDevicesPage::selectedTarget() const
{
    const config::ConfigImage& image = c_.tool.image();
    const int place = SelectedEntry(EacDeviceList(), image, grid_);
    if (place < 0)
        return std::nullopt;
    const auto r = image.record(Section::Dvs168Config);
    return alerts::EacDcmTarget(dvs::entry(r, size_t(place)), image.record(Section::CountyTable));
}

void EacDevicesPage::deleteSelected()
{
    config::ConfigImage& image = c_.tool.image();
    const int place = SelectedEntry(EacDeviceList(), image, grid_);
    if (place < 0)
        return;
    auto r = image.record(Section::Dvs168Config);
    dvs::remove(r, int(place));
    image.markChanged(Section::Dvs168Config);
    grid_->clearSelection();
    refresh();
    if (changed)
        changed();
}

}  // namespace tempesta::ui
