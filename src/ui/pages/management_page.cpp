/*
 * Shows and edits the SnmpConfig record: check boxes for the permissions and a grid of trap
 * servers. The boxes are tied to the record by the shared binder, while the grid is a copy that
 * SnmpServerModel builds from it. Whatever changes the servers therefore has to call refresh()
 * afterwards, and the binder's update hook does so when the section is reloaded. The changed
 * callback is run for grid edits made on this page.
 */
#include "ui/pages/management_page.h"

#include "ui/pages/recipient_editor.h"

#include "app/core/tool.h"
#include "common/bytes.h"
#include "common/text.h"
#include "config/sections.h"
#include "config/snmp_config.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace tempesta::ui {

namespace snmp = config::snmp;
using config::Section;

namespace snmp_view {

// Adds a word for each bit that is set, in a fixed order: the status and log bits together give
// "Status, Logs". No bits give an empty text, and the heartbeat bit is ignored because it has its
// own column.
QString enabledTrapsText(uint32_t kinds)
{
    QStringList words;
    if (kinds & snmp::kStatusTraps)
        words << QStringLiteral("Status");
    if (kinds & snmp::kAlertReadyTraps)
        words << QStringLiteral("Alert Ready");
    if (kinds & snmp::kEasTraps)
        words << QStringLiteral("EAS");
    if (kinds & snmp::kLogTraps)
        words << QStringLiteral("Logs");
    return words.join(QStringLiteral(", "));
}

QString heartbeatText(uint32_t kinds)
{
    return (kinds & snmp::kHeartbeatTraps) ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
}

}  // namespace snmp_view

// --- SnmpServerModel

SnmpServerModel::SnmpServerModel(QObject* parent)
    : GridModel({QString(), QStringLiteral("IP Address"), QStringLiteral("Port"), QStringLiteral("Enabled Traps"),
                 QStringLiteral("Heartbeat")},
                {2, 130, 60, 260, 90}, parent)
{
}

// Rebuilds the whole list. A record shorter than kLength is not read at all and leaves the grid
// empty.
void SnmpServerModel::reload(std::span<const uint8_t> r)
{
    std::vector<Row> rows;
    if (r.size() >= snmp::kLength) {
        for (size_t place = 0; place < snmp::kMaxServers; ++place) {
            if (!snmp::serverInUse(r, place))
                continue;
            const snmp::TrapServer s = snmp::server(r, place);
            // The key is the place in the record, not the grid row: with places 0 and 2 in use,
            // the second row has key 2. Selection and deletion rely on this.
            rows.push_back({(long long)place,
                            {QString::fromStdString(text::ipv4ToText(s.address)), QString::number(s.port),
                             snmp_view::enabledTrapsText(s.trapKinds), snmp_view::heartbeatText(s.trapKinds)}});
        }
    }
    setRows(std::move(rows));
}

// --- ManagementPage

namespace {

QCheckBox* makeCheck(const char* name, const char* text, QWidget* parent)
{
    auto* b = new QCheckBox(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A permission that stands for several bits: the box shows it on when any of
// them is set, and writes all of them only when the operator changes it, so
// a record with one bit of the pair survives a refresh and apply unchanged.
void permissionRow(ViewBinder& b, QCheckBox* box, uint32_t mask)
{
    // Used for both showing and storing, so the two agree on what counts as on.
    auto shown = [mask](std::span<const uint8_t> r) { return (bytes::le32(r, snmp::kPermissions) & mask) != 0; };
    b.add({box, Section::SnmpConfig, [=](std::span<const uint8_t> r, QWidget*) { box->setChecked(shown(r)); },
           [=](QWidget*, std::span<uint8_t> r) {
               // With a mask of 0x3 and a record value of 0x1 the box is on, and applying it
               // untouched leaves 0x1. Unticking gives 0x0, and ticking again then gives 0x3.
               if (box->isChecked() == shown(r))
                   return;
               const uint32_t v = bytes::le32(r, snmp::kPermissions);
               // The permissions share one 32-bit value, so bits outside the mask must be kept.
               bytes::setLe32(r, snmp::kPermissions, box->isChecked() ? (v | mask) : (v & ~mask));
           }});
}

}  // namespace

ManagementPage::ManagementPage(ConfigPageContext context, QWidget* parent) : QWidget(parent), c_(context)
{
    setObjectName("tab_snmp_cfg");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(buildSettings());

    auto* servers = new QGroupBox(QStringLiteral("SNMP Trap Servers"), this);
    servers->setObjectName("grp_snmp_servers");
    auto* serverLayout = new QVBoxLayout(servers);
    serverLayout->setContentsMargins(4, 4, 4, 4);
    serverLayout->setSpacing(4);
    model_ = new SnmpServerModel(this);
    grid_ = makeConfigGrid("grid_snmp", model_, servers);
    // The key and the Delete button end in the same method, so both follow the same checks.
    onDeleteKey(grid_, [this] { deleteSelected(); });
    serverLayout->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    btnAdd_ = makeGridButton("click_add_snmp", "Add", servers);
    btnEdit_ = makeGridButton("click_edit_snmp", "Edit", servers);
    btnDelete_ = makeGridButton("click_delete_snmp", "Delete", servers);
    for (QPushButton* b : {btnAdd_, btnEdit_, btnDelete_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    serverLayout->addLayout(buttons);
    layout->addWidget(servers, 1);

    connect(btnDelete_, &QPushButton::clicked, this, &ManagementPage::deleteSelected);
    // After an edit the grid is rebuilt first, since a new server has no row to select before
    // that. The changed callback is looked up when this runs, so it may be set after the page is
    // built.
    ConnectRecipientEditor(c_, this, grid_, btnAdd_, btnEdit_, SnmpServerList(), [this](int place) {
        refresh();
        selectKey(grid_, place);
        if (changed)
            changed();
    });

    bind();
    // The binder's hook is shared by every page: keep what was there. A
    // refresh of the section (retrieve, site change) also re-reads the grid.
    c_.binder.followUpdates(this, [this](Section s) {
        // The hook reports other sections as well; only this one concerns the grid.
        if (s == Section::SnmpConfig)
            refresh();
    });
    // The first fill of the grid; later ones come from the hook or from edits.
    refresh();
}

QWidget* ManagementPage::buildSettings()
{
    auto* g = new QGroupBox(QStringLiteral("SNMP Settings"), this);
    g->setObjectName("grp_snmp_settings");
    auto* grid = new QGridLayout(g);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(3);
    enabled_ = makeCheck("cb_enable_snmp", "Enable SNMP", g);
    configuration_ = makeCheck("cb_snmp_config", "Allow Configuration via SNMP", g);
    encode_ = makeCheck("cb_snmp_encode", "Allow EAS Alerts to be Encoded via SNMP", g);
    aborts_ = makeCheck("cb_snmp_aborts", "Allow EAS Alerts to be Aborted via SNMP", g);
    tests_ = makeCheck("cb_snmp_tests", "Allow System Control and Tests via SNMP", g);
    grid->addWidget(enabled_, 0, 0);
    grid->addWidget(configuration_, 1, 0);
    grid->addWidget(tests_, 2, 0);
    grid->addWidget(encode_, 1, 1);
    grid->addWidget(aborts_, 2, 1);
    grid->setColumnStretch(2, 1);
    return g;
}

void ManagementPage::bind()
{
    ViewBinder& b = c_.binder;
    // A single bit needs no special care, so a plain row will do. The permissions below go through
    // permissionRow() because a mask may cover several bits.
    b.check(enabled_, Section::SnmpConfig, snmp::kEnabled, 4, 1);
    permissionRow(b, configuration_, snmp::kConfigurationViaSnmp);
    permissionRow(b, encode_, snmp::kMayEncodeAlerts);
    permissionRow(b, aborts_, snmp::kMayAbortAlerts);
    permissionRow(b, tests_, snmp::kSystemControl);
}

void ManagementPage::refresh()
{
    // Remembers the key rather than the row number, so the selection stays with its server when
    // rows above it come or go. A negative key means nothing was selected.
    const long long selected = selectedKey(grid_);
    model_->reload(std::as_const(c_.tool.image()).record(Section::SnmpConfig));
    if (selected >= 0)
        selectKey(grid_, selected);
}

void ManagementPage::deleteSelected()
{
    // Negative when there is no selected server to delete, and then nothing is touched.
    const int place = SelectedEntry(SnmpServerList(), c_.tool.image(), grid_);
    if (place < 0)
        return;
    auto r = c_.tool.image().record(Section::SnmpConfig);
    // If nothing was removed, the record is not marked and no callback runs.
    if (!snmp::removeServer(r, size_t(place)))
        return;
    config::ConfigImage& image = c_.tool.image();
    image.markChanged(Section::SnmpConfig);
    // Cleared before refresh(), which would otherwise try to select the removed place again, and
    // another server might be there by then.
    grid_->clearSelection();
    refresh();
    // Runs last, when the record, its changed mark and the grid already agree.
    if (changed)
        changed();
}

}  // namespace tempesta::ui
