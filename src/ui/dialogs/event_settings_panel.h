#pragma once
// The event settings editor of the Encoder/Decoder Configuration window.
#include <QWidget>

#include <cstdint>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tempesta::ui {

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

}  // namespace tempesta::ui
