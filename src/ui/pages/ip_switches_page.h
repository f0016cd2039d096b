#pragma once
// The IP Devices page, switches part (IpSwitchConfig): the network relays
// the unit drives for selected locations and users. The list is read-only
// here except Delete; Add and Edit wait for the switch editor, and Test
// hands the selected switch, with the outputs on or off as
// `combo_ipgpo_test_type` says, to the window's recipient test.
#include "ui/pages/recipient_list_page.h"

#include <cstdint>
#include <optional>
#include <span>

class QComboBox;

namespace tempesta::ui {

// The devices in use among places 0-7, in record order; key = the place.
class IpSwitchModel : public RecipientModel {
    Q_OBJECT
public:
    enum Column { Key, Name, Address, Port, Locations, Users };
    explicit IpSwitchModel(QObject* parent = nullptr);
    void reload(std::span<const uint8_t> ipSwitchConfig, std::span<const uint8_t> userAccounts) override;
};

class IpSwitchesPage : public RecipientListPage {
    Q_OBJECT
public:
    static constexpr char kTabCaption[] = " Switches  ";

    IpSwitchesPage(ConfigPageContext context, QWidget* parent = nullptr);

    std::optional<alerts::RecipientTarget> selectedTarget() const override;

    IpSwitchModel* model() const { return model_; }
    QComboBox* testType() const { return testType_; }

private:
    IpSwitchModel* model_ = nullptr;
    QComboBox* testType_ = nullptr;
};

}  // namespace tempesta::ui
