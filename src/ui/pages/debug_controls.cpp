#include "ui/pages/debug_controls.h"

#include "alerts/ops/board_audio.h"
#include "link/device_link.h"
#include "link/operator_host.h"
#include "ui/pages/audio_conversion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace tempesta::ui {

namespace {

using link::OperatorHost;

constexpr int kNumericMax = 8192;

}  // namespace

DebugControls::DebugControls(Context context, QWidget* parent)
    : QGroupBox(QStringLiteral("Unit Controls"), parent), c_(std::move(context))
{
    setObjectName("grp_debug_controls");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(2);

    btnEPreset_ = MakeButton("btnEPreset", "Reset", this);
    btnBLdr_ = MakeButton("btnBLdr", "Boot\r\nLoader", this);
    btnEraseAmap_ = MakeButton("btnEraseAmap", "INIT AFLASH", this);
    cbAFLASHraw_ = new QCheckBox(QStringLiteral("Raw"), this);
    cbAFLASHraw_->setObjectName("cbAFLASHraw");
    grid->addWidget(btnEPreset_, 0, 0, 2, 1);
    grid->addWidget(btnBLdr_, 0, 1, 2, 1);
    grid->addWidget(btnEraseAmap_, 0, 2);
    grid->addWidget(cbAFLASHraw_, 1, 2);

    cboQRY_ = new QComboBox(this);
    cboQRY_->setMaximumWidth(160);
    cboQRY_->setObjectName("cboQRY");
    for (const alerts::DebugItem& item : alerts::DebugQueryItems())
        cboQRY_->addItem(QString::fromLatin1(item.caption));
    btnQRY_ = MakeButton("btnQRY", "Query", this);
    cboTest_ = new QComboBox(this);
    cboTest_->setMaximumWidth(160);
    cboTest_->setObjectName("cboTest");
    for (const alerts::DebugItem& item : alerts::DebugTestItems())
        cboTest_->addItem(QString::fromLatin1(item.caption));
    btnTesting_ = MakeButton("btnTesting", "TEST", this);
    spnTest_ = new QSpinBox(this);
    spnTest_->setObjectName("spnTest");
    spnTest_->setRange(0, kNumericMax);
    grid->addWidget(cboQRY_, 0, 3);
    grid->addWidget(btnQRY_, 0, 4);
    grid->addWidget(cboTest_, 1, 3);
    grid->addWidget(btnTesting_, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Value"), this), 0, 5);
    grid->addWidget(spnTest_, 1, 5);
    grid->setColumnStretch(3, 1);

    connect(btnEPreset_, &QPushButton::clicked, this, &DebugControls::reset);
    connect(btnBLdr_, &QPushButton::clicked, this, &DebugControls::bootLoader);
    connect(btnEraseAmap_, &QPushButton::clicked, this, &DebugControls::initAflash);
    connect(btnQRY_, &QPushButton::clicked, this, &DebugControls::query);
    connect(btnTesting_, &QPushButton::clicked, this, &DebugControls::test);

    bitBtn1_ = MakeButton("BitBtn1", "nic audio", this);
    bitBtn2_ = MakeButton("BitBtn2", "play nic", this);
    grid->addWidget(bitBtn1_, 0, 6);
    grid->addWidget(bitBtn2_, 1, 6);
    connect(bitBtn1_, &QPushButton::clicked, this, &DebugControls::boardAudio);
    connect(bitBtn2_, &QPushButton::clicked, this, &DebugControls::boardPlay);
}

void DebugControls::fillValues(alerts::ControlValues& v) const
{
    v.numeric = spnTest_->value();
    v.aflashRaw = cbAFLASHraw_->isChecked();
    if (c_.text)
        v.text = c_.text->text().toLatin1().toStdString();
    if (c_.startCode)
        v.startCode = uint8_t(c_.startCode->value());
    if (c_.endCode)
        v.endCode = uint8_t(c_.endCode->value());
}

bool DebugControls::confirm(const QString& title, const QString& text)
{
    return c_.alerts.host.message(title, text, OperatorHost::Buttons::YesNo, OperatorHost::Icon::Warning) ==
           OperatorHost::Answer::Yes;
}

void DebugControls::run(const alerts::AlertOperation& row)
{
    if (c_.alerts.beforeOperation)
        c_.alerts.beforeOperation();
    alerts::RunOperation(c_.alerts.link(), c_.alerts.password(), row, c_.alerts.values());
}

void DebugControls::reset() { run(alerts::ops::kDebugReset); }

void DebugControls::bootLoader()
{
    // The unit leaves its program and waits for firmware: no way back from here.
    if (!confirm(QStringLiteral("Boot Loader"),
                 QStringLiteral("The Encoder/Decoder will stop and wait for new firmware.\n\nStart the boot loader?")))
        return;
    run(alerts::ops::kDebugBootLoader);
}

void DebugControls::initAflash()
{
    run(cbAFLASHraw_->isChecked() ? alerts::ops::kDebugInitAflashRaw : alerts::ops::kDebugInitAflash);
}

void DebugControls::query()
{
    const auto items = alerts::DebugQueryItems();
    const int i = cboQRY_->currentIndex();
    if (i < 0 || size_t(i) >= items.size())
        return;
    run(*items[size_t(i)].row);
}

void DebugControls::test()
{
    const auto items = alerts::DebugTestItems();
    const int i = cboTest_->currentIndex();
    if (i < 0 || size_t(i) >= items.size())
        return;
    const alerts::AlertOperation& row = *items[size_t(i)].row;
    // The configuration commit replaces what the unit holds: no way back.
    if (row.command == link::cmd::kCommitConfig &&
        !confirm(QString::fromLatin1(items[size_t(i)].caption),
                 QStringLiteral("The Encoder/Decoder will initialise its configuration file.\n\nContinue?")))
        return;
    run(row);
}

void DebugControls::boardAudio()
{
    if (c_.alerts.beforeOperation)
        c_.alerts.beforeOperation();
    link::DeviceLink& link = c_.alerts.link();
    OperatorHost& host = link.host();
    if (link.kind() != link::LinkKind::Tcp) {
        host.message(QString(), QString::fromLatin1(alerts::board_audio::kEthernetOnlyText), OperatorHost::Buttons::Ok,
                     OperatorHost::Icon::Error);
        return;
    }
    host.showWait(QString::fromLatin1(alerts::board_audio::kConvertingText), false);
    const ConvertedAudio converted =
        ChooseAndConvert(c_.alerts, alerts::AudioSection(c_.alerts.values().sectionNumber - 1));
    host.hideWait();
    if (!converted.path.isEmpty())
        alerts::SendAudioToBoard(link, converted.path);
}

void DebugControls::boardPlay()
{
    if (c_.alerts.beforeOperation)
        c_.alerts.beforeOperation();
    alerts::PlayBoardAudio(c_.alerts.link());
}

}  // namespace tempesta::ui
