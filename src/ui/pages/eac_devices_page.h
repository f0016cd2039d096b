#pragma once
// The IP Devices page, EAC/Evertz/DCM part (Dvs168Config): the list of
// EAC/Evertz servers, DCM splicers and middleware servers the network board
// sends alerts to. The list is read-only here except Delete; Add and Edit
// wait for the server editor, and Test hands the selected server to the
// window's recipient test.
#include "ui/pages/recipient_list_page.h"

#include <cstdint>
#include <span>

namespace tempesta::ui {

// The servers in use, in record order; key = the server's place (0-15).
class EacDeviceModel : public RecipientModel {
    Q_OBJECT
public:
    enum Column { Key, Name, ProtocolType, Address, Port, Locations, Users };
    explicit EacDeviceModel(QObject* parent = nullptr);
    void reload(std::span<const uint8_t> dvs168Config, std::span<const uint8_t> userAccounts) override;
};

class EacDevicesPage : public RecipientListPage {
    Q_OBJECT
public:
    static constexpr char kTabCaption[] = " EAC/Evertz/DCM ";

    EacDevicesPage(ConfigPageContext context, QWidget* parent = nullptr);

    EacDeviceModel* model() const { return model_; }

private:
    EacDeviceModel* model_ = nullptr;
};

}  // namespace tempesta::ui
