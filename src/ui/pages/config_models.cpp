#include "ui/pages/config_models.h"

#include <QEvent>

#include <QKeyEvent>
#include <QMouseEvent>

#include "alerts/eas_events.h"
#include "alerts/eas_fips.h"
#include "alerts/eas_header.h"
#include "common/bytes.h"
#include "common/text.h"
#include "config/county_config.h"
#include "config/eas_config.h"
#include "config/user_config.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace tempesta::ui {

namespace {

QString Latin1(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

QString Joined(const QStringList& words) { return words.join(QStringLiteral(", ")); }

}  // namespace

namespace grid_text {

QString enabledText(uint8_t flags)
{
    return (flags & config::event_table::kEnabled) ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
}

QString automaticModeText(uint8_t flags)
{
    return (flags & config::event_table::kSendAutomatically) ? QStringLiteral("Send Event Immediately")
                                                             : QStringLiteral("Off, Don't Send Event");
}

QString manualModeText(uint8_t minutes)
{
    // Upper bound of each bucket and its text; the editor offers only these
    // delays, so any stored value is shown as the choice it falls under.
    struct Bucket {
        int upTo;
        const char* text;
    };
    static constexpr Bucket kBuckets[] = {
        {0, "Never Auto-Send"},     {1, "Send Immediately"},    {7, "Send in 5 minutes"},
        {12, "Send in 10 minutes"}, {17, "Send in 15 minutes"}, {24, "Send in 20 minutes"},
        {34, "Send in 30 minutes"}, {52, "Send in 45 minutes"}, {65, "Send in 60 minutes"},
    };
    for (const Bucket& b : kBuckets)
        if (minutes <= b.upTo)
            return QString::fromLatin1(b.text);
    return QStringLiteral("Never Auto-Send");
}

QString permissionsText(uint16_t p)
{
    namespace ua = config::user_accounts;
    QStringList words;
    if (p & ua::kConfiguration)
        words << QStringLiteral("Configuration");
    if (p & ua::kSystemTests)
        words << QStringLiteral("System Tests");
    if (p & ua::kEasAlerts)
        words << QStringLiteral("EAS Alerts");
    if (p & ua::kMessaging)
        words << QStringLiteral("Messaging");
    return Joined(words);
}

QString interfacesText(uint16_t i)
{
    namespace ua = config::user_accounts;
    QStringList words;
    if (i & ua::kFrontPanel)
        words << QStringLiteral("Onboard Menu");
    if (i & ua::kSerialPort)
        words << QStringLiteral("Serial");
    if (i & ua::kModem)
        words << QStringLiteral("MODEM");
    if (i & ua::kTelephone)
        words << QStringLiteral("Telephone");
    if (i & ua::kEthernet)
        words << QStringLiteral("Ethernet");
    return Joined(words);
}

QString locationNameText(uint32_t location)
{
    const int row = alerts::FindLocationIndex({}, location, 0);
    if (row < 0)
        return Latin1(text::dec(location, 5));
    const alerts::LocationRow& r = alerts::kLocationTable[size_t(row)];
    QString out = Latin1(r.name);
    if (!r.abbreviation.empty())
        out += QStringLiteral(", ") + Latin1(r.abbreviation);
    return out;
}

}  // namespace grid_text

// --- GridModel

GridModel::GridModel(QStringList headers, std::vector<int> widths, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)), widths_(std::move(widths))
{
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(headers_.size()); }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= int(headers_.size()))
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    return text(index.row(), index.column());
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < int(headers_.size()) ? QVariant(headers_[section]) : QVariant();
}

long long GridModel::keyOfRow(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)].key : -1;
}

int GridModel::rowOfKey(long long key) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].key == key)
            return int(i);
    return -1;
}

QString GridModel::text(int row, int column) const
{
    if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= int(headers_.size()))
        return {};
    const Row& r = rows_[size_t(row)];
    if (column == 0)
        return QString::number(r.key);
    return column - 1 < r.cells.size() ? r.cells[column - 1] : QString();
}

int GridModel::columnWidth(int column) const
{
    return column >= 0 && column < int(widths_.size()) ? widths_[size_t(column)] : 0;
}

void GridModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// --- EventTableModel

EventTableModel::EventTableModel(QObject* parent)
    : GridModel({QString(), QStringLiteral("Code"), QStringLiteral("Event Name"), QStringLiteral("Enabled"),
                 QStringLiteral("Priority"), QStringLiteral("Automatic Mode"), QStringLiteral("Manual Mode")},
                {2, 47, 195, 60, 45, 145, 144}, parent)
{
}

void EventTableModel::reload(std::span<const uint8_t> table)
{
    namespace et = config::event_table;
    std::vector<Row> rows;
    if (table.size() >= et::kLength) {
        for (size_t i = 0; i < size_t(alerts::kEventCount); ++i) {
            const auto e = et::entry(table, i);
            const alerts::EventRow& ev = alerts::kEventTable[i];
            QString code = Latin1(ev.code), name = Latin1(ev.name);
            const bool customEntry = std::find(std::begin(et::kCustomCodeEntries), std::end(et::kCustomCodeEntries),
                                               i) != std::end(et::kCustomCodeEntries);
            if (customEntry && e[et::kCustomCode] == 1) {
                // A custom code is the operator's own event: its name is the
                // standard event's when the code is one, else there is none.
                const std::string custom = et::code(table, i);
                code = Latin1(custom);
                const int known = alerts::findEvent(custom);
                name = known >= 0 ? Latin1(alerts::kEventTable[size_t(known)].name) : QString();
            }
            const uint8_t flags = e[et::kFlags];
            rows.push_back({(long long)i,
                            {code, name, grid_text::enabledText(flags), QString::number(e[et::kScte18Priority]),
                             grid_text::automaticModeText(flags), grid_text::manualModeText(e[et::kDelay])}});
        }
    }
    setRows(std::move(rows));
}

// --- CountyTableModel

CountyTableModel::CountyTableModel(QObject* parent)
    : GridModel({QString(), QStringLiteral("Selected County"), QStringLiteral("State"), QStringLiteral("FIPS"),
                 QStringLiteral("County Subdivisions")},
                {2, 220, 40, 50, 295}, parent)
{
}

void CountyTableModel::reload(std::span<const uint8_t> table)
{
    namespace ct = config::county_table;
    struct Sorted {
        std::string item;  // the encoder's county box text: the sort key
        Row row;
    };
    std::vector<Sorted> sorted;
    if (table.size() >= ct::kLength) {
        for (size_t i = 0; i < ct::kEntryCount; ++i) {
            if (!ct::inUse(table, i))
                continue;
            const uint32_t n = ct::locationNumber(table, i);
            const int found = alerts::FindLocationIndex({}, n, 0);
            QString name, state;
            std::string item;
            if (found >= 0) {
                const alerts::LocationRow& r = alerts::kLocationTable[size_t(found)];
                name = Latin1(r.name);
                state = Latin1(r.abbreviation);
                item = alerts::LocationItemText(r);
            } else {
                name = Latin1(text::dec(n));
                item = text::dec(n) + " (" + text::dec(n, 5) + ")";
            }
            sorted.push_back(
                {item, {(long long)n, {name, state, Latin1(text::dec(n, 5)), Latin1(ct::partsText(table, n))}}});
        }
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
        const std::string ua = text::upper(a.item), ub = text::upper(b.item);
        return ua != ub ? ua < ub : a.item < b.item;
    });
    std::vector<Row> rows;
    for (Sorted& s : sorted)
        rows.push_back(std::move(s.row));
    setRows(std::move(rows));
}

// --- UserTableModel

UserTableModel::UserTableModel(QObject* parent)
    : GridModel({QString(), QStringLiteral("User Name"), QStringLiteral("Permissions"), QStringLiteral("Interfaces"),
                 QStringLiteral("Counties")},
                {2, 160, 270, 275, 275}, parent)
{
}

void UserTableModel::reload(std::span<const uint8_t> accounts)
{
    namespace ua = config::user_accounts;
    struct Sorted {
        std::string name;
        Row row;
    };
    std::vector<Sorted> sorted;
    if (accounts.size() >= ua::kLength) {
        for (size_t i = 0; i < ua::kEntryCount; ++i) {
            if (!ua::valid(accounts, i))
                continue;
            const ua::Account a = ua::account(accounts, i);
            sorted.push_back(
                {a.name,
                 {(long long)a.userNumber,
                  {Latin1(a.name), grid_text::permissionsText(a.permissions), grid_text::interfacesText(a.interfaces),
                   Latin1(config::county_table::locationListText(a.counties))}}});
        }
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
        const std::string ua = text::upper(a.name), ub = text::upper(b.name);
        return ua != ub ? ua < ub : a.name < b.name;
    });
    std::vector<Row> rows;
    for (Sorted& s : sorted)
        rows.push_back(std::move(s.row));
    setRows(std::move(rows));
}

// --- Grids

QTableView* makeConfigGrid(const char* objectName, GridModel* model, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(objectName));
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The column widths are the unit's own tool's, laid out for a compact
    // font; one point below the window's keeps the longest cell texts
    // ("Send Event Immediately") inside their columns.
    QFont font = grid->font();
    if (font.pointSizeF() > 8.0)
        font.setPointSizeF(font.pointSizeF() - 1.0);
    grid->setFont(font);
    grid->setWordWrap(false);
    grid->setTextElideMode(Qt::ElideRight);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < model->columnCount(); ++c)
        grid->setColumnWidth(c, model->columnWidth(c));
    grid->setColumnHidden(0, true);
    return grid;
}

long long selectedKey(const QTableView* grid)
{
    const auto* model = qobject_cast<const GridModel*>(grid->model());
    const QItemSelectionModel* selection = grid->selectionModel();
    if (!model || !selection)
        return -1;
    // Any selected cell names its row: the hidden key column need not be part
    // of the selection.
    const QModelIndexList cells = selection->selectedIndexes();
    if (cells.isEmpty())
        return -1;
    return model->keyOfRow(cells.first().row());
}

QPushButton* makeGridButton(const char* objectName, const char* caption, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setMinimumWidth(90);
    return b;
}

QPushButton* makeUnavailableEditorButton(const char* objectName, const char* caption, QWidget* parent)
{
    QPushButton* b = makeGridButton(objectName, caption, parent);
    b->setEnabled(false);
    b->setToolTip(QString::fromLatin1(kEditorUnavailableTip));
    return b;
}

void selectKey(QTableView* grid, long long key)
{
    const auto* model = qobject_cast<const GridModel*>(grid->model());
    if (!model)
        return;
    const int row = model->rowOfKey(key);
    if (row >= 0)
        grid->selectRow(row);
}

namespace {
// Turns a key, or a double-click anywhere in the grid's viewport, into the
// page's command; what it catches goes no further.
class GridActionFilter : public QObject {
public:
    GridActionFilter(QTableView* grid, Qt::Key key, std::function<void()> action)
        : QObject(grid), key_(key), action_(std::move(action))
    {
    }
    GridActionFilter(QTableView* grid, std::function<void(long long key)> open)
        : QObject(grid), grid_(grid), open_(std::move(open))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (action_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == key_ || (key_ == Qt::Key_Return && key == Qt::Key_Enter)) {
                action_();
                return true;
            }
        }
        if (open_ && event->type() == QEvent::MouseButtonDblClick) {
            const QModelIndex cell = grid_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            const auto* model = static_cast<const GridModel*>(grid_->model());
            open_(cell.isValid() ? model->keyOfRow(cell.row()) : -1);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Qt::Key key_ = Qt::Key_unknown;
    std::function<void()> action_;
    QTableView* grid_ = nullptr;
    std::function<void(long long)> open_;
};
}  // namespace

void onDeleteKey(QTableView* grid, std::function<void()> remove)
{
    grid->installEventFilter(new GridActionFilter(grid, Qt::Key_Delete, std::move(remove)));
}

void onGridOpen(QTableView* grid, std::function<void(long long key)> open, bool enterOpens)
{
    grid->viewport()->installEventFilter(new GridActionFilter(grid, open));
    if (enterOpens)
        grid->installEventFilter(new GridActionFilter(grid, Qt::Key_Return, [grid, open] { open(selectedKey(grid)); }));
}

}  // namespace tempesta::ui
