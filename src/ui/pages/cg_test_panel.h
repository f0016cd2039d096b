#pragma once
// The utilities page's CG test panel: an alignment page, a caption or a
// crawl on the chosen character generators, with the attention tone on the
// checked outputs if asked. One toggle of the shared AudioControls starts and
// stops it; closing the panel stops a test that still runs.
#include "ui/pages/alert_context.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tempesta::ui {

class CgTestPanel : public QWidget {
    Q_OBJECT
public:
    CgTestPanel(AlertContext context, QWidget* parent = nullptr);

    QButtonGroup* modes() const { return modes_; }
    QComboBox* selection() const { return cbxTCGadr_; }
    QCheckBox* attentionTone() const { return cbTCGaudio_; }
    QLineEdit* text() const { return edCGtest_; }
    QListWidget* outputs() const { return outputs_; }
    QPushButton* testButton() const { return btnTestCG_; }
    QPushButton* closeButton() const { return btnEXTcgs_; }

    void open();
    // Stops a running test, then hides the panel.
    void closePanel();
    void fillValues(alerts::ControlValues& v) const;
    void refreshToggle();
    void pressTest();

private:
    AlertContext c_;
    QGroupBox* radCGtest_;
    QButtonGroup* modes_;
    QComboBox* cbxTCGadr_;
    QCheckBox* cbTCGaudio_;
    QLineEdit* edCGtest_;
    QListWidget* outputs_;
    QPushButton* btnTestCG_;
    QPushButton* btnEXTcgs_;
};

}  // namespace tempesta::ui
