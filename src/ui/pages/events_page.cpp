#include "ui/pages/events_page.h"

#include "alerts/eas_events.h"
#include "app/core/tool.h"
#include "config/eas_config.h"
#include "config/sections.h"
#include "ui/dialogs/endec_cfg_dialog.h"
#include "ui/pages/config_models.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace tempesta::ui {

namespace et = config::event_table;

EventsPage::EventsPage(ConfigPageContext context, QWidget* parent) : QWidget(parent), c_(context)
{
    setObjectName("tab_eas_cfg");
    auto* layout = new QVBoxLayout(this);
    model_ = new EventTableModel(this);
    grid_ = makeConfigGrid("grid_events", model_, this);
    layout->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    btnEditEvent_ = makeGridButton("click_event_cfg_gui", "Edit Event", this);
    buttons->addWidget(btnEditEvent_);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(btnEditEvent_, &QPushButton::clicked, this, [this] { editEvent(selectedKey(grid_)); });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& cell) {
        if (cell.isValid())
            editEvent(model_->keyOfRow(cell.row()));
    });

    refresh();
}

void EventsPage::refresh() { model_->reload(c_.tool.image().record(config::Section::EventTable)); }

Twnd_endec_cfg_gui* EventsPage::eventDialog()
{
    if (!dialog_)
        dialog_ = new Twnd_endec_cfg_gui(this);
    return dialog_;
}

void EventsPage::editEvent(long long index)
{
    // The dialog is not modal: a second Edit Event or double-click while the
    // operator is still answering the first must not reopen it underneath.
    if (editing_ || index < 0 || index >= alerts::kEventCount)
        return;
    const auto i = size_t(index);
    if (c_.tool.image().record(config::Section::EventTable).size() < et::kLength)
        return;
    editing_ = true;
    Twnd_endec_cfg_gui* dialog = eventDialog();
    {
        const auto table = c_.tool.image().record(config::Section::EventTable);
        dialog->ShowEventSettings(int(i), et::entry(std::span<const uint8_t>(table), i));
    }
    const EditorAnswer result = dialog->waitForAnswer();

    // The record is looked up again: the wait ran the event loop, and the
    // image may have been reloaded meanwhile.
    auto table = c_.tool.image().record(config::Section::EventTable);
    std::vector<uint8_t> edited(table.begin(), table.end());
    const bool read = result == EditorAnswer::Accept && table.size() >= et::kLength &&
                      dialog->ReadEventSettings(int(i), et::entry(std::span<uint8_t>(edited), i));
    dialog->hide();
    editing_ = false;
    if (!read)
        return;

    et::sanitizeEntry(edited, i);
    const auto before = et::entry(table, i);
    const auto after = et::entry(std::span<const uint8_t>(edited), i);
    if (std::equal(before.begin(), before.end(), after.begin()))
        return;
    std::copy(after.begin(), after.end(), before.begin());

    config::ConfigImage& image = c_.tool.image();
    image.markChanged(config::Section::EventTable);
    refresh();
    selectKey(grid_, index);
    if (changed)
        changed();
}

}  // namespace tempesta::ui
