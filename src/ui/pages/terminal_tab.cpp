#include "ui/pages/terminal_tab.h"

#include "ui/pages/debug_controls.h"
#include "ui/pages/window_button.h"

#include "app/core/tool.h"
#include "link/device_link.h"
#include "link/operator_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tempesta::ui {

TerminalTab::TerminalTab(Context context, QWidget* parent) : QWidget(parent), c_(std::move(context))
{
    auto* tl = new QGridLayout(this);
    mmoRXtx_ = new QPlainTextEdit(this);
    mmoRXtx_->setObjectName("mmoRXtx");
    mmoRXtx_->setReadOnly(true);
    mmoRXtx_->setLineWrapMode(QPlainTextEdit::NoWrap);
    tl->addWidget(mmoRXtx_, 0, 0, 1, 6);
    cbENterm_ = new QCheckBox(QStringLiteral("Display Terminal"), this);
    cbTXdsp_ = new QCheckBox(QStringLiteral("Display Transmit"), this);
    cbRXdsp_ = new QCheckBox(QStringLiteral("Display Receive"), this);
    tl->addWidget(cbENterm_, 1, 0);
    tl->addWidget(cbTXdsp_, 1, 1);
    tl->addWidget(cbRXdsp_, 1, 2);
    cbxCOM1_ = new QComboBox(this);
    cbxCOM1_->setObjectName("cbxCOM1");
    cbxCOM1_->addItems({"Auto", "9600", "19200", "38400"});
    tl->addWidget(new QLabel(QStringLiteral("COM1 Baud"), this), 1, 3);
    tl->addWidget(cbxCOM1_, 1, 4);
    spnStartCode_ = new QSpinBox(this);
    spnStartCode_->setRange(0, 255);
    spnStartCode_->setValue(1);
    spnEndCode_ = new QSpinBox(this);
    spnEndCode_->setRange(0, 255);
    spnEndCode_->setValue(4);
    edTerm_ = new QLineEdit(this);
    edTerm_->setObjectName("edTerm");
    edTerm_->setPlaceholderText(QStringLiteral("Terminal Transmit Data String"));
    tl->addWidget(new QLabel(QStringLiteral("Start Code"), this), 2, 0);
    tl->addWidget(spnStartCode_, 2, 1);
    tl->addWidget(edTerm_, 2, 2, 1, 2);
    tl->addWidget(new QLabel(QStringLiteral("End Code"), this), 2, 4);
    tl->addWidget(spnEndCode_, 2, 5);
    auto* transmit = MakeWindowButton("btnTerm", "TRANSMIT", this);
    auto* clear = MakeWindowButton("btnClearTerm", "Clear Screen", this);
    auto* save = MakeWindowButton("btnSaveTerm", "Save Log", this);
    tl->addWidget(transmit, 3, 0);
    tl->addWidget(clear, 3, 1);
    tl->addWidget(save, 3, 2);
    debugControls_ = new DebugControls({c_.alerts, edTerm_, spnStartCode_, spnEndCode_}, this);
    tl->addWidget(debugControls_, 4, 0, 1, 6);

    connect(cbENterm_, &QCheckBox::toggled, this, [this](bool on) {
        if (echoing_)
            return;
        c_.alerts.link().SetDisplayTerminal(on);
        if (c_.waitEnableTerminal)
            c_.waitEnableTerminal->setChecked(on);
    });
    connect(cbTXdsp_, &QCheckBox::toggled, this, [this](bool on) {
        if (!echoing_)
            c_.alerts.link().SetDisplayTransmit(on);
    });
    connect(cbRXdsp_, &QCheckBox::toggled, this, [this](bool on) {
        if (!echoing_)
            c_.alerts.link().SetDisplayReceive(on);
    });
    connect(cbxCOM1_, &QComboBox::currentIndexChanged, this, [this](int i) { c_.alerts.link().setBaudChoice(i); });
    connect(transmit, &QPushButton::clicked, this, [this] {
        c_.alerts.link().TerminalTransmit(spnStartCode_->value(), edTerm_->text().toLatin1(), spnEndCode_->value());
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        mmoRXtx_->clear();
        c_.alerts.link().ClearTerminalHeading();
    });
    connect(save, &QPushButton::clicked, this, &TerminalTab::saveLog);
}

QString TerminalTab::transmitText() const { return edTerm_->text(); }

void TerminalTab::showFlag(QCheckBox* box, bool on)
{
    echoing_ = true;
    box->setChecked(on);
    echoing_ = false;
}

void TerminalTab::saveLog()
{
    link::OperatorHost& host = c_.alerts.host;
    const QString name = host.saveFileName(QStringLiteral("Save RS-232 Terminal Log"),
                                           QStringLiteral("Text File (*.txt)"), c_.alerts.tool.workspace().logDir());
    if (name.isEmpty())
        return;
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        host.message(QStringLiteral("Save RS-232 Terminal Log"), QStringLiteral("Cannot write %1").arg(name),
                     link::OperatorHost::Buttons::Ok, link::OperatorHost::Icon::Error);
        return;
    }
    const QStringList lines = mmoRXtx_->toPlainText().split('\n');
    for (const QString& l : lines)
        f.write(l.toLatin1() + "\r\n");
}

}  // namespace tempesta::ui
