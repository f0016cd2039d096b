#pragma once
// The utilities page's advanced single-file panel: one firmware file at a
// time, the package's own file of the chosen type or a file the operator
// picks, and the restart that brings the unit out of its boot loader
// afterwards. The checks and the programming are core's
// (firmware/single_file.h).
#include "firmware/single_file.h"
#include "link/ftp_client.h"
#include "ui/pages/alert_context.h"

#include <QWidget>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace tempesta::ui {

class BurnFirmwarePanel : public QWidget {
    Q_OBJECT
public:
    struct Context {
        AlertContext alerts;
        // The boot loader generation the Debug FLASH tool has chosen (0-2).
        std::function<int()> bootLoaderGeneration;
        // The network board's image goes over FTP with the window's client.
        link::FtpClient* ftp = nullptr;
    };

    BurnFirmwarePanel(Context context, QWidget* parent = nullptr);

    QComboBox* typeList() const { return combo_firmware_type_; }
    // Item 0: the package's files, item 1: a file of the operator's.
    QButtonGroup* sourceChoice() const { return radio_firmware_file_; }
    QLabel* sourceText(int item) const { return sourceLabels_.at(size_t(item)); }
    QLineEdit* fileEdit() const { return edit_firmware_file_; }
    QPushButton* selectButton() const { return btn_select_firmware_file_; }
    QLabel* currentFirmwareLabel() const { return label_cur_firmware_; }
    QPushButton* programButton() const { return btn_burn_firmware_; }
    QPushButton* rebootButton() const { return btn_reboot_aurin_; }
    QPushButton* closeButton() const { return btn_close_flash_firmware_; }
    // What the last "Program Firmware" reported.
    const firmware::ProgramFileResult& lastResult() const { return result_; }

    void open();
    // "Select File".
    void selectFile();
    // "Program Firmware".
    void programFirmware();
    // "Reboot Hardware".
    void rebootHardware();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void sourceChanged(int item);
    firmware::FirmwareType type() const;
    bool ownFileChosen() const;
    // What label_cur_firmware shows while the file is programmed.
    firmware::PackageLocation locatePackage() const;

    Context c_;
    QComboBox* combo_firmware_type_;
    QGroupBox* sourceBox_;
    QButtonGroup* radio_firmware_file_;
    std::vector<QLabel*> sourceLabels_;  // the choices' texts, by item
    QLineEdit* edit_firmware_file_;
    QPushButton* btn_select_firmware_file_;
    QLabel* label_cur_firmware_;
    QPushButton* btn_burn_firmware_;
    QPushButton* btn_reboot_aurin_;
    QPushButton* btn_close_flash_firmware_;
    QString lastFolder_;
    firmware::ProgramFileResult result_;
};

}  // namespace tempesta::ui
