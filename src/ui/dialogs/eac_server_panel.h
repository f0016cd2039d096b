#pragma once
// The EAC/Evertz/DCM server editor of the recipient editor window.

#include <QStringList>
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

// One Dvs168Config server (536 bytes). The location list is the window's.
class EacServerPanel : public QWidget {
    Q_OBJECT
public:
    explicit EacServerPanel(QWidget* parent = nullptr);

    // "Protocol Type" items, in list order.
    enum Protocol { EvertzEac = 0, DcmSplicer = 1, FtpAlertFiles = 2, TextProtocol = 3 };
    static constexpr char kTitle[] = "EAC / Evertz / DCM Device Settings";

    void show(std::span<const uint8_t> entry);
    // The address is valid and no server other than the one at `position`
    // has the same address and port.
    bool validate(std::span<const uint8_t> dvs168Record, int position) const;
    // Every field but the location list.
    void read(std::span<uint8_t> entry) const;

    QLabel* title() const { return title_; }
    QLineEdit* address() const { return editAddress_; }
    QSpinBox* port() const { return spinPort_; }
    QLineEdit* name() const { return editName_; }
    QComboBox* protocol() const { return comboProtocol_; }
    QSpinBox* token() const { return spinToken_; }
    QLabel* userNameLabel() const { return lblUserName_; }
    QLineEdit* userName() const { return editUserName_; }
    QLabel* passwordLabel() const { return lblPassword_; }
    QLineEdit* password() const { return editPassword_; }
    QCheckBox* useEasDuration() const { return cbDuration_; }
    QCheckBox* includeEanText() const { return cbEanText_; }
    QCheckBox* disableEomAbort() const { return cbDisableEom_; }
    QPushButton* locationsButton() const { return btnLocations_; }
    QPushButton* acceptButton() const { return btnAccept_; }
    QPushButton* cancelButton() const { return btnCancel_; }

private:
    // What each protocol offers; run on every change of the item.
    void change_eac_protocol_type(int item);

    QLabel* title_;
    QLineEdit* editAddress_;
    QSpinBox* spinPort_;
    QLineEdit* editName_;
    QComboBox* comboProtocol_;
    QSpinBox* spinToken_;
    QLabel* lblUserName_;
    QLineEdit* editUserName_;
    QLabel* lblPassword_;
    QLineEdit* editPassword_;
    QCheckBox* cbDuration_;
    QCheckBox* cbEanText_;
    QCheckBox* cbDisableEom_;
    QPushButton* btnLocations_;
    QPushButton* btnAccept_;
    QPushButton* btnCancel_;

    std::vector<uint8_t> shown_;
    // A stored user name longer than the box holds, and what the box showed.
    bool keepLongUserName_ = false;
    QString shownUserName_;
};

}  // namespace tempesta::ui
