#include "ui/pages/audio_test_panel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tempesta::ui {

namespace {
using Toggle = alerts::AudioControls::Toggle;
}

AudioTestPanel::AudioTestPanel(AlertContext context, QWidget* parent) : QWidget(parent), c_(std::move(context))
{
    setObjectName("pnlUtilA");
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);

    auto* title = new QLabel(QStringLiteral("Audio Test"), this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    grid->addWidget(title, 0, 0, 1, 2);

    radAudioTest_ = new QGroupBox(QStringLiteral("Test Item"), this);
    radAudioTest_->setObjectName("radAudioTest");
    auto* rl = new QVBoxLayout(radAudioTest_);
    items_ = new QButtonGroup(this);
    const char* names[] = {"Attention Tone", "FSK Preamble", "EAS Audio", "Tune-To Audio"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(names[i]), radAudioTest_);
        items_->addButton(r, i);
        rl->addWidget(r);
    }
    rl->addStretch(1);
    items_->button(0)->setChecked(true);
    grid->addWidget(radAudioTest_, 1, 0);

    outputs_ = new QListWidget(this);
    outputs_->setObjectName("cbsATTLs");
    AddOutputItems(outputs_);
    grid->addWidget(new QLabel(QStringLiteral("Outputs"), this), 0, 1, Qt::AlignBottom);
    grid->addWidget(outputs_, 1, 1, 2, 1);

    btnATest_ = MakeButton("btnATest", "Test Audio", this);
    btnATestCancel_ = MakeButton("btnATestCancel", "Close", this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnATest_);
    buttons->addWidget(btnATestCancel_);
    buttons->addStretch(1);
    grid->addLayout(buttons, 2, 0);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);

    connect(btnATest_, &QPushButton::clicked, this, &AudioTestPanel::pressTest);
    connect(btnATestCancel_, &QPushButton::clicked, this, &AudioTestPanel::closePanel);
    refreshToggle();
}

void AudioTestPanel::open()
{
    // A running test keeps showing what it plays.
    if (!c_.controls.running(Toggle::AudioTest))
        items_->button(0)->setChecked(true);
    refreshToggle();
    show();
    raise();
}

void AudioTestPanel::closePanel()
{
    if (c_.controls.running(Toggle::AudioTest)) {
        if (c_.beforeOperation)
            c_.beforeOperation();
        c_.controls.stop(Toggle::AudioTest, c_.link(), c_.password(), c_.values());
        refreshToggle();
    }
    hide();
}

void AudioTestPanel::fillValues(alerts::ControlValues& v) const
{
    v.audioTestItem = std::max(0, items_->checkedId());
    v.audioTestMask = CheckedMask(outputs_);
}

void AudioTestPanel::refreshToggle() { ShowToggle(btnATest_, c_.controls, Toggle::AudioTest); }

void AudioTestPanel::pressTest()
{
    if (c_.beforeOperation)
        c_.beforeOperation();
    c_.controls.press(Toggle::AudioTest, c_.link(), c_.password(), c_.values());
    refreshToggle();
}

}  // namespace tempesta::ui
