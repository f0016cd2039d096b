#pragma once
// The SCTE-18 recipient editor: one Scte18Config entry at a time, with its
// exceptions and private descriptors over-panels. The hosting window fills
// and reads the location and user selection itself (it is shared by several
// editors); this panel only asks for it with locationsRequested().
//
// The host's contract: show() an entry, wait for acceptClicked() or
// cancelClicked(), validate() against the record at the list position, then
// read() the entry back and write the location list into it.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace tempesta::ui {

class Scte18DescriptorsPanel;
class Scte18ExceptionsPanel;

class Scte18RecipientPanel : public QWidget {
    Q_OBJECT
public:
    explicit Scte18RecipientPanel(QWidget* parent = nullptr);

    // Refusals go through here (also those of the descriptors panel); the
    // default shows a message box.
    void setMessageHandler(std::function<void(const QString& text)> handler);

    // Fills the editor from `entry`. A title of more than 2 characters
    // replaces the title label. Group 1-31 edits a whole settings group, so
    // the fields that tell one device from another are locked.
    void show(std::span<const uint8_t> entry, const QString& title, int groupNumber);
    // The address parses to neither 0 nor 255.255.255.255, the port is not 0
    // and no device other than the one at `position` (-1: none) has the same
    // address and port.
    bool validate(std::span<const uint8_t> scte18Record, int position) const;
    // The shown entry with every field the editor controls replaced by the
    // controls' values; the location list is left as shown.
    void read(std::span<uint8_t> entry) const;

    QLabel* title() const { return title_; }
    QLineEdit* address() const { return editAddress_; }
    QSpinBox* port() const { return spinPort_; }
    QLineEdit* name() const { return editName_; }
    QSpinBox* settingsGroup() const { return spinGroup_; }
    QComboBox* transport() const { return comboTransport_; }
    QLabel* pidLabel() const { return lblPid_; }
    QLineEdit* pid() const { return editPid_; }
    QSpinBox* mtu() const { return spinMtu_; }
    QSpinBox* repeatRate() const { return spinRepeatRate_; }
    QSpinBox* startupRepeat() const { return spinStartupRepeat_; }
    QSpinBox* detailsSource() const { return spinDetailsSource_; }
    QSpinBox* audioSource() const { return spinAudioSource_; }
    QSpinBox* majorChannel() const { return spinMajor_; }
    QSpinBox* minorChannel() const { return spinMinor_; }
    QCheckBox* excludeCrawlText() const { return cbExcludeCrawl_; }
    QCheckBox* excludeStartTime() const { return cbExcludeStart_; }
    QCheckBox* sendTwice() const { return cbSendTwice_; }
    QCheckBox* discontinuity() const { return cbDiscontinuity_; }
    QCheckBox* durationFromAudio() const { return cbDuration_; }
    QCheckBox* disableAbort() const { return cbDisableAbort_; }
    QComboBox* descriptorList() const { return comboDescriptor_; }
    QPushButton* editDescriptorButton() const { return btnEditDescriptor_; }
    QPushButton* locationsButton() const { return btnLocations_; }
    QPushButton* exceptionsButton() const { return btnExceptions_; }
    QPushButton* acceptButton() const { return btnAccept_; }
    QPushButton* cancelButton() const { return btnCancel_; }
    Scte18ExceptionsPanel* exceptionsPanel() const { return exceptions_; }
    Scte18DescriptorsPanel* descriptorsPanel() const { return descriptors_; }
    // The page in front: the editor itself or one of the over-panels.
    QWidget* currentPage() const;

signals:
    void locationsRequested();
    void acceptClicked();
    void cancelClicked();

private:
    void applyTransportRules();
    void listDescriptors();
    void descriptorChosen(int index);
    void editDescriptor();
    void showOverPanel(QWidget* panel);
    void showEditor();
    void say(const QString& text) const;

    QStackedWidget* pages_;
    QWidget* editor_;
    Scte18ExceptionsPanel* exceptions_;
    Scte18DescriptorsPanel* descriptors_;

    QLabel* title_;
    QLineEdit* editAddress_;
    QSpinBox* spinPort_;
    QLineEdit* editName_;
    QSpinBox* spinGroup_;
    QComboBox* comboTransport_;
    QLabel* lblPid_;
    QLineEdit* editPid_;
    QSpinBox* spinMtu_;
    QSpinBox* spinRepeatRate_;
    QSpinBox* spinStartupRepeat_;
    QSpinBox* spinDetailsSource_;
    QSpinBox* spinAudioSource_;
    QSpinBox* spinMajor_;
    QSpinBox* spinMinor_;
    QCheckBox* cbExcludeCrawl_;
    QCheckBox* cbExcludeStart_;
    QCheckBox* cbSendTwice_;
    QCheckBox* cbDiscontinuity_;
    QCheckBox* cbDuration_;
    QCheckBox* cbDisableAbort_;
    QComboBox* comboDescriptor_;
    QPushButton* btnEditDescriptor_;
    QPushButton* btnLocations_;
    QPushButton* btnExceptions_;
    QPushButton* btnAccept_;
    QPushButton* btnCancel_;

    std::function<void(const QString&)> message_;
    std::vector<uint8_t> shown_;
};

}  // namespace tempesta::ui
