#include "ui/pages/events_page.h"

#include "app/core/tool.h"
#include "config/sections.h"
#include "ui/pages/config_models.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tempesta::ui {

EventsPage::EventsPage(ConfigPageContext context, QWidget* parent) : QWidget(parent), c_(context)
{
    setObjectName("tab_eas_cfg");
    auto* layout = new QVBoxLayout(this);
    model_ = new EventTableModel(this);
    grid_ = makeConfigGrid("grid_events", model_, this);
    layout->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    btnEditEvent_ = makeUnavailableEditorButton("click_event_cfg_gui", "Edit Event", this);
    buttons->addWidget(btnEditEvent_);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    refresh();
}

void EventsPage::refresh()
{
    model_->reload(c_.tool.image().record(config::Section::EventTable));
}

}  // namespace tempesta::ui
