#pragma once
// One user account of the unit: name, PIN and password (each typed twice),
// the interfaces and rights it has, and up to three counties. The
// administrator account keeps its fixed name, rights and interfaces.
//
// PINs and passwords stay masked. When the operator may see them (logged in
// as administrator with "Allow Administrator" on) a box reveals them on
// request; they are never written anywhere but the account.
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tempesta::ui {

// The PIN begins with at least 4 decimal digits among its first 8 characters.
bool UserPinAcceptable(const QString& pin);
// The password begins with at least 4 characters (of its first 31) that are
// printable ASCII other than '"', '\'', '/', '\\' and '`'.
bool UserPasswordAcceptable(const QString& password);

class UserAccountPanel : public QWidget {
    Q_OBJECT
public:
    explicit UserAccountPanel(QWidget* parent = nullptr);

    // `entry` is one 128-byte account; `countyItems` the encoder's county
    // list items.
    void show(std::span<const uint8_t> entry, const QStringList& countyItems, bool mayShowSecrets, bool administrator);
    // All the checks of ACCEPT, the duplicates against every other valid
    // account of `accounts` (the whole record) but the one at `index`.
    bool validate(std::span<const uint8_t> accounts, int index) const;
    // The shown account with the panel's fields written over it; bytes the
    // panel has no control for keep their shown values.
    void read(bool administrator, std::span<uint8_t> entry) const;

    QLineEdit* name() const { return editName_; }
    QLineEdit* pin() const { return editPin_; }
    QLineEdit* pinConfirm() const { return editPin2_; }
    QLineEdit* password() const { return editPassword_; }
    QLineEdit* passwordConfirm() const { return editPassword2_; }
    QCheckBox* showSecrets() const { return cbShowSecrets_; }
    QListWidget* interfaces() const { return listPorts_; }
    QListWidget* rights() const { return listAccess_; }
    QComboBox* county(int i) const { return counties_[size_t(i)]; }
    QPushButton* acceptButton() const { return btnAccept_; }
    QPushButton* cancelButton() const { return btnCancel_; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void revealSecrets(bool on);
    uint16_t rightsFromBoxes() const;

    QLineEdit* editName_;
    QLineEdit* editPin_;
    QLineEdit* editPin2_;
    QLineEdit* editPassword_;
    QLineEdit* editPassword2_;
    QCheckBox* cbShowSecrets_;
    QListWidget* listPorts_;
    QListWidget* listAccess_;
    std::vector<QComboBox*> counties_;
    QPushButton* btnAccept_;
    QPushButton* btnCancel_;

    std::vector<uint8_t> shown_;
};

}  // namespace tempesta::ui
