#include "ui/pages/scte18_page.h"

#include "ui/pages/recipient_editor.h"

#include "common/bytes.h"
#include "common/text.h"
#include "config/scte18_config.h"

#include <QGroupBox>
#include <QPushButton>

#include <utility>

namespace tempesta::ui {

namespace sc = config::scte18;
namespace recipients = config::recipients;

namespace {

QString latin1(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }
QString notApplicable() { return QString::fromLatin1(scte18_view::kNotApplicable); }

// Channel numbers travel as 10 bits; the cell shows what the unit gets.
constexpr uint16_t kChannelBits = 0x3FF;

}  // namespace

namespace scte18_view {

QString transportText(std::span<const uint8_t> e)
{
    return e[sc::kTransport] > sc::kDocsisGateway ? notApplicable() : latin1(sc::transportText(e));
}

QString pidText(std::span<const uint8_t> e)
{
    if (e[sc::kTransport] != sc::kUdpMpeg)
        return notApplicable();
    return latin1(text::hex(bytes::le16(e, sc::kPid)));
}

QString groupText(std::span<const uint8_t> e)
{
    return e[sc::kGroup] == 0 ? notApplicable() : QString::number(e[sc::kGroup]);
}

QString sourceText(uint16_t sourceId) { return sourceId == 0 ? notApplicable() : QString::number(sourceId); }

QString channelText(uint16_t channel)
{
    const uint16_t c = channel & kChannelBits;
    return c == 0 ? notApplicable() : QString::number(c);
}

}  // namespace scte18_view

// --- Scte18DeviceModel

Scte18DeviceModel::Scte18DeviceModel(QObject* parent)
    : RecipientModel({QString(), QStringLiteral("Friendly Name"), QStringLiteral("Group"), QStringLiteral("Transport"),
                      QStringLiteral("IP Address"), QStringLiteral("Port"), QStringLiteral("PID"),
                      QStringLiteral("Details Source"), QStringLiteral("Audio Source"), QStringLiteral("Major Channel"),
                      QStringLiteral("Minor Channel"), QStringLiteral("Options"), QStringLiteral("Locations"),
                      QStringLiteral("User Accounts")},
                     {2, 120, 45, 140, 95, 45, 45, 85, 80, 85, 85, 260, 130, 120}, parent)
{
}

void Scte18DeviceModel::reload(std::span<const uint8_t> r, std::span<const uint8_t> accounts)
{
    using namespace scte18_view;
    std::vector<Row> rows;
    if (r.size() >= sc::kLength) {
        for (size_t place = 0; place < sc::kEntryCount; ++place) {
            const auto e = sc::entry(r, place);
            if (!sc::inUse(e))
                continue;
            const auto values = e.subspan(sc::kList, recipients::kListBytes);
            const uint32_t count = e[sc::kListCount];
            rows.push_back(
                {(long long)place,
                 {latin1(sc::name(e)), groupText(e), transportText(e),
                  recipient_view::addressText(bytes::le32(e, sc::kAddress)), QString::number(bytes::le16(e, sc::kPort)),
                  pidText(e), sourceText(bytes::le16(e, sc::kDetailsSource)),
                  sourceText(bytes::le16(e, sc::kAudioSource)), channelText(bytes::le16(e, sc::kMajorChannel)),
                  channelText(bytes::le16(e, sc::kMinorChannel)), latin1(sc::optionsText(e)),
                  recipient_view::locationsText(values, count), recipient_view::usersText(values, count, accounts)}});
        }
    }
    setRows(std::move(rows));
}

// --- Scte18Page

Scte18Page::Scte18Page(ConfigPageContext context, QWidget* parent)
    : RecipientListPage(context, Scte18RecipientList(), parent)
{
    setObjectName("tab_scte18");
    model_ = new Scte18DeviceModel(this);
    QGroupBox* g = buildList({"grp_scte18_devices", "SCTE-18 Recipients", "list_scte18", "click_add_scte18",
                              "click_edit_scte18", "click_delete_scte18", "click_test_scte18"},
                             model_);
    btnAddToGroup_ = makeGridButton("click_add_scte18_to_group", "Add to Group", g);
    btnEditGroup_ = makeGridButton("click_edit_scte18_group", "Edit Group", g);
    placeButtons({addButton(), editButton(), btnAddToGroup_, btnEditGroup_, deleteButton(), testButton()});
    // Tab goes along the row, as it reads.
    setTabOrder(editButton(), btnAddToGroup_);
    setTabOrder(btnAddToGroup_, btnEditGroup_);
    setTabOrder(btnEditGroup_, deleteButton());
    setTabOrder(deleteButton(), testButton());
    layOutListOnly(g);

    // Group commands work on the selected recipient's settings group.
    auto group = [this](bool (*command)(ConfigPageContext&, Twnd_ipdev_cfg_gui&, int)) {
        const long long place = selectedKey(grid());
        if (place < 0 || !command(c_, IpdevDialogFor(c_, this), int(place)))
            return;
        changedHere();
    };
    connect(btnAddToGroup_, &QPushButton::clicked, this, [group] { group(AddToScte18Group); });
    connect(btnEditGroup_, &QPushButton::clicked, this, [group] { group(EditScte18Group); });
}

}  // namespace tempesta::ui
