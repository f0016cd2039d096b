#include "ui/pages/eac_devices_page.h"

#include "ui/pages/recipient_editor.h"

#include "common/bytes.h"
#include "config/dvs168_config.h"

#include <QGroupBox>
#include <QPushButton>

#include <utility>

namespace tempesta::ui {

namespace dvs = config::dvs168;
namespace recipients = config::recipients;

namespace {

QString latin1(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

}  // namespace

// --- EacDeviceModel

EacDeviceModel::EacDeviceModel(QObject* parent)
    : RecipientModel({QString(), QStringLiteral("Friendly Name"), QStringLiteral("Protocol Type"),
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
                             QString::number(bytes::le32(e, dvs::kPort)), recipient_view::locationsText(values, count),
                             recipient_view::usersText(values, count, accounts)}});
        }
    }
    setRows(std::move(rows));
}

// --- EacDevicesPage

EacDevicesPage::EacDevicesPage(ConfigPageContext context, QWidget* parent)
    : RecipientListPage(context, EacDeviceList(), parent)
{
    setObjectName("tab_eac_devices");
    model_ = new EacDeviceModel(this);
    QGroupBox* g = buildList({"grp_dvs168_devices", "EAC / Evertz / DCM Devices", "list_dvs168", "click_add_dvs168",
                              "click_edit_dvs168", "click_delete_dvs168", "click_test_eac"},
                             model_);
    placeButtons({addButton(), editButton(), deleteButton(), testButton()});
    layOutListOnly(g);
}

}  // namespace tempesta::ui
