#pragma once
// The Encoder/Decoder Configuration window: the editors the configuration
// pages open for one record at a time. It is created once and stays hidden;
// each Show* call asks anew, sizes the window to its panel and shows it (not
// modal), and the caller waits for the answer with waitForAnswer(), reads the
// panel back for Accept, then hides the window. The frame, the answer and
// the wait are the editor window's (editor_window.h).
#include "ui/dialogs/editor_window.h"

#include <QSize>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tempesta::ui {

struct ConfigPageContext;
class AddCountiesPanel;
class EventSettingsPanel;
class StationMessagePanel;
class SubdivisionsPanel;
class UserAccountPanel;

class Twnd_endec_cfg_gui : public EditorWindow {
    Q_OBJECT
public:
    explicit Twnd_endec_cfg_gui(QWidget* parent = nullptr);

    // The two window sizes the panels use.
    static constexpr QSize kDefaultSize{460, 380};
    static constexpr QSize kBigSize{640, 480};
    // The custom code row of entries 60 and 61 needs this much more height.
    static constexpr int kCustomCodeExtraHeight = 20;

    // Entry index 0-61 and its 24 bytes of the EventTable record.
    void ShowEventSettings(int entryIndex, std::span<const uint8_t> entryBytes);
    // Fills `entry` with the shown entry, the panel's fields replaced by the
    // controls' values; every byte and bit the panel does not edit keeps its
    // shown value. False when `entryIndex` is not the shown entry.
    bool ReadEventSettings(int entryIndex, std::span<uint8_t> entry) const;

    // The county picker; on ACCEPT it works out the locations to add
    // (AddedCounties) and answers Accept when there is something to store,
    // Cancel otherwise. The county limit is the one message the window shows
    // itself, through `message`.
    void ShowAddCounties(std::vector<uint32_t> configuredLocations);
    std::vector<uint32_t> AddedCounties() const;

    // The covered parts of one county entry (bits 0-8).
    void ShowSubdivisions(uint16_t parts, const QString& county);
    uint16_t ReadSubdivisions() const;

    // One 128-byte account of UserAccounts.
    void ShowUserAccount(std::span<const uint8_t> entry, const QStringList& countyItems, bool mayShowSecrets,
                         bool administrator);
    bool ValidateUserAccount(std::span<const uint8_t> accounts, int index) const;
    void ReadUserAccount(bool administrator, std::span<uint8_t> entry) const;

    // The 256-byte StationMessages record. "Test" answers Test.
    void ShowStationMessage(std::span<const uint8_t> record);
    void ReadStationMessage(std::span<uint8_t> record) const;

    EventSettingsPanel* eventPanel() const { return eventPanel_; }
    AddCountiesPanel* addCountiesPanel() const { return addCountiesPanel_; }
    SubdivisionsPanel* subdivisionsPanel() const { return subdivisionsPanel_; }
    UserAccountPanel* userPanel() const { return userPanel_; }
    StationMessagePanel* stationPanel() const { return stationPanel_; }

private:
    EventSettingsPanel* eventPanel_;
    AddCountiesPanel* addCountiesPanel_;
    SubdivisionsPanel* subdivisionsPanel_;
    UserAccountPanel* userPanel_;
    StationMessagePanel* stationPanel_;
};

// The context's editor window, or (a page built without one) a window of the
// page's own, made the first time and kept in the page's copy of the context.
Twnd_endec_cfg_gui* EndecDialogFor(ConfigPageContext& context, QWidget* page);

}  // namespace tempesta::ui
