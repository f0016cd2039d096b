#include "ui/dialogs/ipdev_cfg_dialog.h"

#include "ui/dialogs/eac_server_panel.h"
#include "ui/dialogs/ip_switch_panel.h"
#include "ui/dialogs/overlay_device_panel.h"
#include "ui/dialogs/recipient_selection_panel.h"
#include "ui/dialogs/scte18_recipient_panel.h"
#include "ui/dialogs/snmp_server_panel.h"

#include "common/bytes.h"
#include "config/dvs168_config.h"
#include "config/panorific_config.h"
#include "config/record_fields.h"
#include "config/scte18_config.h"

#include <QPushButton>
#include <QStackedWidget>

namespace tempesta::ui {

namespace rl = config::recipients;
namespace dvs = config::dvs168;
namespace ov = config::overlay;
namespace sc = config::scte18;
namespace snmp = config::snmp;
namespace ips = config::ip_switch;
using config::record_fields::recordCopy;

Twnd_ipdev_cfg_gui::Twnd_ipdev_cfg_gui(QWidget* parent)
    : EditorWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint, true)
{
    setObjectName("Twnd_ipdev_cfg_gui");

    eacPanel_ = new EacServerPanel(panels());
    answerWith(eacPanel_, eacPanel_->acceptButton(), eacPanel_->cancelButton());
    overlayPanel_ = new OverlayDevicePanel(panels());
    answerWith(overlayPanel_, overlayPanel_->acceptButton(), overlayPanel_->cancelButton());
    snmpPanel_ = new SnmpServerPanel(panels());
    answerWith(snmpPanel_, snmpPanel_->acceptButton(), snmpPanel_->cancelButton());
    ipSwitchPanel_ = new IpSwitchPanel(panels());
    answerWith(ipSwitchPanel_, ipSwitchPanel_->acceptButton(), ipSwitchPanel_->cancelButton());

    scte18Panel_ = new Scte18RecipientPanel(panels());
    addEditorPanel(scte18Panel_);
    connect(scte18Panel_, &Scte18RecipientPanel::acceptClicked, this, [this] { setAnswer(EditorAnswer::Accept); });
    connect(scte18Panel_, &Scte18RecipientPanel::cancelClicked, this, [this] { setAnswer(EditorAnswer::Cancel); });
    connect(scte18Panel_, &Scte18RecipientPanel::locationsRequested, this, [this] { showLocations(scte18Panel_); });
    scte18Panel_->setMessageHandler([this](const QString& text) { say(text, Tone::Warning); });

    selection_ = new RecipientSelectionPanel(panels());
    addPanel(selection_);
    connect(selection_, &RecipientSelectionPanel::done, this, [this] {
        if (underSelection_)
            bringToFront(underSelection_);
        underSelection_ = nullptr;
    });
    connect(eacPanel_->locationsButton(), &QPushButton::clicked, this, [this] { showLocations(eacPanel_); });
    connect(overlayPanel_->locationsButton(), &QPushButton::clicked, this, [this] { showLocations(overlayPanel_); });
    selection_->checkList()->message = [this](const QString& text) { say(text, Tone::Warning); };
    ipSwitchPanel_->recipients()->message = [this](const QString& text) { say(text, Tone::Warning); };

    setFixedSize(kDefaultSize);
}

void Twnd_ipdev_cfg_gui::addEditorPanel(QWidget* panel) { addPanel(panel); }

void Twnd_ipdev_cfg_gui::showLocations(QWidget* over)
{
    if (!holds(over) || over == selection_)
        return;
    underSelection_ = over;
    bringToFront(selection_);
}

void Twnd_ipdev_cfg_gui::showEditor(QWidget* panel, QSize size)
{
    underSelection_ = nullptr;
    showPanel(panel, size);
}

void Twnd_ipdev_cfg_gui::ShowEacServer(std::span<const uint8_t> entry, const QStringList& countyItems,
                                       const QStringList& userItems)
{
    const std::vector<uint8_t> e = recordCopy(entry, dvs::kEntryBytes);
    const std::span<const uint8_t> shown(e);
    eacPanel_->show(shown);
    selection_->fill(countyItems, userItems, bytes::le32(shown, dvs::kListCount),
                     shown.subspan(dvs::kList, rl::kListBytes));
    showEditor(eacPanel_, kBigSize);
}

bool Twnd_ipdev_cfg_gui::ValidateEacServer(std::span<const uint8_t> record, int position) const
{
    return eacPanel_->validate(record, position);
}

void Twnd_ipdev_cfg_gui::ReadEacServer(std::span<uint8_t> entry) const
{
    if (entry.size() < dvs::kEntryBytes)
        return;
    eacPanel_->read(entry);
    bytes::setLe32(entry, dvs::kListCount, selection_->readOrAll(entry.subspan(dvs::kList, rl::kListBytes)));
}

void Twnd_ipdev_cfg_gui::ShowOverlayDevice(std::span<const uint8_t> deviceBlock, const QStringList& countyItems,
                                           const QString& title, const QStringList& userItems)
{
    const std::vector<uint8_t> d = recordCopy(deviceBlock, ov::kBlockBytes);
    const std::span<const uint8_t> shown(d);
    overlayPanel_->show(shown, title);
    selection_->fill(countyItems, userItems, bytes::le32(shown, ov::kListCount),
                     shown.subspan(ov::kList, rl::kListBytes));
    showEditor(overlayPanel_, kBigSize);
}

bool Twnd_ipdev_cfg_gui::ValidateOverlayDevice(std::span<const uint8_t> record, int position) const
{
    return overlayPanel_->validate(record, position);
}

void Twnd_ipdev_cfg_gui::ReadOverlayDevice(std::span<uint8_t> deviceBlock) const
{
    if (deviceBlock.size() < ov::kBlockBytes)
        return;
    overlayPanel_->read(deviceBlock);
    bytes::setLe32(deviceBlock, ov::kListCount, selection_->readOrAll(deviceBlock.subspan(ov::kList, rl::kListBytes)));
}

void Twnd_ipdev_cfg_gui::ShowScte18Recipient(std::span<const uint8_t> entry, const QStringList& countyItems,
                                             const QString& title, int group, const QStringList& userItems)
{
    const std::vector<uint8_t> e = recordCopy(entry, sc::kEntryBytes);
    const std::span<const uint8_t> shown(e);
    scte18Panel_->show(shown, title, group);
    selection_->fill(countyItems, userItems, shown[sc::kListCount], shown.subspan(sc::kList, rl::kListBytes));
    showEditor(scte18Panel_, kBigSize);
}

bool Twnd_ipdev_cfg_gui::ValidateScte18Recipient(std::span<const uint8_t> record, int position) const
{
    return scte18Panel_->validate(record, position);
}

void Twnd_ipdev_cfg_gui::ReadScte18Recipient(std::span<uint8_t> entry) const
{
    if (entry.size() < sc::kEntryBytes)
        return;
    scte18Panel_->read(entry);
    // The recipient's count is one byte; at most 32 values fit it.
    entry[sc::kListCount] = uint8_t(selection_->readOrAll(entry.subspan(sc::kList, rl::kListBytes)));
}

void Twnd_ipdev_cfg_gui::ShowSnmpServer(const snmp::TrapServer& server, const QString& title)
{
    snmpPanel_->show(server, title);
    showEditor(snmpPanel_, kDefaultSize);
}

bool Twnd_ipdev_cfg_gui::ValidateSnmpServer(std::span<const uint8_t> record, int position) const
{
    return snmpPanel_->validate(record, position);
}

snmp::TrapServer Twnd_ipdev_cfg_gui::ReadSnmpServer() const { return snmpPanel_->read(); }

void Twnd_ipdev_cfg_gui::ShowIpSwitch(const ips::Device& device, const QStringList& countyItems,
                                      const QStringList& userItems)
{
    ipSwitchPanel_->show(device, countyItems, userItems);
    showEditor(ipSwitchPanel_, kBigSize);
}

bool Twnd_ipdev_cfg_gui::ValidateIpSwitch(std::span<const uint8_t> record, int position) const
{
    return ipSwitchPanel_->validate(record, position);
}

ips::Device Twnd_ipdev_cfg_gui::ReadIpSwitch() const { return ipSwitchPanel_->read(); }

}  // namespace tempesta::ui
