#pragma once
// The IP Devices page, overlay part (OverlayConfig): the display settings
// the overlay devices share, the five colour sets of the static text and the
// crawl levels, and the list of overlay devices.
//
// The display and colour controls are rows of the window's ViewBinder. The
// colour set selector is not a field: it chooses which set the four colour
// controls show and edit, so changing it only re-reads those four controls.
// The device list is the page's recipient list: Add, Edit, a double-click
// and Enter open the device editor; Test sends a test alert to the selected
// device through the unit.
#include "ui/pages/recipient_list_page.h"

#include <cstdint>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace tempesta::ui {

// The conversions of the page, without a window.
namespace overlay_view {

// cboPanorificColorType items: the static text, then the crawl of each alert level.
constexpr int kColourSets = 5;
// Byte offset within the display block of colour `which` (0 text, 1 edge,
// 2 background) of set `set`.
size_t colourOffset(int set, int which);

// The named colours of the colour boxes, as 0xRRGGBB.
struct NamedColour {
    const char* name;
    uint32_t rgb;
};
const std::vector<NamedColour>& namedColours();
// A colour word keeps the colour in bits 8-31 and its alpha in bits 0-7.
constexpr uint32_t rgbOf(uint32_t word) { return word >> 8; }
// spinBgAlpha: the background's alpha byte as a percentage.
int alphaPercent(uint32_t word);
uint8_t alphaOfPercent(int percent);

// The "Images" cell: the alert image and the station logo with their
// positions, or "None".
QString imagesText(std::span<const uint8_t> device);
// The "Locations" and "User Accounts" cells of a device's recipient list.
QString locationsText(std::span<const uint8_t> device);
QString usersText(std::span<const uint8_t> device, std::span<const uint8_t> userAccounts);

}  // namespace overlay_view

// The devices in use, in block order; key = the device's place (0-7).
class OverlayDeviceModel : public RecipientModel {
    Q_OBJECT
public:
    enum Column { Key, Name, Address, Port, Resolution, StreamPort, InputTriggers, Images, Locations, Users };
    explicit OverlayDeviceModel(QObject* parent = nullptr);
    void reload(std::span<const uint8_t> overlayConfig, std::span<const uint8_t> userAccounts) override;
};

class IpDevicesPage : public RecipientListPage {
    Q_OBJECT
public:
    IpDevicesPage(ConfigPageContext context, QWidget* parent = nullptr);

    OverlayDeviceModel* model() const { return model_; }

private:
    QWidget* buildDisplay();
    QWidget* buildColours();
    QWidget* buildDevices();
    void bindDisplay();
    void bindColours();
    // The selector changed: the four colour controls show the chosen set.
    void showColourSet();

    // Display.
    QCheckBox* showText_ = nullptr;
    QSpinBox* staticPosition_ = nullptr;
    QSpinBox* staticSize_ = nullptr;
    QComboBox* staticFont_ = nullptr;
    QSpinBox* crawlSize_ = nullptr;
    QComboBox* crawlFont_ = nullptr;
    QSpinBox* crawlPosition_ = nullptr;
    QSpinBox* crawlRepeat_ = nullptr;
    QSpinBox* crawlSpeed_ = nullptr;
    QCheckBox* bold_ = nullptr;
    QCheckBox* fade_ = nullptr;
    QCheckBox* imagesOnTop_ = nullptr;
    // Colours.
    QComboBox* colourSet_ = nullptr;
    QComboBox* textColour_ = nullptr;
    QComboBox* backgroundColour_ = nullptr;
    QComboBox* edgeColour_ = nullptr;
    QSpinBox* backgroundAlpha_ = nullptr;
    std::vector<Binding> colourRows_;
    // Devices.
    OverlayDeviceModel* model_ = nullptr;
};

}  // namespace tempesta::ui
