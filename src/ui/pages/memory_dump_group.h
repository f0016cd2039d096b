#pragma once
// The Debug page's "  Memory Dump  " group: a range of a unit's memory, read
// through one of four interfaces, into a binary file. The address and size
// boxes are also the boot loader buttons' range.
#include "ui/pages/alert_context.h"

#include <QGroupBox>

#include <functional>
#include <utility>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tempesta::ui {

class MemoryDumpGroup : public QGroupBox {
    Q_OBJECT
public:
    struct Context {
        AlertContext alerts;
        // The Main page's address and TCP port: the boot loader over
        // Ethernet answers there.
        std::function<std::pair<QString, uint16_t>()> mainAddress;
    };

    MemoryDumpGroup(Context context, QWidget* parent = nullptr);

    QLineEdit* addressEdit() const { return editMemDumpAddress_; }
    QLineEdit* sizeEdit() const { return editMemDumpSize_; }
    QComboBox* interfaceCombo() const { return comboInterface_; }
    QPushButton* dumpButton() const { return btnMemDump_; }

    // "Mem Dump".
    void btnMemDumpClick();

private:
    Context c_;
    QLineEdit* editMemDumpAddress_;
    QLineEdit* editMemDumpSize_;
    QComboBox* comboInterface_;
    QPushButton* btnMemDump_;
    QString lastFile_;
};

}  // namespace tempesta::ui
