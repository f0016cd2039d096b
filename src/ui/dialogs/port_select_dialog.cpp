/*
 * Builds the form in the constructor and keeps no result of its own: the three accessors read the
 * widgets when called, so they give the current choice after accept() as well as before it. The
 * port map is held by reference and only read, so it must outlive the dialog, and storing an
 * edited device path is left to the caller.
 */
#include "ui/dialogs/port_select_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tempesta::ui {

PortSelectDialog::PortSelectDialog(const link::ComPortMap& ports, bool modem, int comNumber, QWidget* parent)
    : QDialog(parent), ports_(ports)
{
    setWindowTitle(QStringLiteral("Select Communications Port"));
    auto* layout = new QVBoxLayout(this);
    direct_ = new QRadioButton(QStringLiteral("Direct serial cable to the Encoder/Decoder"), this);
    modem_ = new QRadioButton(QStringLiteral("Telephone MODEM (Hayes AT commands)"), this);
    (modem ? modem_ : direct_)->setChecked(true);
    layout->addWidget(direct_);
    layout->addWidget(modem_);
    auto* form = new QFormLayout;
    com_ = new QSpinBox(this);
    com_->setRange(link::ComPortMap::kFirstPort, link::ComPortMap::kLastPort);
    com_->setPrefix(QStringLiteral("COM"));
    // A number outside 1 to 32, such as 0 or 33, opens the dialog on COM1. The path box is filled
    // from the spin box afterwards, so the two agree.
    com_->setValue(comNumber >= 1 && comNumber <= 32 ? comNumber : 1);
    path_ = new QLineEdit(ports_.path(com_->value()), this);
    path_->setToolTip(QStringLiteral("The device this COM number opens, e.g. /dev/ttyUSB0 or a pseudo-terminal"));
    form->addRow(QStringLiteral("Port"), com_);
    form->addRow(QStringLiteral("Device"), path_);
    layout->addLayout(form);
    // Each change of number replaces the path text with the map's entry, dropping whatever was
    // typed for the previous number.
    connect(com_, &QSpinBox::valueChanged, this, [this](int n) { path_->setText(ports_.path(n)); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool PortSelectDialog::modem() const { return modem_->isChecked(); }
int PortSelectDialog::comNumber() const { return com_->value(); }
QString PortSelectDialog::devicePath() const { return path_->text().trimmed(); }

}  // namespace tempesta::ui
