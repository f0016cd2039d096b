#pragma once
// Table models of the list grids of the configuration pages: the event
// settings, the unit's counties and its user accounts. Each model holds the
// cell texts of its record as they were at the last reload, so a grid never
// reads a record while an editor is rewriting it. Column 0 is a hidden key
// (entry index, location number, user number) that the page's commands use to
// find the entry behind a row, whatever order the rows are shown in.
#include <QAbstractTableModel>

#include <QString>
#include <QStringList>
#include <functional>

#include <cstdint>
#include <span>
#include <vector>

class QPushButton;
class QTableView;
class QWidget;

namespace tempesta::ui {

// The cell texts, without a grid.
namespace grid_text {

// Event flags bit 0.
QString enabledText(uint8_t flags);
// Event flags bit 1.
QString automaticModeText(uint8_t flags);
// The automatic-send delay in minutes, in the event editor's buckets.
QString manualModeText(uint8_t minutes);
// Account permission and interface bits as words joined by ", ".
QString permissionsText(uint16_t permissions);
QString interfacesText(uint16_t interfaces);
// Location name, ", " and the state abbreviation when the location has one;
// a number missing from the location table shows as its 5 digits.
QString locationNameText(uint32_t location);

}  // namespace grid_text

// Shared by the three models: fixed headers, widths and rows of texts.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The key of a row (column 0), -1 outside the rows.
    long long keyOfRow(int row) const;
    // The row showing `key`, or -1.
    int rowOfKey(long long key) const;
    QString text(int row, int column) const;
    int columnWidth(int column) const;

protected:
    struct Row {
        long long key = 0;
        QStringList cells;  // without the key column
    };
    GridModel(QStringList headers, std::vector<int> widths, QObject* parent);
    void setRows(std::vector<Row> rows);

private:
    QStringList headers_;
    std::vector<int> widths_;
    std::vector<Row> rows_;
};

// One row per event of the event table, in table order; key = entry index.
class EventTableModel : public GridModel {
    Q_OBJECT
public:
    enum Column { Key, Code, Name, Enabled, Priority, AutomaticMode, ManualMode };
    explicit EventTableModel(QObject* parent = nullptr);
    void reload(std::span<const uint8_t> eventTable);
};

// The entries in use, sorted as the encoder's county box; key = location number.
class CountyTableModel : public GridModel {
    Q_OBJECT
public:
    enum Column { Key, County, State, Fips, Subdivisions };
    explicit CountyTableModel(QObject* parent = nullptr);
    void reload(std::span<const uint8_t> countyTable);
};

// The valid accounts, sorted by name; key = user number. PINs and passwords
// have no column.
class UserTableModel : public GridModel {
    Q_OBJECT
public:
    enum Column { Key, Name, Permissions, Interfaces, Counties };
    explicit UserTableModel(QObject* parent = nullptr);
    void reload(std::span<const uint8_t> userAccounts);
};

// A read-only grid over `model`: whole-row single selection, the model's
// column widths, the key column hidden, no row numbers.
QTableView* makeConfigGrid(const char* objectName, GridModel* model, QWidget* parent);
// The key of the grid's current row, -1 when no row is selected.
long long selectedKey(const QTableView* grid);
// Selects the row showing `key`, when there is one.
void selectKey(QTableView* grid, long long key);

// A command button of a grid page.
QPushButton* makeGridButton(const char* objectName, const char* caption, QWidget* parent);
// The Delete key on the grid runs `remove` (the key goes no further).
void onDeleteKey(QTableView* grid, std::function<void()> remove);
// A double-click runs `open` with the key of the row under the pointer, or
// -1 below the rows (the pages add there); with `enterOpens` the Enter key
// does the same for the selected row.
void onGridOpen(QTableView* grid, std::function<void(long long key)> open, bool enterOpens);
// The same for a command whose editor dialog this version does not have:
// shown, so the page keeps its shape, but disabled and saying why.
QPushButton* makeUnavailableEditorButton(const char* objectName, const char* caption, QWidget* parent);
inline constexpr char kEditorUnavailableTip[] = "The editor is not available in this version";

}  // namespace tempesta::ui
