#pragma once
// "SCTE-18 Private Descriptors": edits one of the four descriptor slots of an
// SCTE-18 recipient, laid over the recipient editor. The four slots and the
// number in use are a working copy the editor loads from the shown entry and
// stores back when the operator accepts the entry.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace tempesta::ui {

class Scte18DescriptorsPanel : public QWidget {
    Q_OBJECT
public:
    // Items of the type list, in order.
    enum Type { kTypeNone, kTypeCustom, kTypeInBand, kTypeNds, kTypeVecima };

    explicit Scte18DescriptorsPanel(QWidget* parent = nullptr);

    // Refusals go through here; the default shows a message box.
    std::function<void(const QString& text)> message;

    // The four slots and the number in use of `entry`; slot under edit 0.
    void load(std::span<const uint8_t> entry);
    // Writes the number in use and the four slots into `entry`.
    void store(std::span<uint8_t> entry) const;

    size_t inUse() const;
    int editedSlot() const { return edited_; }
    std::span<const uint8_t> slotBytes(size_t index) const;
    // "Custom", "In-Band", "NDS" or "Vecima" per slot, in order, while the
    // slot holds a valid descriptor.
    QStringList descriptorItems() const;

    // Opens the panel for the descriptor in `slotIndex`, or for a new one in
    // the first free slot. False, with the refusal shown, when the slot is
    // beyond the four or would sit beside a Vecima descriptor.
    bool openSlot(int slotIndex);
    bool openNew();
    // The refusal of a second descriptor beside a Vecima descriptor.
    static QString vecimaAloneText();

    QComboBox* typeList() const { return comboType_; }
    QStackedWidget* groups() const { return groups_; }
    QPushButton* okButton() const { return btnOk_; }
    // Custom
    QLineEdit* customText() const { return editCustom_; }
    // In-Band
    QCheckBox* inBandDetails() const { return cbInBandDetails_; }
    QSpinBox* inBandRf() const { return spinInBandRf_; }
    QSpinBox* inBandProgram() const { return spinInBandProgram_; }
    QListWidget* inBandList() const { return listInBand_; }
    QSpinBox* inBandExceptionRf() const { return spinInBandExRf_; }
    QSpinBox* inBandExceptionProgram() const { return spinInBandExProgram_; }
    QPushButton* inBandAdd() const { return btnInBandAdd_; }
    QPushButton* inBandUpdate() const { return btnInBandUpdate_; }
    QPushButton* inBandDelete() const { return btnInBandDelete_; }
    // NDS: index 0 network, 1 transport stream, 2 service
    QSpinBox* ndsAudio(int i) const { return spinNdsAudio_[i]; }
    QSpinBox* ndsDetails(int i) const { return spinNdsDetails_[i]; }
    QListWidget* ndsList() const { return listNds_; }
    QSpinBox* ndsException(int i) const { return spinNdsEx_[i]; }
    QPushButton* ndsAdd() const { return btnNdsAdd_; }
    QPushButton* ndsUpdate() const { return btnNdsUpdate_; }
    QPushButton* ndsDelete() const { return btnNdsDelete_; }
    // Vecima
    QLineEdit* vecimaGroup() const { return editVecimaGroup_; }
    QLineEdit* vecimaSource() const { return editVecimaSource_; }
    QSpinBox* vecimaPid() const { return spinVecimaPid_; }
    QSpinBox* vecimaUdpPort() const { return spinVecimaUdp_; }
    QSpinBox* vecimaGigePort() const { return spinVecimaGige_; }
    QSpinBox* vecimaProgram() const { return spinVecimaProgram_; }

signals:
    // The slot was built and the descriptors normalised; the panel is done.
    void finished();

private:
    bool open(int slotIndex, bool isNew);
    void resetBoxes();
    void showSlot();
    void typeChanged(int type);
    void acceptClicked();
    std::span<uint8_t> edited();
    std::span<const uint8_t> edited() const;
    void say(const QString& text);

    void listInBand(int select);
    void showInBandSelected();
    void addInBand();
    void updateInBand();
    void deleteInBand();
    void listNds(int select);
    void showNdsSelected();
    void addNds();
    void updateNds();
    void deleteNds();

    QComboBox* comboType_;
    QStackedWidget* groups_;
    QPushButton* btnOk_;
    QLineEdit* editCustom_;
    QCheckBox* cbInBandDetails_;
    QSpinBox* spinInBandRf_;
    QSpinBox* spinInBandProgram_;
    QListWidget* listInBand_;
    QSpinBox* spinInBandExRf_;
    QSpinBox* spinInBandExProgram_;
    QPushButton* btnInBandAdd_;
    QPushButton* btnInBandUpdate_;
    QPushButton* btnInBandDelete_;
    QSpinBox* spinNdsAudio_[3];
    QSpinBox* spinNdsDetails_[3];
    QListWidget* listNds_;
    QSpinBox* spinNdsEx_[3];
    QPushButton* btnNdsAdd_;
    QPushButton* btnNdsUpdate_;
    QPushButton* btnNdsDelete_;
    QGroupBox* vecimaBox_;
    QLineEdit* editVecimaGroup_;
    QLineEdit* editVecimaSource_;
    QSpinBox* spinVecimaPid_;
    QSpinBox* spinVecimaUdp_;
    QSpinBox* spinVecimaGige_;
    QSpinBox* spinVecimaProgram_;

    // Entry-shaped so the record's slot helpers and descriptor check work on
    // it; only the number in use and the four slots are meaningful.
    std::vector<uint8_t> work_;
    int edited_ = 0;
    bool filling_ = false;
};

}  // namespace tempesta::ui
