#pragma once
// What the recipient list pages (overlay devices, EAC/Evertz/DCM, SCTE-18,
// IP switches) have in common: a grid over one record's entries in use,
// Add / Edit / Delete / Test under it, a refresh that keeps the selected
// place, and a re-read whenever the record or the user accounts change. A
// page adds only its model, its names and the buttons of its own; what the
// record calls are is its list's row (`RecipientList`, recipient_editor.h).
#include "alerts/ops/recipient_test.h"
#include "ui/pages/config_models.h"
#include "ui/pages/config_page_context.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>

class QGroupBox;
class QPushButton;
class QTableView;

namespace tempesta::ui {

struct RecipientList;

inline constexpr char kRecipientTestUnavailableTip[] = "The recipient test is not available in this version";

namespace recipient_view {

// The "Locations" and "User Accounts" cells of a recipient list: `values`
// are its 32 stored values, `count` its count.
QString locationsText(std::span<const uint8_t> values, uint32_t count);
QString usersText(std::span<const uint8_t> values, uint32_t count, std::span<const uint8_t> userAccounts);
QString addressText(uint32_t stored);

// What the "Test" buttons call: the selected entry as a target, or nothing
// when no entry is selected.
using TestHook = std::function<void(std::optional<alerts::RecipientTarget>)>;

}  // namespace recipient_view

// The rows of a recipient list, re-read from its record and the account
// names the "User Accounts" cells show.
class RecipientModel : public GridModel {
    Q_OBJECT
public:
    virtual void reload(std::span<const uint8_t> record, std::span<const uint8_t> userAccounts) = 0;

protected:
    using GridModel::GridModel;
};

// The object names of a list's group, grid and buttons; the tests and the
// screenshots find the controls by them.
struct RecipientListNames {
    const char* group;
    const char* title;
    const char* grid;
    const char* add;
    const char* edit;
    const char* remove;
    const char* test;
};

class RecipientListPage : public QWidget {
    Q_OBJECT
public:
    // Re-reads the entries into the list, keeping the selected place; marks nothing.
    void refresh();
    // "Delete" and the Delete key: removes the selected row's entry.
    void deleteSelected();
    // The selected row's entry as a test target; nothing without one.
    virtual std::optional<alerts::RecipientTarget> selectedTarget() const;
    // Test runs `hook`; the button is enabled exactly while one is set.
    void setRunTest(recipient_view::TestHook hook);

    const RecipientList& list() const { return list_; }
    QTableView* grid() const { return grid_; }
    QPushButton* addButton() const { return btnAdd_; }
    QPushButton* editButton() const { return btnEdit_; }
    QPushButton* deleteButton() const { return btnDelete_; }
    QPushButton* testButton() const { return btnTest_; }

    // Run after the page changed its record (the window shows the reminder).
    std::function<void()> changed;
    // Enter or a double-click: the place to edit, -1 to add.
    std::function<void(int place)> editRequested;

protected:
    RecipientListPage(ConfigPageContext context, const RecipientList& list, QWidget* parent);

    // The list's group: the grid over `model` and the four buttons, which
    // the page then places with placeButtons. Wires them to the editor, to
    // Delete and to the test hook, and the list to follow its record.
    QGroupBox* buildList(const RecipientListNames& names, RecipientModel* model);
    // The row of buttons under the grid: `left`, a stretch, then `right`.
    void placeButtons(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right = {});
    // A page of nothing but the list.
    void layOutListOnly(QGroupBox* group);
    // After a command of the page's own changed the record.
    void changedHere();

    ConfigPageContext c_;

private:
    const RecipientList& list_;
    RecipientModel* model_ = nullptr;
    QGroupBox* group_ = nullptr;
    QTableView* grid_ = nullptr;
    QPushButton* btnAdd_ = nullptr;
    QPushButton* btnEdit_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnTest_ = nullptr;
    recipient_view::TestHook runTest_;
};

}  // namespace tempesta::ui
