#include "ui/pages/scte18_page.h"

#include "ui/pages/recipient_editor.h"

#include "app/core/tool.h"
#include "common/bytes.h"
#include "common/text.h"
#include "config/dvs168_config.h"
#include "config/scte18_config.h"
#include "config/sections.h"
#include "link/operator_host.h"
#include "ui/pages/ip_devices_page.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace tempesta::ui {

namespace sc = config::scte18;
namespace recipients = config::recipients;
using config::Section;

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
    : GridModel({QString(), QStringLiteral("Friendly Name"), QStringLiteral("Group"), QStringLiteral("Transport"),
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
            rows.push_back({(long long)place,
                            {latin1(sc::name(e)), groupText(e), transportText(e),
                             recipient_view::addressText(bytes::le32(e, sc::kAddress)),
                             QString::number(bytes::le16(e, sc::kPort)), pidText(e),
                             sourceText(bytes::le16(e, sc::kDetailsSource)),
                             sourceText(bytes::le16(e, sc::kAudioSource)),
                             channelText(bytes::le16(e, sc::kMajorChannel)),
                             channelText(bytes::le16(e, sc::kMinorChannel)), latin1(sc::optionsText(e)),
                             recipient_view::locationsText(values, count),
                             recipient_view::usersText(values, count, accounts)}});
        }
    }
    setRows(std::move(rows));
}

// --- Scte18Page

Scte18Page::Scte18Page(ConfigPageContext context, QWidget* parent) : QWidget(parent), c_(context)
{
    setObjectName("tab_scte18");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* g = new QGroupBox(QStringLiteral("SCTE-18 Recipients"), this);
    g->setObjectName("grp_scte18_devices");
    auto* inner = new QVBoxLayout(g);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->setSpacing(4);
    model_ = new Scte18DeviceModel(this);
    grid_ = makeConfigGrid("list_scte18", model_, g);
    onDeleteKey(grid_, [this] { deleteSelected(); });
    recipient_view::onEditGesture(grid_, [this](int place) {
        if (editRequested)
            editRequested(place);
    });
    inner->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    btnAdd_ = makeGridButton("click_add_scte18", "Add", g);
    btnEdit_ = makeGridButton("click_edit_scte18", "Edit", g);
    btnAddToGroup_ = makeGridButton("click_add_scte18_to_group", "Add to Group", g);
    btnEditGroup_ = makeGridButton("click_edit_scte18_group", "Edit Group", g);
    btnDelete_ = makeGridButton("click_delete_scte18", "Delete", g);
    btnTest_ = makeGridButton("click_test_scte18", "Test", g);
    for (QPushButton* b : {btnAdd_, btnEdit_, btnAddToGroup_, btnEditGroup_, btnDelete_, btnTest_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    inner->addLayout(buttons);
    layout->addWidget(g, 1);

    connect(btnDelete_, &QPushButton::clicked, this, &Scte18Page::deleteSelected);
    ConnectRecipientEditor(c_, this, grid_, btnAdd_, btnEdit_, Scte18RecipientList(), [this](int place) {
        refresh();
        selectKey(grid_, place);
        if (changed)
            changed();
    }, &editRequested);
    // Group commands work on the selected recipient's settings group.
    auto group = [this](bool (*command)(ConfigPageContext&, Twnd_ipdev_cfg_gui&, int)) {
        const long long place = selectedKey(grid_);
        if (place < 0 || !command(c_, IpdevDialogFor(c_, this), int(place)))
            return;
        refresh();
        if (changed)
            changed();
    };
    connect(btnAddToGroup_, &QPushButton::clicked, this, [group] { group(AddToScte18Group); });
    connect(btnEditGroup_, &QPushButton::clicked, this, [group] { group(EditScte18Group); });
    recipient_view::ConnectTestButton(btnTest_, this, runTest_, [this] { return selectedTarget(); });
    setRunTest({});

    // The binder's hook is shared by every page: keep what was there.
    c_.binder.followUpdates(this, [this](Section s) {
        if (s == Section::Scte18Config || s == Section::UserAccounts)
            refresh();
    });
    refresh();
}

void Scte18Page::setRunTest(recipient_view::TestHook hook)
{
    recipient_view::SetTestHook(btnTest_, runTest_, std::move(hook));
}

void Scte18Page::refresh()
{
    const long long selected = selectedKey(grid_);
    const config::ConfigImage& image = c_.tool.image();
    model_->reload(image.record(Section::Scte18Config), image.record(Section::UserAccounts));
    if (selected >= 0)
        selectKey(grid_, selected);
}

std::optional<alerts::RecipientTarget> Scte18Page::selectedTarget() const
{
    const config::ConfigImage& image = c_.tool.image();
    const int place = SelectedEntry(Scte18RecipientList(), image, grid_);
    if (place < 0)
        return std::nullopt;
    const auto r = image.record(Section::Scte18Config);
    return alerts::Scte18Target(sc::entry(r, size_t(place)), image.record(Section::CountyTable));
}

void Scte18Page::deleteSelected()
{
    config::ConfigImage& image = c_.tool.image();
    const int place = SelectedEntry(Scte18RecipientList(), image, grid_);
    if (place < 0)
        return;
    auto r = image.record(Section::Scte18Config);
    // Compacting moves up to 63 entries of 1572 bytes; the window says why
    // it is busy. Hiding puts back the wait window's resting text.
    link::OperatorHost& host = c_.host;
    host.showWait(QString::fromLatin1(kDeleteWaitText), false);
    sc::remove(r, int(place));
    image.markChanged(Section::Scte18Config);
    grid_->clearSelection();
    refresh();
    host.hideWait();
    if (changed)
        changed();
}

}  // namespace tempesta::ui
