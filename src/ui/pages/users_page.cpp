#include "ui/pages/users_page.h"

#include "alerts/eas_header.h"
#include "app/core/tool.h"
#include "common/bytes.h"
#include "config/county_config.h"
#include "config/sections.h"
#include "config/user_config.h"
#include "link/operator_host.h"
#include "ui/dialogs/endec_cfg_dialog.h"
#include "ui/pages/config_models.h"

#include <QCheckBox>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace tempesta::ui {

namespace ua = config::user_accounts;
using config::Section;
using link::OperatorHost;

UsersPage::UsersPage(ConfigPageContext context, QWidget* parent) : QWidget(parent), c_(context)
{
    setObjectName("tab_user_cfg");
    auto* layout = new QVBoxLayout(this);
    model_ = new UserTableModel(this);
    grid_ = makeConfigGrid("grid_users", model_, this);
    onDeleteKey(grid_, [this] { deleteSelected(); });
    layout->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    btnAdd_ = makeGridButton("click_add_user", "Add", this);
    btnEdit_ = makeGridButton("click_edit_user", "Edit", this);
    btnDelete_ = makeGridButton("click_delete_user", "Delete", this);
    for (QPushButton* b : {btnAdd_, btnEdit_, btnDelete_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    cbViewUserPw_ = new QCheckBox(QStringLiteral("Allow Administrator"), this);
    cbViewUserPw_->setObjectName("cb_view_user_pw");
    cbViewUserPw_->setToolTip(
        QStringLiteral("With the Administrator password on the Main tab, the account "
                       "editor may show PINs and passwords"));
    buttons->addWidget(cbViewUserPw_);
    layout->addLayout(buttons);

    connect(btnAdd_, &QPushButton::clicked, this, &UsersPage::addUser);
    connect(btnEdit_, &QPushButton::clicked, this, [this] { editUser(selectedKey(grid_)); });
    onGridOpen(
        grid_,
        [this](long long userNumber) {
            if (userNumber >= 0)
                editUser(userNumber);
            else
                addUser();
        },
        true);
    connect(btnDelete_, &QPushButton::clicked, this, &UsersPage::deleteSelected);

    refresh();
}

void UsersPage::refresh() { model_->reload(std::as_const(c_.tool.image()).record(Section::UserAccounts)); }

bool UsersPage::administratorLoggedIn() const
{
    if (!c_.mainPassword)
        return false;
    const QString typed = c_.mainPassword();
    const std::string admin = ua::account(std::as_const(c_.tool.image()).record(Section::UserAccounts), 0).password;
    return !typed.isEmpty() && typed.toLatin1().toStdString() == admin;
}

void UsersPage::addUser()
{
    if (ua::validCount(std::as_const(c_.tool.image()).record(Section::UserAccounts)) >= ua::kEntryCount) {
        c_.host.message(QString::fromLatin1(kFullTableTitle), QString::fromLatin1(ua::kFullTableMessage),
                        OperatorHost::Buttons::Ok, OperatorHost::Icon::Warning);
        return;
    }
    editAccount(-1);
}

void UsersPage::editUser(long long userNumber)
{
    const auto accounts = std::as_const(c_.tool.image()).record(Section::UserAccounts);
    const int index = userNumber >= ua::kMinUserNumber && userNumber <= ua::kMaxUserNumber
                          ? ua::find(accounts, uint16_t(userNumber), {}, {}, {})
                          : -1;
    if (index < 0 || !ua::valid(accounts, size_t(index))) {
        c_.host.message(QString::fromLatin1(kUserSettingsErrorTitle), QString::fromLatin1(kUserSettingsErrorText),
                        OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
        return;
    }
    if (index == 0 && !administratorLoggedIn()) {
        c_.host.message(QString::fromLatin1(kAdministratorLockedTitle), QString::fromLatin1(kAdministratorLockedText),
                        OperatorHost::Buttons::Ok, OperatorHost::Icon::Warning);
        return;
    }
    editAccount(index);
}

void UsersPage::editAccount(int index)
{
    if (editing_)
        return;
    const bool administrator = index == 0;
    std::vector<uint8_t> shown(ua::kEntryBytes, 0);
    QStringList countyItems;
    {
        const auto image = std::as_const(c_.tool.image());
        const auto accounts = image.record(Section::UserAccounts);
        if (index >= 0) {
            const auto e = ua::entry(accounts, size_t(index));
            shown.assign(e.begin(), e.end());
        }
        const auto counties = image.record(Section::CountyTable);
        std::vector<uint32_t> locations;
        for (size_t i = 0; i < config::county_table::kEntryCount; ++i)
            if (config::county_table::inUse(counties, i))
                locations.push_back(config::county_table::locationNumber(counties, i));
        for (const std::string& item : alerts::EncoderLocationItems(locations))
            countyItems << QString::fromLatin1(item.c_str());
    }
    const bool mayShowSecrets = cbViewUserPw_->isChecked() && administratorLoggedIn();

    // The account is found again by its number after every wait: the event
    // loop ran, and a reload may have moved it.
    const uint16_t shownNumber = bytes::le16(shown, ua::kUserNumber);
    auto currentIndex = [this, index, shownNumber] {
        return index < 0
                   ? -1
                   : ua::find(std::as_const(c_.tool.image()).record(Section::UserAccounts), shownNumber, {}, {}, {});
    };

    editing_ = true;
    Twnd_endec_cfg_gui* dialog = EndecDialogFor(c_, this);
    dialog->ShowUserAccount(shown, countyItems, mayShowSecrets, administrator);
    int place = -1;
    ua::Account edited;
    bool store = false;
    for (;;) {
        if (dialog->waitForAnswer() != EditorAnswer::Accept)
            break;
        // Looked up again on every answer: the wait ran the event loop.
        const auto accounts = std::as_const(c_.tool.image()).record(Section::UserAccounts);
        if (!dialog->ValidateUserAccount(accounts, currentIndex())) {
            c_.host.message(QString::fromLatin1(kUserRejectedTitle), QString::fromLatin1(kUserRejectedText),
                            OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
            dialog->setAnswer(EditorAnswer::Pending);
            continue;
        }
        std::vector<uint8_t> one(ua::kLength, 0);
        dialog->ReadUserAccount(administrator, ua::entry(std::span<uint8_t>(one), 0));
        edited = ua::account(one, 0);
        store = true;
        break;
    }
    dialog->hide();
    editing_ = false;
    if (!store)
        return;

    auto accounts = c_.tool.image().record(Section::UserAccounts);
    const std::vector<uint8_t> before(accounts.begin(), accounts.end());
    const int now = currentIndex();
    place = index >= 0 && now < 0 ? -1 : ua::put(accounts, edited, now);
    if (place < 0) {
        c_.host.message(QString::fromLatin1(kUserStoreFailedTitle), QString::fromLatin1(kUserStoreFailedText),
                        OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
        return;
    }
    if (std::equal(before.begin(), before.end(), accounts.begin()))
        return;
    c_.tool.image().markChanged(Section::UserAccounts);
    refresh();
    selectKey(grid_, ua::account(accounts, size_t(place)).userNumber);
    if (changed)
        changed();
}

void UsersPage::deleteSelected()
{
    const long long userNumber = selectedKey(grid_);
    if (userNumber < ua::kMinUserNumber || userNumber > ua::kMaxUserNumber)
        return;
    auto accounts = c_.tool.image().record(Section::UserAccounts);
    const int index = ua::find(accounts, uint16_t(userNumber), {}, {}, {});
    if (index < 0)
        return;
    if (index == 0) {
        c_.host.message(QString::fromLatin1(kDeleteAdministratorTitle), QString::fromLatin1(kDeleteAdministratorText),
                        OperatorHost::Buttons::Ok, OperatorHost::Icon::Warning);
        return;
    }
    if (!ua::removeAt(accounts, size_t(index)))
        return;
    config::ConfigImage& image = c_.tool.image();
    image.markChanged(Section::UserAccounts);
    refresh();
    if (changed)
        changed();
}

}  // namespace tempesta::ui
