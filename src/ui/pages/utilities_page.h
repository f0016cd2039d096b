#pragma once
// The Utilities page: the unit's mode, time, EAN test, IP and default
// settings buttons (their handlers stay the window's, through callbacks), the
// alert controls (abort, trigger, preview, reset), the GPI board query, and a
// frame area where one panel at a time lies: the encoder, the audio test, the
// CG test, (debug mode) the CAP panel or the advanced single-file firmware
// panel. "Upgrade Firmware" starts the guided upgrade, which the window shows.
#include "link/ftp_client.h"
#include "ui/pages/alert_context.h"

#include <QWidget>

class QGroupBox;
class QLabel;

namespace tempesta::ui {

class AudioTestPanel;
class BurnFirmwarePanel;
class CapPanel;
class CgTestPanel;
class EncoderPanel;

class UtilitiesPage : public QWidget {
    Q_OBJECT
public:
    struct Context {
        AlertContext alerts;
        // The window's own handlers of the buttons that moved here.
        std::function<void(bool manual)> setMode;
        std::function<void()> checkTime;
        std::function<void()> enableEanTest;
        std::function<void()> about;
        std::function<void()> programIpSettings;
        std::function<void()> programUserDefaults;
        // For the CAP panel's audio.
        std::function<void()> selectEasSection;
        // The Debug FLASH tool's boot loader generation, which the
        // single-file panel programs with too.
        std::function<int()> bootLoaderGeneration;
        // "Upgrade Firmware": the guided upgrade lies over the whole window,
        // so the window runs it.
        std::function<void()> upgradeFirmware;
        // The window's one FTP client, for the network board's image.
        link::FtpClient* ftp = nullptr;
    };

    UtilitiesPage(Context context, QWidget* parent = nullptr);

    QPushButton* flashFirmwareButton() const { return btnFlashFirmware_; }
    QPushButton* upgradeFirmwareButton() const { return btnGOflash_; }
    QWidget* frameArea() const { return frame_; }
    EncoderPanel* encoderPanel() const { return encoder_; }
    AudioTestPanel* audioTestPanel() const { return audioTest_; }
    CgTestPanel* cgTestPanel() const { return cgTest_; }
    CapPanel* capPanel() const { return cap_; }
    BurnFirmwarePanel* burnFirmwarePanel() const { return burn_; }
    QGroupBox* gpiGroup() const { return gpiGroup_; }
    QLabel* gpiVersionLabel() const { return gpiVersion_; }
    QLabel* gpiStatesLabel() const { return gpiStates_; }

    // Debug mode shows "Send EOM", the GPI group and the CAP button.
    void setDebugMode(bool on);
    // The test panels' part of what the controls hold.
    void fillValues(alerts::ControlValues& v) const;
    void refreshToggles();
    // The site's configuration was loaded again: an open encoder panel shows
    // its counties.
    void configurationReloaded();

    // One panel in the frame area at a time; the others close (a test that
    // runs in one of them stops).
    void openPanel(QWidget* panel);

    void abortAlert();
    void triggerAlert();
    void previewAlertAudio();
    void resetHardware();
    void queryGpi();

private:
    void operationStart();

    Context c_;
    QPushButton* btnFlashFirmware_;
    QPushButton* btnGOflash_;
    QPushButton* btnOpenCap_;
    QGroupBox* gpiGroup_;
    QLabel* gpiVersion_;
    QLabel* gpiStates_;
    QWidget* frame_;
    EncoderPanel* encoder_;
    AudioTestPanel* audioTest_;
    CgTestPanel* cgTest_;
    CapPanel* cap_;
    BurnFirmwarePanel* burn_;
};

}  // namespace tempesta::ui
