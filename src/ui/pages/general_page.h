#pragma once
// The General page: the unit's system, EAS, automatic RWT and automatic /
// manual mode settings (SystemConfig), its character generators and its
// general purpose inputs (DeviceConfig). Every control is a row of the
// window's ViewBinder; this class lays the controls out, declares the rows
// and runs the system view's interlocks before an apply.
//
// Apply starts from the record as it is: the unit number text, the site name
// and the carried bytes keep their values whatever control changes.
#include "ui/pages/config_page_context.h"

#include <QWidget>

#include <functional>
#include <span>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QPushButton;
class QLineEdit;
class QSpinBox;

namespace tempesta::ui {

// The conversions of the system view, without a window.
namespace general_view {

// combo_time_zone: item 0 is time zone 0, item i (1-15) time zone i + 1; a
// stored time zone 1 (and anything out of range) shows as item 0.
constexpr int kTimeZoneItems = 16;
int timeZoneItem(uint32_t zone);
uint16_t timeZoneOfItem(int item);

// combo_lpt_mode: "OFF", "ON", 60, 80, 100 and 120 lines per page.
constexpr int kPrinterItems = 6;
int printerItem(uint32_t value);
uint8_t printerOfItem(int item);

}  // namespace general_view

class GeneralPage : public QWidget {
    Q_OBJECT
public:
    explicit GeneralPage(ConfigPageContext context, QWidget* parent = nullptr);

    // The time zone combo also stands for NetworkBoardConfig's SNTP time
    // zone; the Interfaces page's NTP view takes it from here.
    QComboBox* timeZoneCombo() const { return timeZone_; }

    // The interlocks of the system view on the control that changed (run by
    // the binder before it applies), and the enabled states that follow the
    // two mode combos (run after every refresh and apply).
    void systemInterlocks(QWidget* changed);
    void updateSystemStates();

    // "Station ID Message": the station identification message editor; on
    // ACCEPT stores the record when it differs.
    void editStationMessage();
    QPushButton* stationMessageButton() const { return btnStationMessage_; }
    // Runs the editor's "Test" with the message as the panel holds it; the
    // editor stays open. Without it the editor's Test is disabled.
    std::function<void(std::span<const uint8_t> record)> testStationMessage;

private:
    void buildSystemSettings(QWidget* box);
    void buildEasSettings(QWidget* box);
    void buildAutomaticRwt(QWidget* box);
    void buildManualMode(QWidget* box);
    void buildCharacterGenerators(QWidget* box);
    void buildInputs(QWidget* box);
    void bindSystem();
    void bindDevice();

    ConfigPageContext c_;
    QPushButton* btnStationMessage_ = nullptr;
    bool editing_ = false;

    // System settings.
    QComboBox* timeZone_ = nullptr;
    QSpinBox* clockCorrection_ = nullptr;
    QSpinBox* dvsDelay_ = nullptr;
    QCheckBox* customMessages_ = nullptr;
    QCheckBox* cap_ = nullptr;
    QCheckBox* logUserActivity_ = nullptr;
    QCheckBox* eacLogs_ = nullptr;
    QComboBox* lptMode_ = nullptr;
    // EAS settings.
    QComboBox* language_ = nullptr;
    QComboBox* eanText_ = nullptr;
    QComboBox* eanChannel_ = nullptr;
    QLineEdit* stationId_ = nullptr;
    QLineEdit* localArea_ = nullptr;
    QComboBox* originator_ = nullptr;
    // Automatic RWT.
    QComboBox* rwtMode_ = nullptr;
    QComboBox* rwtMinDay_ = nullptr;
    QComboBox* rwtMaxDay_ = nullptr;
    QSpinBox* rwtMinHour_ = nullptr;
    QSpinBox* rwtMaxHour_ = nullptr;
    // Automatic / manual mode.
    QComboBox* manualMode_ = nullptr;
    QComboBox* mannedMinDay_ = nullptr;
    QComboBox* mannedMaxDay_ = nullptr;
    QSpinBox* mannedMinHour_ = nullptr;
    QSpinBox* mannedMaxHour_ = nullptr;
    // Character generators.
    QCheckBox* scgEnable_ = nullptr;
    QComboBox* scgMode_ = nullptr;
    QComboBox* scgColour_ = nullptr;
    QSpinBox* scgLine_ = nullptr;
    QSpinBox* scgRepeat_ = nullptr;
    QSpinBox* cgSpeed_ = nullptr;
    // General purpose inputs.
    QComboBox* gpi3Mode_ = nullptr;
    QComboBox* gpi4Mode_ = nullptr;
};

}  // namespace tempesta::ui
