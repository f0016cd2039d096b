#include "ui/pages/recipient_list_page.h"

#include "ui/pages/recipient_editor.h"

#include "app/core/tool.h"
#include "common/text.h"
#include "config/county_config.h"
#include "config/dvs168_config.h"
#include "config/sections.h"
#include "config/user_config.h"
#include "link/operator_host.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace tempesta::ui {

namespace recipients = config::recipients;
using config::Section;

namespace {

QString latin1(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

}  // namespace

namespace recipient_view {

QString locationsText(std::span<const uint8_t> values, uint32_t count)
{
    const std::vector<uint32_t> numbers = recipients::listNumbers(values, count);
    return latin1(config::county_table::locationListText(numbers));
}

QString usersText(std::span<const uint8_t> values, uint32_t count, std::span<const uint8_t> accounts)
{
    const std::vector<uint32_t> numbers = recipients::listNumbers(values, count);
    return latin1(config::user_accounts::userListText(accounts, numbers));
}

QString addressText(uint32_t stored) { return QString::fromStdString(text::ipv4ToText(stored)); }

}  // namespace recipient_view

RecipientListPage::RecipientListPage(ConfigPageContext context, const RecipientList& list, QWidget* parent)
    : QWidget(parent), c_(context), list_(list)
{
}

QGroupBox* RecipientListPage::buildList(const RecipientListNames& names, RecipientModel* model)
{
    model_ = model;
    group_ = new QGroupBox(QString::fromLatin1(names.title), this);
    group_->setObjectName(QString::fromLatin1(names.group));
    auto* inner = new QVBoxLayout(group_);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->setSpacing(4);
    grid_ = makeConfigGrid(names.grid, model_, group_);
    onDeleteKey(grid_, [this] { deleteSelected(); });
    onGridOpen(
        grid_,
        [this](long long key) {
            if (editRequested)
                editRequested(int(key));
        },
        true);
    inner->addWidget(grid_, 1);

    btnAdd_ = makeGridButton(names.add, "Add", group_);
    btnEdit_ = makeGridButton(names.edit, "Edit", group_);
    btnDelete_ = makeGridButton(names.remove, "Delete", group_);
    btnTest_ = makeGridButton(names.test, "Test", group_);

    connect(btnDelete_, &QPushButton::clicked, this, &RecipientListPage::deleteSelected);
    ConnectRecipientEditor(
        c_, this, grid_, btnAdd_, btnEdit_, list_,
        [this](int place) {
            refresh();
            selectKey(grid_, place);
            if (changed)
                changed();
        },
        &editRequested);
    connect(btnTest_, &QPushButton::clicked, this, [this] {
        if (runTest_)
            runTest_(selectedTarget());
    });
    setRunTest({});

    // The binder's hook is shared by every page: keep what was there. A
    // refresh of the section (retrieve, site change) also re-reads the list;
    // the account names follow the user accounts.
    c_.binder.followUpdates(this, [this](Section s) {
        if (s == list_.calls.section || s == Section::UserAccounts)
            refresh();
    });
    refresh();
    return group_;
}

void RecipientListPage::placeButtons(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right)
{
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : left)
        buttons->addWidget(w);
    buttons->addStretch(1);
    for (QWidget* w : right)
        buttons->addWidget(w);
    static_cast<QVBoxLayout*>(group_->layout())->addLayout(buttons);
}

void RecipientListPage::layOutListOnly(QGroupBox* group)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(group, 1);
}

void RecipientListPage::setRunTest(recipient_view::TestHook hook)
{
    runTest_ = std::move(hook);
    btnTest_->setEnabled(bool(runTest_));
    btnTest_->setToolTip(runTest_ ? QString() : QString::fromLatin1(kRecipientTestUnavailableTip));
}

void RecipientListPage::refresh()
{
    const long long selected = selectedKey(grid_);
    const config::ConfigImage& image = c_.tool.image();
    model_->reload(image.record(list_.calls.section), image.record(Section::UserAccounts));
    if (selected >= 0)
        selectKey(grid_, selected);
}

std::optional<alerts::RecipientTarget> RecipientListPage::selectedTarget() const
{
    const config::ConfigImage& image = c_.tool.image();
    const int place = SelectedEntry(list_, image, grid_);
    if (place < 0)
        return std::nullopt;
    return list_.calls.target(image, place);
}

void RecipientListPage::deleteSelected()
{
    config::ConfigImage& image = c_.tool.image();
    const int place = SelectedEntry(list_, image, grid_);
    if (place < 0)
        return;
    auto r = image.record(list_.calls.section);
    // A remove that moves many entries says why the window is busy; hiding
    // puts back the wait window's resting text.
    const bool wait = *list_.texts.removeWaitText != '\0';
    if (wait)
        c_.host.showWait(QString::fromLatin1(list_.texts.removeWaitText), false);
    list_.calls.remove(r, place);
    image.markChanged(list_.calls.section);
    grid_->clearSelection();
    refresh();
    if (wait)
        c_.host.hideWait();
    if (changed)
        changed();
}

void RecipientListPage::changedHere()
{
    refresh();
    if (changed)
        changed();
}

}  // namespace tempesta::ui
