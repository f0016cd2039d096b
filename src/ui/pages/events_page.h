#pragma once
// The Events page: the unit's settings for each EAS event (EventTable) in one
// grid, one row per event of the event table.
#include "ui/pages/config_page_context.h"

#include <QWidget>
#include <functional>

class QPushButton;
class QTableView;

namespace tempesta::ui {

class EventTableModel;

class EventsPage : public QWidget {
    Q_OBJECT
public:
    explicit EventsPage(ConfigPageContext context, QWidget* parent = nullptr);

    // Re-reads EventTable into the grid; marks nothing.
    void refresh();

    QTableView* grid() const { return grid_; }
    EventTableModel* model() const { return model_; }
    QPushButton* editEventButton() const { return btnEditEvent_; }

    // Run after the page changed its record (the window shows the reminder).
    std::function<void()> changed;

private:
    ConfigPageContext c_;
    EventTableModel* model_;
    QTableView* grid_;
    QPushButton* btnEditEvent_;
};

}  // namespace tempesta::ui
