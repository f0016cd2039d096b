#pragma once
// The IP Devices page, SCTE-18 part (Scte18Config): the cable headend
// devices the network board sends cable emergency alert messages to. The
// list is read-only here except Delete; Add, Edit, "Add to Group" and "Edit
// Group" wait for the recipient editor (the window wires `editRequested` and
// the buttons to it), and Test hands the selected device to the window's
// recipient test.
#include "ui/pages/eac_devices_page.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class QPushButton;
class QTableView;

namespace tempesta::ui {

// The cell texts of the device list, without a window.
namespace scte18_view {

inline constexpr char kNotApplicable[] = "N/A";
// A transport the unit has no use for shows as not applicable.
QString transportText(std::span<const uint8_t> entry);
// The PID as the editor shows it (hexadecimal); a raw MPEG table and a
// DOCSIS set-top gateway carry no PID.
QString pidText(std::span<const uint8_t> entry);
// Group 0 is no group; a source ID or channel number of 0 names nothing.
QString groupText(std::span<const uint8_t> entry);
QString sourceText(uint16_t sourceId);
QString channelText(uint16_t channel);

}  // namespace scte18_view

// The devices in use, in record order; key = the device's place (0-63).
class Scte18DeviceModel : public GridModel {
    Q_OBJECT
public:
    enum Column {
        Key, Name, Group, Transport, Address, Port, Pid, DetailsSource, AudioSource, MajorChannel, MinorChannel,
        Options, Locations, Users
    };
    explicit Scte18DeviceModel(QObject* parent = nullptr);
    void reload(std::span<const uint8_t> scte18Config, std::span<const uint8_t> userAccounts);
};

class Scte18Page : public QWidget {
    Q_OBJECT
public:
    static constexpr char kTabCaption[] = "  SCTE-18    ";
    // The wait window while Delete rewrites the table.
    static constexpr char kDeleteWaitText[] = "Please Wait A Moment\nUpdating the Configuration";

    Scte18Page(ConfigPageContext context, QWidget* parent = nullptr);

    // Re-reads the devices into the list, keeping the selected place; marks nothing.
    void refresh();
    // "Delete" and the Delete key: removes the selected row's device.
    void deleteSelected();
    std::optional<alerts::RecipientTarget> selectedTarget() const;
    // Test runs `hook`; the button is enabled exactly while one is set.
    void setRunTest(recipient_view::TestHook hook);

    QTableView* grid() const { return grid_; }
    Scte18DeviceModel* model() const { return model_; }
    QPushButton* addButton() const { return btnAdd_; }
    QPushButton* editButton() const { return btnEdit_; }
    QPushButton* addToGroupButton() const { return btnAddToGroup_; }
    QPushButton* editGroupButton() const { return btnEditGroup_; }
    QPushButton* deleteButton() const { return btnDelete_; }
    QPushButton* testButton() const { return btnTest_; }

    // Run after the page changed its record (the window shows the reminder).
    std::function<void()> changed;
    // Enter or a double-click: the place to edit, -1 to add.
    std::function<void(int place)> editRequested;

private:
    ConfigPageContext c_;
    Scte18DeviceModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QPushButton* btnAdd_ = nullptr;
    QPushButton* btnEdit_ = nullptr;
    QPushButton* btnAddToGroup_ = nullptr;
    QPushButton* btnEditGroup_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnTest_ = nullptr;
    recipient_view::TestHook runTest_;
};

}  // namespace tempesta::ui
