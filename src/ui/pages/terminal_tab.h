#pragma once
// The Debug page's Terminal tab: what the link sends and receives, shown as
// the three "Display" boxes ask, a line of text to transmit between a start
// and an end code, the serial port's baud choice, and the Debug page's unit
// controls under it (DebugControls). The boxes go to the link as the
// operator changes them; the link's own changes come back through showFlag.
#include "ui/pages/alert_context.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace tempesta::ui {

class DebugControls;

class TerminalTab : public QWidget {
    Q_OBJECT
public:
    struct Context {
        AlertContext alerts;
        // The wait window's own "Enable Terminal" box follows "Display Terminal".
        QCheckBox* waitEnableTerminal = nullptr;
    };

    TerminalTab(Context context, QWidget* parent = nullptr);

    QPlainTextEdit* view() const { return mmoRXtx_; }
    QCheckBox* displayTerminal() const { return cbENterm_; }
    QCheckBox* displayTransmit() const { return cbTXdsp_; }
    QCheckBox* displayReceive() const { return cbRXdsp_; }
    DebugControls* debugControls() const { return debugControls_; }
    // The "Terminal Transmit Data String" as typed.
    QString transmitText() const;
    // Sets `box` as the link reports it, without handing it back to the link.
    void showFlag(QCheckBox* box, bool on);

private:
    void saveLog();

    Context c_;
    QPlainTextEdit* mmoRXtx_ = nullptr;
    QLineEdit* edTerm_ = nullptr;
    QSpinBox* spnStartCode_ = nullptr;
    QSpinBox* spnEndCode_ = nullptr;
    QCheckBox* cbENterm_ = nullptr;
    QCheckBox* cbTXdsp_ = nullptr;
    QCheckBox* cbRXdsp_ = nullptr;
    QComboBox* cbxCOM1_ = nullptr;
    DebugControls* debugControls_ = nullptr;
    bool echoing_ = false;
};

}  // namespace tempesta::ui
