#pragma once
// The utilities page's audio test panel: one of four sounds to the checked
// outputs, started and stopped by one toggle of the shared AudioControls.
// Closing the panel stops a test that still runs.
#include "ui/pages/alert_context.h"

#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QListWidget;
class QPushButton;

namespace tempesta::ui {

class AudioTestPanel : public QWidget {
    Q_OBJECT
public:
    AudioTestPanel(AlertContext context, QWidget* parent = nullptr);

    QButtonGroup* items() const { return items_; }
    QListWidget* outputs() const { return outputs_; }
    QPushButton* testButton() const { return btnATest_; }
    QPushButton* closeButton() const { return btnATestCancel_; }

    // Shows the panel with the first item selected.
    void open();
    // Stops a running test, then hides the panel.
    void closePanel();
    void fillValues(alerts::ControlValues& v) const;
    void refreshToggle();
    void pressTest();

private:
    AlertContext c_;
    QGroupBox* radAudioTest_;
    QButtonGroup* items_;
    QListWidget* outputs_;
    QPushButton* btnATest_;
    QPushButton* btnATestCancel_;
};

}  // namespace tempesta::ui
