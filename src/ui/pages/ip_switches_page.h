#pragma once
// The IP Devices page, switches part (IpSwitchConfig): the network relays
// the unit drives for selected locations and users. The list is read-only
// here except Delete; Add and Edit wait for the switch editor (the window
// wires `editRequested` to it), and Test hands the selected switch, with the
// outputs on or off as `combo_ipgpo_test_type` says, to the window's
// recipient test.
#include "ui/pages/eac_devices_page.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class QComboBox;
class QPushButton;
class QTableView;

namespace tempesta::ui {

// The devices in use among places 0-7, in record order; key = the place.
class IpSwitchModel : public GridModel {
    Q_OBJECT
public:
    enum Column { Key, Name, Address, Port, Locations, Users };
    explicit IpSwitchModel(QObject* parent = nullptr);
    void reload(std::span<const uint8_t> ipSwitchConfig, std::span<const uint8_t> userAccounts);
};

class IpSwitchesPage : public QWidget {
    Q_OBJECT
public:
    static constexpr char kTabCaption[] = " Switches  ";

    IpSwitchesPage(ConfigPageContext context, QWidget* parent = nullptr);

    // Re-reads the devices into the list, keeping the selected place; marks nothing.
    void refresh();
    // "Delete" and the Delete key: removes the selected row's device.
    void deleteSelected();
    std::optional<alerts::RecipientTarget> selectedTarget() const;
    // Test runs `hook`; the button is enabled exactly while one is set.
    void setRunTest(recipient_view::TestHook hook);

    QTableView* grid() const { return grid_; }
    IpSwitchModel* model() const { return model_; }
    QComboBox* testType() const { return testType_; }
    QPushButton* addButton() const { return btnAdd_; }
    QPushButton* editButton() const { return btnEdit_; }
    QPushButton* deleteButton() const { return btnDelete_; }
    QPushButton* testButton() const { return btnTest_; }

    // Run after the page changed its record (the window shows the reminder).
    std::function<void()> changed;
    // Enter or a double-click: the place to edit, -1 to add.
    std::function<void(int place)> editRequested;

private:
    ConfigPageContext c_;
    IpSwitchModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QComboBox* testType_ = nullptr;
    QPushButton* btnAdd_ = nullptr;
    QPushButton* btnEdit_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnTest_ = nullptr;
    recipient_view::TestHook runTest_;
};

}  // namespace tempesta::ui
