#pragma once
// The Events page: the unit's settings for each EAS event (EventTable) in one
// grid, one row per event of the event table. "Edit Event" and a double-click
// on a row open the event settings editor for that row's entry.
#include "ui/pages/config_page_context.h"

#include <QWidget>
#include <functional>

class QPushButton;
class QTableView;

namespace tempesta::ui {

class EventTableModel;
class Twnd_endec_cfg_gui;

class EventsPage : public QWidget {
    Q_OBJECT
public:
    explicit EventsPage(ConfigPageContext context, QWidget* parent = nullptr);

    // Re-reads EventTable into the grid; marks nothing.
    void refresh();

    QTableView* grid() const { return grid_; }
    EventTableModel* model() const { return model_; }
    QPushButton* editEventButton() const { return btnEditEvent_; }

    // The window's one editor dialog; it stays the owner's. Without one the
    // page makes its own the first time an event is edited.
    void setEventDialog(Twnd_endec_cfg_gui* dialog) { dialog_ = dialog; }
    Twnd_endec_cfg_gui* eventDialog();

    // Opens the editor for entry `index` (0-61) and waits for the operator;
    // on ACCEPT stores the sanitized entry when it differs from the record's.
    void editEvent(long long index);

    // Run after the page changed its record (the window shows the reminder).
    std::function<void()> changed;

private:
    ConfigPageContext c_;
    EventTableModel* model_;
    QTableView* grid_;
    QPushButton* btnEditEvent_;
    Twnd_endec_cfg_gui* dialog_ = nullptr;
    bool editing_ = false;
};

}  // namespace tempesta::ui
