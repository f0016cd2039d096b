/*
 * Lets the operator pick a state and add its counties to a configured list of limited size.
 * Choosing a state fills the list widget through StateCountyItems; accepting turns the selected
 * item texts back into location numbers and hands them to PlanCountyAdd, which decides what goes
 * in without touching any widget. The panel then appends the planned numbers to its own copy of
 * the configured list and tells its owner through callbacks. show() must supply that list before
 * each new round of adding.
 */
#include "ui/dialogs/add_counties_panel.h"

#include "alerts/eas_fips.h"
#include "alerts/eas_header.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tempesta::ui {

namespace {

// Limit on the whole list, with whole-area entries counted like counties.
constexpr size_t kMaxCounties = 64;

bool contains(const std::vector<uint32_t>& v, uint32_t n) { return std::find(v.begin(), v.end(), n) != v.end(); }

QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

}  // namespace

// Works on a private copy of the configured numbers that grows with each addition, so a location
// selected twice is added once. With no state chosen (number 0 or below) the plan comes back
// untouched.
CountyAddPlan PlanCountyAdd(int stateNumber, std::span<const uint32_t> configuredSpan,
                            std::span<const std::string> selectedItems)
{
    CountyAddPlan plan;
    if (stateNumber <= 0)
        return plan;
    std::vector<uint32_t> configured(configuredSpan.begin(), configuredSpan.end());
    size_t n = configured.size();
    // A state's whole-area number is its number times 1000: state 12 gives 12000.
    const uint32_t wholeArea = uint32_t(stateNumber) * 1000;
    const bool wholeAreaNew = !contains(configured, wholeArea);
    // With 62 entries configured, an ordinary new state still fits: the whole area makes 63 and
    // one county 64. With 63 the plan is refused before anything is added.
    if (wholeAreaNew) {
        // The whole-area entry goes in with the first county of a state, so
        // it needs a place of its own besides the county.
        if (n > kMaxCounties - 2) {
            plan.limitShown = true;
            return plan;
        }
        if (!alerts::IsMarineOrLakeArea(uint32_t(stateNumber))) {
            plan.added.push_back(wholeArea);
            configured.push_back(wholeArea);
            ++n;
        }
    }
    for (const std::string& item : selectedItems) {
        // Reaching the limit midway keeps what was already planned; only the remaining items are
        // dropped.
        if (n > kMaxCounties - 1) {
            plan.limitShown = true;
            break;
        }
        const uint32_t location = alerts::ItemLocationNumber(item);
        // Zero is treated as an item without a usable location number.
        if (location == 0 || contains(configured, location))
            continue;
        plan.added.push_back(location);
        configured.push_back(location);
        ++n;
    }
    // The result is -1 only when the whole area was already configured and no selected item went
    // in, be it for duplicates or a full list.
    plan.result = (wholeAreaNew || !plan.added.empty()) ? 1 : -1;
    return plan;
}

// Builds the item texts for one row of the state table, not for a state number; a row out of range
// gives an empty list. A marine or lake area yields just its first location row.
std::vector<std::string> StateCountyItems(int stateRow)
{
    std::vector<std::string> items;
    if (stateRow < 0 || stateRow >= alerts::kStateCount)
        return items;
    const alerts::StateRow& state = alerts::kStateTable[size_t(stateRow)];
    if (alerts::IsMarineOrLakeArea(state.number)) {
        const alerts::LocationRow& area = alerts::kLocationTable[state.firstRow];
        items.push_back(alerts::LocationItemText(area));
        return items;
    }
    // The second bound keeps a state's run of rows from reading past the end of the location
    // table.
    for (size_t i = state.firstRow; i < size_t(state.firstRow) + state.rowCount && i < alerts::kLocationTable.size();
         ++i) {
        const alerts::LocationRow& row = alerts::kLocationTable[i];
        // Multiples of 1000 are whole-area entries, which PlanCountyAdd adds by itself, so they
        // are not offered for selection.
        if (row.state != state.number || row.number % 1000 == 0)
            continue;
        items.push_back(alerts::LocationItemText(row));
    }
    return items;
}

AddCountiesPanel::AddCountiesPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("panel_add_county");
    auto* layout = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    comboState_ = new QComboBox(this);
    comboState_->setObjectName("combo_state");
    for (const alerts::StateRow& s : alerts::kStateTable)
        comboState_->addItem(latin1(s.name));
    // Adding the first item to an empty combo box selects it; this returns it to no selection. The
    // change signal is connected only further down, so filling the box does not trigger
    // stateChosen.
    comboState_->setCurrentIndex(-1);
    form->addRow("Select a State", comboState_);
    layout->addLayout(form);

    layout->addWidget(new QLabel("Select County / City", this));
    listFips_ = new QListWidget(this);
    listFips_->setObjectName("list_state_fips");
    listFips_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Lets eventFilter see Return and Enter before the list handles them.
    listFips_->installEventFilter(this);
    layout->addWidget(listFips_, 1);

    memoLongName_ = new QPlainTextEdit(this);
    memoLongName_->setObjectName("memo_long_fips_name");
    memoLongName_->setReadOnly(true);
    memoLongName_->setFixedHeight(memoLongName_->fontMetrics().lineSpacing() * 3 + 12);
    layout->addWidget(memoLongName_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnAccept_ = new QPushButton("ACCEPT", this);
    btnAccept_->setObjectName("btn_add_county_accept");
    btnCancel_ = new QPushButton("CANCEL", this);
    btnCancel_->setObjectName("btn_add_county_cancel");
    for (QPushButton* b : {btnAccept_, btnCancel_}) {
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(comboState_, &QComboBox::currentIndexChanged, this, &AddCountiesPanel::stateChosen);
    connect(btnAccept_, &QPushButton::clicked, this, [this] { accept(); });
    connect(listFips_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

// Starts a new round with the caller's configured numbers and forgets the previous plan.
void AddCountiesPanel::show(std::vector<uint32_t> configured)
{
    configured_ = std::move(configured);
    plan_ = {};
    comboState_->setCurrentIndex(-1);
    // Called directly because the combo box sends no signal when its index was already -1, and the
    // lists must be cleared either way.
    stateChosen(-1);
}

void AddCountiesPanel::stateChosen(int item)
{
    listFips_->clear();
    memoLongName_->clear();
    // Stays -1 when nothing is chosen or the name matches no table row; accept() then passes state
    // number 0.
    stateRow_ = -1;
    if (item < 0)
        return;
    // By name, as the list shows it: the state table's display order is
    // not its number order.
    const QByteArray name = comboState_->itemText(item).toLatin1();
    for (int i = 0; i < alerts::kStateCount; ++i) {
        if (alerts::kStateTable[size_t(i)].name == std::string_view(name.constData(), size_t(name.size()))) {
            stateRow_ = i;
            break;
        }
    }
    for (const std::string& text : StateCountyItems(stateRow_))
        listFips_->addItem(latin1(text));
    if (stateRow_ >= 0) {
        const alerts::StateRow& state = alerts::kStateTable[size_t(stateRow_)];
        if (alerts::IsMarineArea(state.number))
            memoLongName_->setPlainText(latin1(alerts::MarineAreaLongName(state.number * 1000)));
    }
}

CountyAddPlan AddCountiesPanel::accept()
{
    std::vector<std::string> selected;
    std::vector<QListWidgetItem*> items;
    // Walks the rows from the top, so counties are added in list order, not in the order they were
    // clicked.
    for (int i = 0; i < listFips_->count(); ++i) {
        QListWidgetItem* item = listFips_->item(i);
        if (item->isSelected()) {
            selected.push_back(item->text().toStdString());
            items.push_back(item);
        }
    }
    const int stateNumber = stateRow_ >= 0 ? alerts::kStateTable[size_t(stateRow_)].number : 0;
    plan_ = PlanCountyAdd(stateNumber, configured_, selected);
    if (plan_.limitShown && limitMessage)
        limitMessage(QString::fromLatin1(kCountyLimitMessage));
    // Remembering the additions makes a second accept treat them as already configured. Only items
    // that went in are deselected; duplicates and those beyond the limit stay selected.
    for (uint32_t location : plan_.added) {
        configured_.push_back(location);
        for (QListWidgetItem* item : items)
            if (alerts::ItemLocationNumber(item->text().toStdString()) == location)
                item->setSelected(false);
    }
    // Runs on every accept, even when nothing was added or the limit was reached, and after any
    // limit message.
    if (accepted)
        accepted();
    return plan_;
}

bool AddCountiesPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == listFips_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            // Consumes the key so the list widget does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tempesta::ui
