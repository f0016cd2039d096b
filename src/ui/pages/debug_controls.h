#pragma once
// The Debug page's unit controls: reset, boot loader, audio flash
// initialisation, and the Query and TEST lists. The rows and their payloads
// are core's (DebugQueryItems, DebugTestItems, ops::kDebug...); the text and
// code boxes of the terminal feed the payloads that need them.
#include "ui/pages/alert_context.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace tempesta::ui {

class DebugControls : public QGroupBox {
    Q_OBJECT
public:
    struct Context {
        AlertContext alerts;
        // The terminal's text box and code boxes.
        QLineEdit* text = nullptr;
        QSpinBox* startCode = nullptr;
        QSpinBox* endCode = nullptr;
    };

    DebugControls(Context context, QWidget* parent = nullptr);

    QPushButton* resetButton() const { return btnEPreset_; }
    QPushButton* bootLoaderButton() const { return btnBLdr_; }
    QPushButton* initAflashButton() const { return btnEraseAmap_; }
    QCheckBox* aflashRaw() const { return cbAFLASHraw_; }
    QComboBox* queryList() const { return cboQRY_; }
    QPushButton* queryButton() const { return btnQRY_; }
    QComboBox* testList() const { return cboTest_; }
    QPushButton* testButton() const { return btnTesting_; }
    QSpinBox* numeric() const { return spnTest_; }
    QPushButton* boardAudioButton() const { return bitBtn1_; }
    QPushButton* boardPlayButton() const { return bitBtn2_; }

    void fillValues(alerts::ControlValues& v) const;

    void reset();
    void bootLoader();
    void initAflash();
    void query();
    void test();
    // "nic audio": a WAV converted and sent to the network board, then played.
    void boardAudio();
    // "play nic".
    void boardPlay();

private:
    bool confirm(const QString& title, const QString& text);
    void run(const alerts::AlertOperation& row);

    Context c_;
    QPushButton* btnEPreset_;
    QPushButton* btnBLdr_;
    QPushButton* btnEraseAmap_;
    QCheckBox* cbAFLASHraw_;
    QComboBox* cboQRY_;
    QPushButton* btnQRY_;
    QComboBox* cboTest_;
    QPushButton* btnTesting_;
    QSpinBox* spnTest_;
    QPushButton* bitBtn1_;
    QPushButton* bitBtn2_;
};

}  // namespace tempesta::ui
