#pragma once
// Choosing a serial link: a direct cable or a Hayes MODEM on COM 1-32, and
// which device that COM number opens on this machine (any path, a
// pseudo-terminal included).
#include "link/com_port_map.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace tempesta::ui {

class PortSelectDialog : public QDialog {
    Q_OBJECT
public:
    PortSelectDialog(const link::ComPortMap& ports, bool modem, int comNumber, QWidget* parent = nullptr);

    bool modem() const;
    int comNumber() const;
    QString devicePath() const;

private:
    const link::ComPortMap& ports_;
    QRadioButton* direct_;
    QRadioButton* modem_;
    QSpinBox* com_;
    QLineEdit* path_;
};

}  // namespace tempesta::ui
