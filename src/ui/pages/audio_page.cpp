#include "ui/pages/audio_page.h"

#include "ui/pages/audio_conversion.h"

#include "alerts/ops/audio_convert.h"
#include "alerts/ops/audio_upload.h"
#include "app/core/tool.h"
#include "link/device_link.h"
#include "link/operator_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace tempesta::ui {

namespace {

using link::OperatorHost;
using Toggle = alerts::AudioControls::Toggle;

}  // namespace

AudioPage::AudioPage(Context context, QWidget* parent) : QWidget(parent), c_(std::move(context))
{
    setObjectName("tab_audio_cfg");
    auto* layout = new QVBoxLayout(this);

    auto* programConfig = MakeButton("btn_program_audio_config", "Upload Audio Configuration", this);
    layout->addWidget(programConfig, 0, Qt::AlignLeft | Qt::AlignTop);
    connect(programConfig, &QPushButton::clicked, this, [this] {
        if (c_.programAudioConfig)
            c_.programAudioConfig();
    });

    auto* row = new QHBoxLayout;
    auto* tone = new QGroupBox(QStringLiteral("Tone Playback"), this);
    tone->setObjectName("grp_audio_tone");
    auto* tl = new QGridLayout(tone);
    cbxAudioTone_ = new QComboBox(tone);
    cbxAudioTone_->setObjectName("cbxAudioTone");
    cbxAudioTone_->addItems(
        {"ATT 853Hz", "ATT 960Hz", "FSK 1562.5Hz", "FSK 2083.3Hz", "Attention Tone", "FSK Preamble"});
    spdPlayTone_ = MakeButton("spdPlayTone", "Play Tone", tone);
    cbActivateAudioSwitch_ = new QCheckBox(QStringLiteral("Activate audio switches during playback"), tone);
    cbActivateAudioSwitch_->setObjectName("cbActivateAudioSwitch");
    tl->addWidget(cbxAudioTone_, 0, 0);
    tl->addWidget(spdPlayTone_, 0, 1);
    tl->addWidget(cbActivateAudioSwitch_, 1, 0, 1, 2);
    tl->setRowStretch(2, 1);
    row->addWidget(tone);

    auto* play = new QGroupBox(QStringLiteral("Audio Playback / Record"), this);
    play->setObjectName("grp_audio_playback");
    auto* pl = new QGridLayout(play);
    cboAudioSection_ = new QComboBox(play);
    cboAudioSection_->setObjectName("cboAudioSection");
    cboAudioSection_->addItems({"EAS", "User 1", "User 2", "User 3"});
    spdPlayAudio_ = MakeButton("spdPlayAudio", "Playback", play);
    spdRecordAudio_ = MakeButton("spdRecordAudio", "Record", play);
    cboRECsrc_ = new QComboBox(play);
    cboRECsrc_->setObjectName("cboRECsrc");
    cboRECsrc_->addItems({"Mic", "Ch 1", "Ch 2", "Ch 3", "Ch 4", "Ch 5", "Ch 6"});
    cbPlaybackSwitches_ = new QCheckBox(QStringLiteral("Activate audio switches during playback"), play);
    cbPlaybackSwitches_->setObjectName("cb_playback_switches");
    pl->addWidget(new QLabel(QStringLiteral("Audio Section"), play), 0, 0);
    pl->addWidget(cboAudioSection_, 0, 1);
    pl->addWidget(spdPlayAudio_, 0, 2);
    pl->addWidget(new QLabel(QStringLiteral("Record Source"), play), 1, 0);
    pl->addWidget(cboRECsrc_, 1, 1);
    pl->addWidget(spdRecordAudio_, 1, 2);
    pl->addWidget(cbPlaybackSwitches_, 2, 0, 1, 3);
    pl->setRowStretch(3, 1);
    row->addWidget(play);

    auto* upload = new QGroupBox(QStringLiteral("Audio Upload"), this);
    upload->setObjectName("grp_audio_upload");
    auto* ul = new QVBoxLayout(upload);
    btnUploadAudio_ = MakeButton("btn_upload_audio", "Upload\r\nAudio File", upload);
    ul->addWidget(btnUploadAudio_);
    ul->addStretch(1);
    row->addWidget(upload);
    layout->addLayout(row);
    if (c_.levels)
        layout->addWidget(c_.levels(this));
    layout->addStretch(1);

    connect(spdPlayTone_, &QPushButton::clicked, this, [this] { pressToggle(Toggle::Tone); });
    connect(spdPlayAudio_, &QPushButton::clicked, this, [this] { pressToggle(Toggle::Playback); });
    connect(spdRecordAudio_, &QPushButton::clicked, this, [this] { pressToggle(Toggle::Record); });
    connect(btnUploadAudio_, &QPushButton::clicked, this, &AudioPage::uploadAudioFile);
    refreshToggles();
}

void AudioPage::fillValues(alerts::ControlValues& v) const
{
    v.tone = alerts::Tone(std::max(0, cbxAudioTone_->currentIndex()));
    v.sectionNumber = std::max(0, cboAudioSection_->currentIndex()) + 1;
    const int source = std::max(0, cboRECsrc_->currentIndex());
    v.recordSource = source == 0 ? alerts::kRecordSourceMic : uint8_t(source);
    v.sendSwitches = cbActivateAudioSwitch_->isChecked();
    v.playbackSwitches = cbPlaybackSwitches_->isChecked();
}

void AudioPage::refreshToggles()
{
    ShowToggle(spdPlayTone_, c_.alerts.controls, Toggle::Tone);
    ShowToggle(spdPlayAudio_, c_.alerts.controls, Toggle::Playback);
    ShowToggle(spdRecordAudio_, c_.alerts.controls, Toggle::Record);
}

void AudioPage::selectEasSection() { cboAudioSection_->setCurrentIndex(int(alerts::AudioSection::Eas)); }

void AudioPage::pressToggle(Toggle t)
{
    if (c_.alerts.beforeOperation)
        c_.alerts.beforeOperation();
    c_.alerts.controls.press(t, c_.alerts.link(), c_.alerts.password(), c_.alerts.values());
    refreshToggles();
}

void AudioPage::uploadAudioFile()
{
    if (c_.alerts.beforeOperation)
        c_.alerts.beforeOperation();
    link::DeviceLink& link = c_.alerts.link();
    OperatorHost& host = link.host();
    if (link.kind() != link::LinkKind::Tcp) {
        host.message(QString(), QString::fromLatin1(alerts::upload::kEthernetOnlyText), OperatorHost::Buttons::Ok,
                     OperatorHost::Icon::Error);
        return;
    }
    const auto section = alerts::AudioSection(std::max(0, cboAudioSection_->currentIndex()));
    const ConvertedAudio converted = ChooseAndConvert(c_.alerts, section);
    if (converted.path.isEmpty())
        return;
    alerts::UploadAudioSection(link, c_.alerts.tool.image(), converted.path, section);
}

}  // namespace tempesta::ui
