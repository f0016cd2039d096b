#pragma once
// The Users page: the unit's user accounts (UserAccounts) in one grid. Add,
// Edit, a double-click and Enter open the account editor; Delete removes an
// account, never the administrator's. The administrator account is edited
// only by whoever typed its password on the Main page.
#include "ui/pages/config_page_context.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QPushButton;
class QTableView;

namespace tempesta::ui {

class UserTableModel;

// Shown when the operator tries to delete the administrator account.
inline constexpr char kDeleteAdministratorTitle[] = "Delete User Account Error";
inline constexpr char kUserSettingsErrorTitle[] = "User Account Settings Error";
inline constexpr char kUserSettingsErrorText[] = "Error retrieving the User Account settings.";
inline constexpr char kFullTableTitle[] = "Maximum User Accounts Error";
inline constexpr char kAdministratorLockedTitle[] = "Administrator Account";
inline constexpr char kAdministratorLockedText[] =
    "Administrator Account Cannot be Modified\n\nYou must be logged in as Administrator to modify the\n"
    "Administrator Account. Enter the Administrator password\nin the Password edit-box on the Main tab and try again.";
inline constexpr char kUserRejectedTitle[] = "Add/Change User Account Error";
inline constexpr char kUserRejectedText[] =
    "The User Account could not be Added/Modified.\nVerify that a valid name, pin, password, and county are\n"
    "setup, duplicate names and passwords are not allowed.";
inline constexpr char kUserStoreFailedTitle[] = "Add User Account Error";
inline constexpr char kUserStoreFailedText[] = "An error occurred while adding the User Account.";
inline constexpr char kDeleteAdministratorText[] =
    "The Administrator Account cannot be deleted.\n\nThe Encoder/Decoder always keeps its "
    "Administrator Account.";

class UsersPage : public QWidget {
    Q_OBJECT
public:
    explicit UsersPage(ConfigPageContext context, QWidget* parent = nullptr);

    // Re-reads UserAccounts into the grid; marks nothing.
    void refresh();

    // "Add", and a double-click below the rows.
    void addUser();
    // "Edit", a double-click or Enter on a row: the account with `userNumber`.
    void editUser(long long userNumber);

    // "Delete" and the Delete key: removes the selected row's account, except
    // the administrator's (entry 0), which is refused with a message.
    void deleteSelected();

    QTableView* grid() const { return grid_; }
    UserTableModel* model() const { return model_; }
    QPushButton* addButton() const { return btnAdd_; }
    QPushButton* editButton() const { return btnEdit_; }
    QPushButton* deleteButton() const { return btnDelete_; }
    // "Allow Administrator": with the administrator's password on the Main
    // page, the editor may reveal PINs and passwords.
    QCheckBox* allowAdministratorBox() const { return cbViewUserPw_; }

    // Run after the page changed its record (the window shows the reminder).
    std::function<void()> changed;

private:
    // Index -1: a new account.
    void editAccount(int index);
    bool administratorLoggedIn() const;

    ConfigPageContext c_;
    QCheckBox* cbViewUserPw_;
    bool editing_ = false;
    UserTableModel* model_;
    QTableView* grid_;
    QPushButton* btnAdd_;
    QPushButton* btnEdit_;
    QPushButton* btnDelete_;
};

}  // namespace tempesta::ui
