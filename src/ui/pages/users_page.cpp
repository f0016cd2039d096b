#include "ui/pages/users_page.h"

#include "app/core/tool.h"
#include "config/sections.h"
#include "config/user_config.h"
#include "link/operator_host.h"
#include "ui/pages/config_models.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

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
    btnAdd_ = makeUnavailableEditorButton("click_add_user", "Add", this);
    btnEdit_ = makeUnavailableEditorButton("click_edit_user", "Edit", this);
    btnDelete_ = makeGridButton("click_delete_user", "Delete", this);
    for (QPushButton* b : {btnAdd_, btnEdit_, btnDelete_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(btnDelete_, &QPushButton::clicked, this, &UsersPage::deleteSelected);

    refresh();
}

void UsersPage::refresh()
{
    model_->reload(std::as_const(c_.tool.image()).record(Section::UserAccounts));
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
