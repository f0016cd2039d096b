#pragma once
// The IP Devices page, SCTE-18 part (Scte18Config): the cable headend
// devices the network board sends cable emergency alert messages to. The
// list is read-only here except Delete; Add, Edit, "Add to Group" and "Edit
// Group" wait for the recipient editor, and Test hands the selected device
// to the window's recipient test.
#include "ui/pages/recipient_list_page.h"

#include <cstdint>
#include <span>

class QPushButton;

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
class Scte18DeviceModel : public RecipientModel {
    Q_OBJECT
public:
    enum Column {
        Key,
        Name,
        Group,
        Transport,
        Address,
        Port,
        Pid,
        DetailsSource,
        AudioSource,
        MajorChannel,
        MinorChannel,
        Options,
        Locations,
        Users
    };
    explicit Scte18DeviceModel(QObject* parent = nullptr);
    void reload(std::span<const uint8_t> scte18Config, std::span<const uint8_t> userAccounts) override;
};

class Scte18Page : public RecipientListPage {
    Q_OBJECT
public:
    static constexpr char kTabCaption[] = "  SCTE-18    ";

    Scte18Page(ConfigPageContext context, QWidget* parent = nullptr);

    Scte18DeviceModel* model() const { return model_; }
    QPushButton* addToGroupButton() const { return btnAddToGroup_; }
    QPushButton* editGroupButton() const { return btnEditGroup_; }

private:
    Scte18DeviceModel* model_ = nullptr;
    QPushButton* btnAddToGroup_ = nullptr;
    QPushButton* btnEditGroup_ = nullptr;
};

}  // namespace tempesta::ui
