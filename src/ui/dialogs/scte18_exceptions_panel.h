#pragma once
// "SCTE-18 Exceptions": the exception channels of one SCTE-18 recipient, laid
// over the recipient editor. It edits a working copy that the editor loads
// from the shown entry and stores back when the operator accepts the entry.
#include <QWidget>

#include <cstdint>
#include <span>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace tempesta::ui {

class Scte18ExceptionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit Scte18ExceptionsPanel(QWidget* parent = nullptr);

    // Takes the entry's exceptions in order while their type is in-band or
    // out-of-band, up to the stored count (a count above 48 counts as none);
    // lists them and selects the first.
    void load(std::span<const uint8_t> entry);
    // Writes the count and all 48 exception places of `entry`; the places
    // after the working copy's entries become zero.
    void store(std::span<uint8_t> entry) const;
    size_t count() const;

    static QString itemText(uint16_t type, uint16_t value1, uint16_t value2);

    QListWidget* list() const { return list_; }
    QCheckBox* inBandCheck() const { return cbInBand_; }
    QLabel* firstLabel() const { return lblFirst_; }
    QSpinBox* firstValue() const { return spinFirst_; }
    QSpinBox* minorValue() const { return spinMinor_; }
    QPushButton* addButton() const { return btnAdd_; }
    QPushButton* modifyButton() const { return btnModify_; }
    QPushButton* deleteButton() const { return btnDelete_; }
    QPushButton* okButton() const { return btnOk_; }

signals:
    // OK: the operator is done with the list.
    void finished();

private:
    void listAgain(int select);
    void showSelected();
    void referenceChanged();
    void addClicked();
    void modifyClicked();
    void deleteClicked();
    uint16_t boxType() const;
    uint16_t boxMinor() const;

    QListWidget* list_;
    QCheckBox* cbInBand_;
    QLabel* lblFirst_;
    QSpinBox* spinFirst_;
    QSpinBox* spinMinor_;
    QPushButton* btnAdd_;
    QPushButton* btnModify_;
    QPushButton* btnDelete_;
    QPushButton* btnOk_;

    // Entry-shaped so the record's exception helpers work on it; only the
    // exception count and the 48 places are meaningful.
    std::vector<uint8_t> work_;
};

}  // namespace tempesta::ui
