#pragma once
// The Users page: the unit's user accounts (UserAccounts) in one grid; Delete
// removes an account, never the administrator's.
#include "ui/pages/config_page_context.h"

#include <QWidget>
#include <functional>

class QPushButton;
class QTableView;

namespace tempesta::ui {

class UserTableModel;

// Shown when the operator tries to delete the administrator account.
inline constexpr char kDeleteAdministratorTitle[] = "Delete User Account Error";
inline constexpr char kDeleteAdministratorText[] =
    "The Administrator Account cannot be deleted.\n\nThe Encoder/Decoder always keeps its "
    "Administrator Account.";

class UsersPage : public QWidget {
    Q_OBJECT
public:
    explicit UsersPage(ConfigPageContext context, QWidget* parent = nullptr);

    // Re-reads UserAccounts into the grid; marks nothing.
    void refresh();

    // "Delete" and the Delete key: removes the selected row's account, except
    // the administrator's (entry 0), which is refused with a message.
    void deleteSelected();

    QTableView* grid() const { return grid_; }
    UserTableModel* model() const { return model_; }
    QPushButton* addButton() const { return btnAdd_; }
    QPushButton* editButton() const { return btnEdit_; }
    QPushButton* deleteButton() const { return btnDelete_; }

    // Run after the page changed its record (the window shows the reminder).
    std::function<void()> changed;

private:
    ConfigPageContext c_;
    UserTableModel* model_;
    QTableView* grid_;
    QPushButton* btnAdd_;
    QPushButton* btnEdit_;
    QPushButton* btnDelete_;
};

}  // namespace tempesta::ui
