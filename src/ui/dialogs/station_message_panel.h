#pragma once
// The hourly station identification message: how it shows (a caption, a
// crawl or not at all), its colour, line, justification, duration and text.
// The mode decides which of the others mean anything.
#include <QWidget>

#include <cstdint>
#include <span>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace tempesta::ui {

class StationMessagePanel : public QWidget {
    Q_OBJECT
public:
    explicit StationMessagePanel(QWidget* parent = nullptr);

    // `record` is the 256-byte StationMessages record.
    void show(std::span<const uint8_t> record);
    // The record as the controls say: all zero but the mode, colour, line,
    // justification, duration and, for a caption or a crawl, the text.
    void read(std::span<uint8_t> record) const;

    QComboBox* mode() const { return comboMode_; }
    QComboBox* colour() const { return comboColour_; }
    QSpinBox* line() const { return spinLine_; }
    QComboBox* justification() const { return comboJustify_; }
    QSpinBox* duration() const { return spinDuration_; }
    QPlainTextEdit* text() const { return memoText_; }
    QLabel* description() const { return labelDescription_; }
    QLabel* textLabel() const { return labelText_; }
    // The most characters the current mode stores; typing stops there, but
    // a longer text typed in another mode stays in the box until read.
    int textLimit() const { return textLimit_; }
    QPushButton* testButton() const { return btnTest_; }
    QPushButton* acceptButton() const { return btnAccept_; }
    QPushButton* cancelButton() const { return btnCancel_; }

private:
    void applyMode();
    void enforceTextLimit();

    QComboBox* comboMode_;
    QComboBox* comboColour_;
    QSpinBox* spinLine_;
    QComboBox* comboJustify_;
    QSpinBox* spinDuration_;
    QPlainTextEdit* memoText_;
    QLabel* labelDescription_;
    QLabel* labelText_;
    QPushButton* btnTest_;
    QPushButton* btnAccept_;
    QPushButton* btnCancel_;
    int textLimit_ = 25;
    // The text's length as last accepted: a mode change never cuts below it.
    int keptLength_ = 0;
    // The stored line as shown: 12 (the unit's own place) is beyond the box.
    int shownLine_ = 1;
};

}  // namespace tempesta::ui
