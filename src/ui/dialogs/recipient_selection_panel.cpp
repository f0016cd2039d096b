/*
 * Shows a recipient list as check boxes and turns the checks back into 32 stored values. An item's
 * text is the only link to its number: fill() and read() both parse it through
 * RecipientItemNumber(), so the text must keep its number just before the last character. The
 * "all" box overrides the checks without clearing them. The click handler keeps a user from going
 * past 32 checks, and the selection panel wraps one such list with an OK button that just emits
 * done(), leaving the reading to the receiver.
 */
#include "ui/dialogs/recipient_selection_panel.h"

#include "common/text.h"
#include "config/dvs168_config.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tempesta::ui {

namespace rl = config::recipients;

uint32_t RecipientItemNumber(const QString& item)
{
    constexpr qsizetype kDigits = 5;
    // Six characters is the shortest text with five digits and a closing character, so for longer
    // text the start position below cannot be negative.
    if (item.size() <= kDigits)
        return 0;
    // "Albany, WY (56001)" has 18 characters, so this takes five from index 12 and leaves out the
    // closing bracket.
    const QByteArray digits = item.mid(item.size() - kDigits - 1, kDigits).toLatin1();
    return text::parseDec(std::string_view(digits.constData(), size_t(digits.size())));
}

// --- RecipientCheckList

RecipientCheckList::RecipientCheckList(const QString& listName, const QString& allBoxName, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget(this);
    list_->setObjectName(listName);
    layout->addWidget(list_, 1);
    cbAll_ = new QCheckBox(QStringLiteral("Enable All Locations"), this);
    cbAll_->setObjectName(allBoxName);
    layout->addWidget(cbAll_);

    connect(cbAll_, &QCheckBox::toggled, this, &RecipientCheckList::cb_all_fips_click);
    connect(list_, &QListWidget::itemChanged, this, &RecipientCheckList::click_select_fips_code);
}

void RecipientCheckList::fill(const QStringList& countyItems, const QStringList& userItems, uint32_t count,
                              std::span<const uint8_t> values32)
{
    // Held until the function returns, so setting check states here does not run the limit handler
    // for each item.
    const QSignalBlocker quiet(list_);
    list_->clear();
    auto add = [this](const QString& text) {
        auto* item = new QListWidgetItem(text, list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    };
    for (const QString& c : countyItems)
        add(c);
    for (const QString& u : userItems)
        add(QStringLiteral("User: ") + u);

    const std::vector<uint32_t> values = rl::listValues(values32);
    // The count decides first: a first value of 0 with count 0 is an empty list, not "all".
    const bool all = count >= 1 && values[0] == rl::kListAll;
    cbAll_->setChecked(all);
    // setChecked() emits toggled only on a change, so the enabled state of the list is set
    // directly as well.
    cb_all_fips_click(all);
    if (all)
        return;

    // The numbers are parsed once up front instead of again for each stored value.
    std::vector<uint32_t> numbers;
    numbers.reserve(size_t(list_->count()));
    for (int i = 0; i < list_->count(); ++i)
        numbers.push_back(RecipientItemNumber(list_->item(i)->text()));
    for (uint32_t v : values) {
        if (!rl::isListNumber(v))
            continue;
        // Only the first item with a matching number is checked, and a value that no item carries
        // checks nothing.
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (numbers[i] == v) {
                list_->item(int(i))->setCheckState(Qt::Checked);
                break;
            }
        }
    }
}

uint32_t RecipientCheckList::read(std::span<uint8_t> values32) const
{
    // Both early returns below rely on this: the first value is 0 for "all" and for nothing
    // checked, and only the returned count, 1 or 0, tells them apart.
    rl::setListAll(values32);
    if (allLocations())
        return 1;
    const std::vector<uint32_t> numbers = checkedNumbers();
    if (numbers.empty())
        return 0;
    return rl::setList(values32, numbers);
}

bool RecipientCheckList::allLocations() const { return cbAll_->isChecked(); }

std::vector<uint32_t> RecipientCheckList::checkedNumbers() const
{
    std::vector<uint32_t> out;
    for (int i = 0; i < list_->count() && int(out.size()) < kMaxChecked; ++i)
        if (list_->item(i)->checkState() == Qt::Checked)
            out.push_back(RecipientItemNumber(list_->item(i)->text()));
    return out;
}

int RecipientCheckList::checkedCount() const
{
    // Counts without a cap, unlike checkedNumbers(), because the limit handler has to see the 33rd
    // check.
    int n = 0;
    for (int i = 0; i < list_->count(); ++i)
        n += list_->item(i)->checkState() == Qt::Checked ? 1 : 0;
    return n;
}

// Only disables the list; the check marks stay and apply again when the box is cleared.
void RecipientCheckList::cb_all_fips_click(bool checked) { list_->setEnabled(!checked); }

void RecipientCheckList::click_select_fips_code(QListWidgetItem* item)
{
    // The item is already checked when this runs, so it is part of the count: 32 passes and 33 is
    // refused.
    if (!item || item->checkState() != Qt::Checked || checkedCount() <= kMaxChecked)
        return;
    {
        // Undoing the check would emit itemChanged again. The block ends before the message is
        // shown.
        const QSignalBlocker quiet(list_);
        item->setCheckState(Qt::Unchecked);
    }
    const QString text = QString::fromLatin1(kLimitMessage);
    if (message)
        message(text);
    else
        QMessageBox::warning(window(), window()->windowTitle(), text);
}

// --- RecipientSelectionPanel

RecipientSelectionPanel::RecipientSelectionPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("panel_fips_selection");
    auto* layout = new QVBoxLayout(this);
    // A label draws its text as it is: one ampersand.
    caption_ = new QLabel(QStringLiteral("Select all serviced locations & users"), this);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    layout->addWidget(caption_);

    list_ = new RecipientCheckList(QStringLiteral("list_selected_fips"), QStringLiteral("cb_all_fips"), this);
    layout->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk_ = new QPushButton(QStringLiteral("OK"), this);
    btnOk_->setObjectName("btn_accept_fips");
    btnOk_->setMinimumWidth(90);
    buttons->addWidget(btnOk_);
    layout->addLayout(buttons);

    // The click is passed on as done(); the panel neither reads its list nor hides itself.
    connect(btnOk_, &QPushButton::clicked, this, &RecipientSelectionPanel::done);
}

uint32_t RecipientSelectionPanel::readOrAll(std::span<uint8_t> values32) const
{
    const uint32_t count = list_->read(values32);
    // read() has already put 0 in front, so what this call adds is the count that goes with "all".
    return count == 0 ? rl::setListAll(values32) : count;
}

QListWidget* RecipientSelectionPanel::list() const { return list_->list(); }

QCheckBox* RecipientSelectionPanel::allBox() const { return list_->allBox(); }

}  // namespace tempesta::ui
