#pragma once
// The IP Devices page, EAC/Evertz/DCM part (Dvs168Config): the list of
// EAC/Evertz servers, DCM splicers and middleware servers the network board
// sends alerts to. The list is read-only here except Delete; Add and Edit
// wait for the server editor (the window wires `editRequested` to it), and
// Test hands the selected server to the window's recipient test.
//
// Also the pieces the three recipient list pages share (this one, SCTE-18
// and the IP switches): the recipient list cells, the edit gesture on a grid
// and the test hook.
#include "alerts/ops/recipient_test.h"
#include "ui/pages/config_models.h"
#include "ui/pages/config_page_context.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class QPushButton;
class QTableView;

namespace tempesta::ui {

namespace recipient_view {

// The "Locations" and "User Accounts" cells of a recipient list: `values`
// are its 32 stored values, `count` its count.
QString locationsText(std::span<const uint8_t> values, uint32_t count);
QString usersText(std::span<const uint8_t> values, uint32_t count, std::span<const uint8_t> userAccounts);
QString addressText(uint32_t stored);

// Enter on the grid and a double-click act alike: `edit` gets the place
// (key) of the row, or -1 when the gesture names no entry (add).
void onEditGesture(QTableView* grid, std::function<void(int place)> edit);

// What the "Test" buttons call: the selected entry as a target, or nothing
// when no entry is selected.
using TestHook = std::function<void(std::optional<alerts::RecipientTarget>)>;
// Keeps `hook` in `slot`; the button is enabled exactly while one is set.
void SetTestHook(QPushButton* button, TestHook& slot, TestHook hook);
// The button hands `target()` to whatever hook `slot` holds when pressed.
void ConnectTestButton(QPushButton* button, QObject* page, const TestHook& slot,
                       std::function<std::optional<alerts::RecipientTarget>()> target);

}  // namespace recipient_view

// The servers in use, in record order; key = the server's place (0-15).
class EacDeviceModel : public GridModel {
    Q_OBJECT
public:
    enum Column { Key, Name, ProtocolType, Address, Port, Locations, Users };
    explicit EacDeviceModel(QObject* parent = nullptr);
    void reload(std::span<const uint8_t> dvs168Config, std::span<const uint8_t> userAccounts);
};

class EacDevicesPage : public QWidget {
    Q_OBJECT
public:
    static constexpr char kTabCaption[] = " EAC/Evertz/DCM ";

    EacDevicesPage(ConfigPageContext context, QWidget* parent = nullptr);

    // Re-reads the servers into the list, keeping the selected place; marks nothing.
    void refresh();
    // "Delete" and the Delete key: removes the selected row's server.
    void deleteSelected();
    // The selected row's server as a test target; nothing without one.
    std::optional<alerts::RecipientTarget> selectedTarget() const;
    // Test runs `hook`; the button is enabled exactly while one is set.
    void setRunTest(recipient_view::TestHook hook);

    QTableView* grid() const { return grid_; }
    EacDeviceModel* model() const { return model_; }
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
    EacDeviceModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QPushButton* btnAdd_ = nullptr;
    QPushButton* btnEdit_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnTest_ = nullptr;
    recipient_view::TestHook runTest_;
};

}  // namespace tempesta::ui
