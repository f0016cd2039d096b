#pragma once
// The Encoder/Decoder Configuration window: the editors the configuration
// pages open for one record at a time. It is created once and stays hidden;
// each Show* call resets the result number, sizes the window to its panel and
// shows it (not modal), and the caller waits for a non-zero result with
// waitForResult(), reads the panel back for ACCEPT, then hides the window.
//
// Result number: 0 while the operator is still deciding, 1 ACCEPT, -1 CANCEL
// (also Escape and closing the window).
#include <QDialog>
#include <QSize>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace tempesta::ui {

struct ConfigPageContext;
class AddCountiesPanel;
class StationMessagePanel;
class SubdivisionsPanel;
class UserAccountPanel;

// The settings of one EventTable entry.
class EventSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit EventSettingsPanel(QWidget* parent = nullptr);

    // The automatic-send delay each "Manual Mode Operation" item stands for,
    // in item order.
    static constexpr uint8_t kManualDelays[] = {0, 1, 5, 10, 15, 20, 30, 45, 60};
    // The item a stored delay is shown as: the bucket the grid's "Manual
    // Mode" column puts it in.
    static int manualItemOfDelay(uint8_t minutes);
    static bool hasCustomCode(int entryIndex);

    void show(int entryIndex, std::span<const uint8_t> entryBytes);
    // False, touching nothing, when `entryIndex` is not the entry shown or
    // the span is not a whole entry.
    bool read(int entryIndex, std::span<uint8_t> entry) const;

    QLabel* title() const { return title_; }
    QCheckBox* enabled() const { return cbEnabled_; }
    QSpinBox* priority() const { return spinPriority_; }
    QComboBox* automaticMode() const { return comboAuto_; }
    QComboBox* manualMode() const { return comboManual_; }
    QCheckBox* customCodeCheck() const { return cbCustom_; }
    QLineEdit* customCode() const { return editCustom_; }
    QPushButton* acceptButton() const { return btnAccept_; }
    QPushButton* cancelButton() const { return btnCancel_; }

private:
    void customCheckToggled(bool checked);

    QLabel* title_;
    QCheckBox* cbEnabled_;
    QSpinBox* spinPriority_;
    QComboBox* comboAuto_;
    QComboBox* comboManual_;
    QWidget* customRow_;
    QCheckBox* cbCustom_;
    QLineEdit* editCustom_;
    QPushButton* btnAccept_;
    QPushButton* btnCancel_;

    int shownIndex_ = -1;
    std::vector<uint8_t> shownBytes_;
    int shownManualItem_ = 0;
};

class Twnd_endec_cfg_gui : public QDialog {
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
    // (AddedCounties) and the result is 1 when there is something to store,
    // -1 otherwise. The county limit is the one message the window shows
    // itself, through `message`.
    void ShowAddCounties(std::vector<uint32_t> configuredLocations);
    std::vector<uint32_t> AddedCounties() const;

    // The covered parts of one county entry (bits 0-8).
    void ShowSubdivisions(uint16_t parts);
    uint16_t ReadSubdivisions() const;

    // One 128-byte account of UserAccounts.
    void ShowUserAccount(std::span<const uint8_t> entry, const QStringList& countyItems, bool mayShowSecrets,
                         bool administrator);
    bool ValidateUserAccount(std::span<const uint8_t> accounts, int index) const;
    void ReadUserAccount(bool administrator, std::span<uint8_t> entry) const;

    // The 256-byte StationMessages record. "Test" answers with result 2.
    void ShowStationMessage(std::span<const uint8_t> record);
    void ReadStationMessage(std::span<uint8_t> record) const;

    // Shows a message of the window's own (title, text); a QMessageBox
    // unless the owner routes it elsewhere.
    std::function<void(const QString& title, const QString& text)> message;

    int resultNumber() const { return result_; }
    void setResultNumber(int result) { result_ = result; }
    // Keeps the tool responsive until the operator answered (the result is
    // not 0) or the window went away; returns the result number.
    int waitForResult();

    EventSettingsPanel* eventPanel() const { return eventPanel_; }
    AddCountiesPanel* addCountiesPanel() const { return addCountiesPanel_; }
    SubdivisionsPanel* subdivisionsPanel() const { return subdivisionsPanel_; }
    UserAccountPanel* userPanel() const { return userPanel_; }
    StationMessagePanel* stationPanel() const { return stationPanel_; }
    QWidget* currentPanel() const;

public slots:
    void reject() override;

private:
    void showPanel(QWidget* panel, QSize size);

    QStackedWidget* panels_;
    void answerWith(QWidget* panel, QPushButton* accept, QPushButton* cancel);

    EventSettingsPanel* eventPanel_;
    AddCountiesPanel* addCountiesPanel_;
    SubdivisionsPanel* subdivisionsPanel_;
    UserAccountPanel* userPanel_;
    StationMessagePanel* stationPanel_;
    int result_ = 0;
};

// The context's editor window, or (a page built without one) a window of the
// page's own, made the first time and kept in the page's copy of the context.
Twnd_endec_cfg_gui* EndecDialogFor(ConfigPageContext& context, QWidget* page);

}  // namespace tempesta::ui
