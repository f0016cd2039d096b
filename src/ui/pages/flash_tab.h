#pragma once
// The Debug page's Flash tab: the boot loader buttons, which talk to a unit
// already waiting in its boot loader at the Main tab's address, and the FLASH
// tool, which loads an S-record file (or a DSP code and data pair) and
// programs it through the serial boot loader. What is sent and checked is
// core's (firmware/boot_buttons.h, firmware/single_file.h); the tab holds the
// loaded file between "Select MOT File" and "Program FLASH".
#include "firmware/boot_buttons.h"
#include "firmware/single_file.h"
#include "link/ftp_client.h"
#include "ui/pages/alert_context.h"

#include <QWidget>
#include <array>
#include <functional>
#include <utility>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace tempesta::ui {

class MemoryDumpGroup;
class RomToolsGroup;
class TwndTempestamsg;

// Keeps the main page control disabled for the life of one operation; every
// way out of the operation (returns, failures) enables it again.
class PageControlBusy {
public:
    explicit PageControlBusy(link::OperatorHost& host) : host_(host) { host_.setPagesEnabled(false); }
    ~PageControlBusy() { host_.setPagesEnabled(true); }
    PageControlBusy(const PageControlBusy&) = delete;
    PageControlBusy& operator=(const PageControlBusy&) = delete;

private:
    link::OperatorHost& host_;
};

class FlashTab : public QWidget {
    Q_OBJECT
public:
    struct Context {
        AlertContext alerts;
        // The terminal's transmit box: "BtLdr Program" writes what it holds.
        std::function<QString()> terminalText;
        // Everything of the main window except the wait window, whose ABORT
        // must stay usable while the FLASH is programmed.
        std::function<void(bool enabled)> setWindowEnabled;
        // The window's FTP client, for sending a file to the network board.
        link::FtpClient* ftp = nullptr;
        // The Main page's address and TCP port (the boot loader over Ethernet).
        std::function<std::pair<QString, uint16_t>()> mainAddress;
        // The wait window, whose ROM builder panel leads "Compile ROM File".
        TwndTempestamsg* wait = nullptr;
    };

    static constexpr int kBootButtonCount = 6;

    FlashTab(Context context, QWidget* parent = nullptr);

    QLineEdit* addressEdit() const { return editMemDumpAddress_; }
    QLineEdit* sizeEdit() const { return editMemDumpSize_; }
    MemoryDumpGroup* memoryDump() const { return dumpGroup_; }
    RomToolsGroup* romTools() const { return romGroup_; }
    QPushButton* bootButton(firmware::BootButton b) const { return bootButtons_[size_t(b)]; }
    QButtonGroup* generationChoice() const { return radBLver_; }
    // The boot loader generation chosen (0-2); the single-file panel uses it too.
    int generation() const;
    QCheckBox* dspBox() const { return cbFDSP_; }
    QCheckBox* sramBox() const { return cbFSram_; }
    QPushButton* selectButton() const { return btnSRec_; }
    QPushButton* flashButton() const { return btnFlash_; }
    QPushButton* cancelButton() const { return btnFlashX_; }
    // The utilities part and the panel shown in its place once a file loaded.
    QWidget* utilitiesPanel() const { return pnlFlashUtil_; }
    QWidget* infoPanel() const { return pnlFlashNFO_; }
    const firmware::FlashToolFile& loadedFile() const { return file_; }
    // What the last "Program FLASH" reported.
    const firmware::FlashToolResult& lastResult() const { return result_; }

    void runBootButton(firmware::BootButton b);
    // "Select MOT File".
    void selectFile();
    // "Program FLASH".
    void programFlash();
    // "CANCEL": the loaded file is dropped.
    void cancelFlash();
    // "Button5": one file to the network board's FTP server, as it is.
    void sendFileToBoard();
    QPushButton* sendFileButton() const { return button5_; }

private:
    void showInfoPanel(bool on);
    void dspToggled(bool on);
    QString chooseFile(const QString& title);
    link::DeviceLink& deviceLink() { return c_.alerts.link(); }
    // The window's host: its page control, wait window and terminal.
    link::OperatorHost& windowHost() { return c_.alerts.link().host(); }
    QString programFolder() const;

    Context c_;
    MemoryDumpGroup* dumpGroup_ = nullptr;
    RomToolsGroup* romGroup_ = nullptr;
    QLineEdit* editMemDumpAddress_;
    QLineEdit* editMemDumpSize_;
    std::array<QPushButton*, kBootButtonCount> bootButtons_{};
    QPushButton* button5_ = nullptr;
    QString lastSendFolder_;
    QGroupBox* generationBox_;
    QButtonGroup* radBLver_;
    QCheckBox* cbFDSP_;
    QCheckBox* cbFSram_;
    QPushButton* btnSRec_;
    QWidget* pnlFlashUtil_;
    QWidget* pnlFlashNFO_;
    QLabel* lblFlashFile_;
    QPushButton* btnFlash_;
    QPushButton* btnFlashX_;
    QString lastFolder_;
    firmware::FlashToolFile file_;
    firmware::FlashToolResult result_;
};

}  // namespace tempesta::ui
