#pragma once
// The IP switch editor of the recipient editor window.
#include "config/ipdev_config.h"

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

class RecipientCheckList;

// One IpSwitchConfig device, with its own locations and users list.
class IpSwitchPanel : public QWidget {
    Q_OBJECT
public:
    explicit IpSwitchPanel(QWidget* parent = nullptr);

    static constexpr char kTitle[] = "IP Switch Settings";
    static constexpr uint32_t kDefaultPort = 9100;

    void show(const config::ip_switch::Device& device, const QStringList& countyItems, const QStringList& userItems);
    // The address is valid, no device other than the one at `position` has
    // the same address, and the switch serves someone ("Enable All
    // Locations" or at least one checked item).
    bool validate(std::span<const uint8_t> ipSwitchRecord, int position) const;
    config::ip_switch::Device read() const;

    QLabel* title() const { return title_; }
    QLineEdit* address() const { return editAddress_; }
    QSpinBox* port() const { return spinPort_; }
    QLineEdit* name() const { return editName_; }
    RecipientCheckList* recipients() const { return recipients_; }
    QPushButton* acceptButton() const { return btnAccept_; }
    QPushButton* cancelButton() const { return btnCancel_; }

private:
    QLabel* title_;
    QLineEdit* editAddress_;
    QSpinBox* spinPort_;
    QLineEdit* editName_;
    RecipientCheckList* recipients_;
    QPushButton* btnAccept_;
    QPushButton* btnCancel_;
};

}  // namespace tempesta::ui
