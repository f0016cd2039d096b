#include "ui/pages/cg_test_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tempesta::ui {

namespace {
using Toggle = alerts::AudioControls::Toggle;
constexpr int kCgTextMaxChars = 1000;
}  // namespace

CgTestPanel::CgTestPanel(AlertContext context, QWidget* parent) : QWidget(parent), c_(std::move(context))
{
    setObjectName("pnlCGutil");
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);

    auto* title = new QLabel(QStringLiteral("Character Generator Test"), this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    grid->addWidget(title, 0, 0, 1, 2);

    radCGtest_ = new QGroupBox(QStringLiteral("Test Mode"), this);
    radCGtest_->setObjectName("radCGtest");
    auto* rl = new QVBoxLayout(radCGtest_);
    modes_ = new QButtonGroup(this);
    const char* names[] = {"Alignment Page", "Caption", "Crawl"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(names[i]), radCGtest_);
        modes_->addButton(r, i);
        rl->addWidget(r);
    }
    modes_->button(0)->setChecked(true);

    cbxTCGadr_ = new QComboBox(this);
    cbxTCGadr_->setObjectName("cbxTCGadr");
    cbxTCGadr_->addItems({"All CGs", "Internal CG Only", "External CGs Only"});
    cbTCGaudio_ = new QCheckBox(QStringLiteral("Play Attention Tone"), this);
    cbTCGaudio_->setObjectName("cbTCGaudio");
    auto* left = new QVBoxLayout;
    left->addWidget(radCGtest_);
    left->addWidget(cbxTCGadr_);
    left->addWidget(cbTCGaudio_);
    btnTestCG_ = MakeButton("btnTestCG", "Test CG", this);
    btnEXTcgs_ = MakeButton("btnEXTcgs", "Close", this);
    left->addWidget(btnTestCG_);
    left->addWidget(btnEXTcgs_);
    left->addStretch(1);
    grid->addLayout(left, 1, 0, 2, 1);

    outputs_ = new QListWidget(this);
    outputs_->setObjectName("cbsCGtest");
    AddOutputItems(outputs_);
    grid->addWidget(outputs_, 1, 1);

    edCGtest_ = new QLineEdit(this);
    edCGtest_->setObjectName("edCGtest");
    edCGtest_->setMaxLength(kCgTextMaxChars);
    edCGtest_->setText(QStringLiteral("CG Test"));
    auto* textRow = new QVBoxLayout;
    textRow->addWidget(new QLabel(QStringLiteral("Caption / Crawl Text"), this));
    textRow->addWidget(edCGtest_);
    grid->addLayout(textRow, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    connect(btnTestCG_, &QPushButton::clicked, this, &CgTestPanel::pressTest);
    connect(btnEXTcgs_, &QPushButton::clicked, this, &CgTestPanel::closePanel);
    refreshToggle();
}

void CgTestPanel::open()
{
    refreshToggle();
    show();
    raise();
}

void CgTestPanel::closePanel()
{
    if (c_.controls.running(Toggle::CgTest)) {
        if (c_.beforeOperation)
            c_.beforeOperation();
        c_.controls.stop(Toggle::CgTest, c_.link(), c_.password(), c_.values());
        refreshToggle();
    }
    hide();
}

void CgTestPanel::fillValues(alerts::ControlValues& v) const
{
    v.cgMode = alerts::CgMode(std::max(0, modes_->checkedId()) + 1);
    v.cgSelection = alerts::CgSelection(std::max(0, cbxTCGadr_->currentIndex()));
    v.cgAttentionTone = cbTCGaudio_->isChecked();
    v.cgMask = CheckedMask(outputs_);
    v.cgText = edCGtest_->text();
}

void CgTestPanel::refreshToggle() { ShowToggle(btnTestCG_, c_.controls, Toggle::CgTest); }

void CgTestPanel::pressTest()
{
    if (c_.beforeOperation)
        c_.beforeOperation();
    c_.controls.press(Toggle::CgTest, c_.link(), c_.password(), c_.values());
    refreshToggle();
}

}  // namespace tempesta::ui
