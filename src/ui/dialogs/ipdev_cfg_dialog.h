#pragma once
// The alert recipient editor window: one entry at a time of the network
// board's recipient lists - EAC/Evertz/DCM servers, overlay devices, SNMP
// trap servers and IP switches (the SCTE-18 editor is hosted the same way).
// It is created once and stays hidden; each Show* call asks anew, sizes the
// window, shows its editor and then the window (not modal).
// The caller waits with waitForAnswer(), asks Validate* for the list
// position (-1 for a new entry), reads the entry back on success and hides
// the window. The window never touches a record itself.
//
// The frame, the answer and the wait are the editor window's
// (editor_window.h).
//
// Read-backs start from the entry that was shown and replace only what the
// editor has a control for, so bytes the editor does not know survive; a new
// entry is shown from the record's default entry.
#include "ui/dialogs/editor_window.h"

#include "config/ipdev_config.h"
#include "config/snmp_config.h"

#include <QSize>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <span>

namespace tempesta::ui {

class EacServerPanel;
class IpSwitchPanel;
class OverlayDevicePanel;
class RecipientSelectionPanel;
class Scte18RecipientPanel;
class SnmpServerPanel;

class Twnd_ipdev_cfg_gui : public EditorWindow {
    Q_OBJECT
public:
    explicit Twnd_ipdev_cfg_gui(QWidget* parent = nullptr);

    // The SNMP editor uses the default size, every other editor the big one.
    static constexpr QSize kDefaultSize{460, 330};
    static constexpr QSize kBigSize{660, 560};

    // `entry` is one 536-byte Dvs168Config server.
    void ShowEacServer(std::span<const uint8_t> entry, const QStringList& countyItems, const QStringList& userItems);
    bool ValidateEacServer(std::span<const uint8_t> dvs168Record, int position) const;
    void ReadEacServer(std::span<uint8_t> entry) const;

    // `deviceBlock` is one 864-byte OverlayConfig device block.
    void ShowOverlayDevice(std::span<const uint8_t> deviceBlock, const QStringList& countyItems, const QString& title,
                           const QStringList& userItems);
    bool ValidateOverlayDevice(std::span<const uint8_t> overlayRecord, int position) const;
    void ReadOverlayDevice(std::span<uint8_t> deviceBlock) const;

    void ShowSnmpServer(const config::snmp::TrapServer& server, const QString& title);
    bool ValidateSnmpServer(std::span<const uint8_t> snmpRecord, int position) const;
    config::snmp::TrapServer ReadSnmpServer() const;

    void ShowIpSwitch(const config::ip_switch::Device& device, const QStringList& countyItems,
                      const QStringList& userItems);
    bool ValidateIpSwitch(std::span<const uint8_t> ipSwitchRecord, int position) const;
    config::ip_switch::Device ReadIpSwitch() const;

    // `entry` is one 1572-byte Scte18Config recipient; `group` 1-31 edits a
    // whole settings group (name, address, port and locations then stay).
    void ShowScte18Recipient(std::span<const uint8_t> entry, const QStringList& countyItems, const QString& title,
                             int group, const QStringList& userItems);
    bool ValidateScte18Recipient(std::span<const uint8_t> scte18Record, int position) const;
    void ReadScte18Recipient(std::span<uint8_t> entry) const;

    // Hosts a further editor panel in the window (it is shown through a
    // Show* operation added for it). Its accept and cancel answer through
    // setAnswer().
    void addEditorPanel(QWidget* panel);
    // Lays the location and user selection over `over` (an editor of this
    // window); its OK brings `over` back.
    void showLocations(QWidget* over);
    RecipientSelectionPanel* selection() const { return selection_; }

    EacServerPanel* eacPanel() const { return eacPanel_; }
    OverlayDevicePanel* overlayPanel() const { return overlayPanel_; }
    SnmpServerPanel* snmpPanel() const { return snmpPanel_; }
    IpSwitchPanel* ipSwitchPanel() const { return ipSwitchPanel_; }
    Scte18RecipientPanel* scte18Panel() const { return scte18Panel_; }

private:
    // A new question also drops an over-panel that was up.
    void showEditor(QWidget* panel, QSize size);

    EacServerPanel* eacPanel_;
    OverlayDevicePanel* overlayPanel_;
    SnmpServerPanel* snmpPanel_;
    IpSwitchPanel* ipSwitchPanel_;
    Scte18RecipientPanel* scte18Panel_;
    RecipientSelectionPanel* selection_;
    QWidget* underSelection_ = nullptr;
};

}  // namespace tempesta::ui
