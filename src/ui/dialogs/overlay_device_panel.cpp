#include "ui/dialogs/overlay_device_panel.h"

#include "ui/dialogs/editor_panel_parts.h"
#include "ui/pages/ip_devices_page.h"

#include "common/bytes.h"
#include "common/text.h"
#include "config/dvs168_config.h"
#include "config/panorific_config.h"
#include "config/record_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace tempesta::ui {

namespace rl = config::recipients;
namespace ov = config::overlay;
using config::record_fields::recordCopy;
using config::record_fields::setShortString;
using namespace editor_parts;

OverlayDevicePanel::OverlayDevicePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("panel_panorific_device");
    auto* layout = new QVBoxLayout(this);
    title_ = makeTitle("lbl_panorific_title", QString(), this);
    layout->addWidget(title_);

    auto* form = new QFormLayout;
    editAddress_ = makeEdit("edit_panorific_ip", kAddressChars, this);
    form->addRow("IP Address", editAddress_);
    spinPort_ = makeSpin("spin_panorific_port", 1, kMaxPort, this);
    form->addRow("TCP Port", spinPort_);
    spinStreamPort_ = makeSpin("spin_panorific_stream_port", 1, kMaxPort, this);
    form->addRow("Streaming Port", spinStreamPort_);
    editName_ = makeEdit("edit_panorific_name", kNameChars, this);
    form->addRow("Name", editName_);
    comboResolution_ = new QComboBox(this);
    comboResolution_->setObjectName("combo_panorific_resolution");
    comboResolution_->addItems({"525", "720", "1080"});
    form->addRow("Resolution", comboResolution_);
    layout->addLayout(form);

    cbGpi2_ = makeCheck("cb_panorific_gpi2", "Use Input Trigger (GPI-2)", this);
    cbGpi4_ = makeCheck("cb_panorific_gpi4", "Use Hold-off Input (GPI-4)", this);
    cbStreamingAudio_ = makeCheck("cb_panorific_streaming_audio", "Use streaming audio for open ended audio", this);
    layout->addWidget(cbGpi2_);
    layout->addWidget(cbGpi4_);
    layout->addWidget(cbStreamingAudio_);

    auto* images = new QGridLayout;
    cbAlertImage_ = makeCheck("cb_panorific_alert_image", "Show EAS Alert Image", this);
    spinImageX_ = makeSpin("spin_panorific_image_x", 1, kMaxX, this);
    spinImageY_ = makeSpin("spin_panorific_image_y", 1, kMaxY, this);
    cbLogo_ = makeCheck("cb_panorific_logo", "Show Station ID Logo", this);
    spinLogoX_ = makeSpin("spin_panorific_logo_x", 1, kMaxX, this);
    spinLogoY_ = makeSpin("spin_panorific_logo_y", 1, kMaxY, this);
    images->addWidget(cbAlertImage_, 0, 0);
    images->addWidget(new QLabel("X Position", this), 0, 1);
    images->addWidget(spinImageX_, 0, 2);
    images->addWidget(new QLabel("Y Position", this), 0, 3);
    images->addWidget(spinImageY_, 0, 4);
    images->addWidget(cbLogo_, 1, 0);
    images->addWidget(new QLabel("X Position", this), 1, 1);
    images->addWidget(spinLogoX_, 1, 2);
    images->addWidget(new QLabel("Y Position", this), 1, 3);
    images->addWidget(spinLogoY_, 1, 4);
    layout->addLayout(images);

    cbFullScreen_ = makeCheck("cb_panorific_full_screen", "Full screen replacement", this);
    layout->addWidget(cbFullScreen_);
    auto* colour = new QFormLayout;
    comboBackground_ = new QComboBox(this);
    comboBackground_->setObjectName("combo_panorific_background");
    for (const overlay_view::NamedColour& n : overlay_view::namedColours())
        comboBackground_->addItem(QString::fromLatin1(n.name), QVariant::fromValue(n.rgb));
    colour->addRow("Screen Background Color", comboBackground_);
    layout->addLayout(colour);

    btnLocations_ = makeButton("btn_panorific_locations", "Locations", this);
    auto* locations = new QHBoxLayout;
    locations->addWidget(btnLocations_);
    locations->addStretch(1);
    layout->addLayout(locations);
    layout->addStretch(1);

    btnAccept_ = makeButton("btn_panorific_accept", "ACCEPT", this);
    btnCancel_ = makeButton("btn_panorific_cancel", "CANCEL", this);
    layout->addLayout(buttonRow(btnAccept_, btnCancel_));
}

void OverlayDevicePanel::showBackground(uint32_t rgb)
{
    // A colour that is none of the named ones gets an item of its own, so
    // accepting the editor keeps it.
    const int named = int(overlay_view::namedColours().size());
    while (comboBackground_->count() > named)
        comboBackground_->removeItem(named);
    for (int i = 0; i < named; ++i) {
        if (comboBackground_->itemData(i).toUInt() == rgb) {
            comboBackground_->setCurrentIndex(i);
            return;
        }
    }
    comboBackground_->addItem(
        QStringLiteral("Other (#%1)").arg(QString::number(rgb, 16).rightJustified(6, '0').toUpper()),
        QVariant::fromValue(rgb));
    comboBackground_->setCurrentIndex(named);
}

void OverlayDevicePanel::show(std::span<const uint8_t> deviceBlock, const QString& title)
{
    shown_ = recordCopy(deviceBlock, ov::kBlockBytes);
    const std::span<const uint8_t> d(shown_);
    takeTitle(title_, title);
    editName_->setText(fromLatin1(ov::name(d)));
    editAddress_->setText(AddressBoxText(bytes::le32(d, ov::kAddress)));
    spinPort_->setValue(int(portOr(bytes::le32(d, ov::kPort), ov::kDefaultPort)));
    spinStreamPort_->setValue(int(portOr(bytes::le32(d, ov::kStreamPort), ov::kDefaultStreamPort)));
    const uint32_t resolution = bytes::le32(d, ov::kResolution);
    comboResolution_->setCurrentIndex(resolution >= 1 && resolution <= 3 ? int(resolution) - 1 : 0);
    cbAlertImage_->setChecked(bytes::le32(d, ov::kShowAlertImage) != 0);
    spinImageX_->setValue(int(std::min<uint32_t>(bytes::le32(d, ov::kAlertImageX), kMaxX)));
    spinImageY_->setValue(int(std::min<uint32_t>(bytes::le32(d, ov::kAlertImageY), kMaxY)));
    cbLogo_->setChecked(bytes::le32(d, ov::kShowLogo) != 0);
    spinLogoX_->setValue(int(std::min<uint32_t>(bytes::le32(d, ov::kLogoX), kMaxX)));
    spinLogoY_->setValue(int(std::min<uint32_t>(bytes::le32(d, ov::kLogoY), kMaxY)));
    cbFullScreen_->setChecked(bytes::le32(d, ov::kFullScreen) != 0);
    showBackground(overlay_view::rgbOf(bytes::le32(d, ov::kBackground)));
    cbStreamingAudio_->setChecked((bytes::le32(d, ov::kOptions) & ov::kStreamingAudio) != 0);
    cbGpi2_->setChecked(bytes::le32(d, ov::kInputTrigger) != 0);
    cbGpi4_->setChecked(bytes::le32(d, ov::kHoldOffInput) != 0);
}

bool OverlayDevicePanel::validate(std::span<const uint8_t> record, int position) const
{
    if (record.size() < ov::kLength)
        return false;
    const uint32_t address = DialogAddress(editAddress_);
    if (!rl::validAddress(address))
        return false;
    // One device per address, whatever its port.
    for (size_t i = 0; i < ov::kDeviceBlocks; ++i) {
        const auto d = ov::block(record, i);
        if (int(i) != position && ov::inUse(d) && bytes::le32(d, ov::kAddress) == address)
            return false;
    }
    return true;
}

void OverlayDevicePanel::read(std::span<uint8_t> d) const
{
    if (d.size() < ov::kBlockBytes)
        return;
    std::copy(shown_.begin(), shown_.end(), d.begin());
    setShortString(d, ov::kName, ov::kNameMax, latin1(editName_->text()));
    const uint32_t address = DialogAddress(editAddress_);
    bytes::setLe32(d, ov::kAddress, address);
    bytes::setLe32(d, ov::kAddressCopy, address);
    bytes::setLe32(d, ov::kPort, uint32_t(spinPort_->value()));
    bytes::setLe32(d, ov::kStreamPort, uint32_t(spinStreamPort_->value()));
    bytes::setLe32(d, ov::kResolution, uint32_t(comboResolution_->currentIndex() + 1));
    bytes::setLe32(d, ov::kShowAlertImage, cbAlertImage_->isChecked() ? 1 : 0);
    bytes::setLe32(d, ov::kAlertImageX, uint32_t(spinImageX_->value()));
    bytes::setLe32(d, ov::kAlertImageY, uint32_t(spinImageY_->value()));
    bytes::setLe32(d, ov::kShowLogo, cbLogo_->isChecked() ? 1 : 0);
    bytes::setLe32(d, ov::kLogoX, uint32_t(spinLogoX_->value()));
    bytes::setLe32(d, ov::kLogoY, uint32_t(spinLogoY_->value()));
    uint32_t colour = comboBackground_->currentData().toUInt() << 8;
    if (cbFullScreen_->isChecked())
        colour |= ov::kOpaque;
    bytes::setLe32(d, ov::kFullScreen, cbFullScreen_->isChecked() ? 1 : 0);
    bytes::setLe32(d, ov::kBackground, colour);
    bytes::setLe32(d, ov::kInputTrigger, cbGpi2_->isChecked() ? 1 : 0);
    bytes::setLe32(d, ov::kHoldOffInput, cbGpi4_->isChecked() ? 1 : 0);
    uint32_t options = bytes::le32(d, ov::kOptions) & ~ov::kStreamingAudio;
    if (cbStreamingAudio_->isChecked())
        options |= ov::kStreamingAudio;
    bytes::setLe32(d, ov::kOptions, options);
}

}  // namespace tempesta::ui
