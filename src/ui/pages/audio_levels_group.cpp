/*
 * Builds the group box that edits audio sources, volumes, tone levels and the digital audio file
 * format, and ties each control to its place in a stored configuration record. The constructor
 * creates the widgets, lays them out in a grid and then binds them through the shared ViewBinder,
 * so the bindings can hold plain widget pointers. The records belong to two sections, AudioConfig
 * and NetworkBoardConfig, with one bind method for each. Controls that cannot show the whole range
 * of a stored field write back only when the operator has moved them away from what was shown. The
 * tone labels follow their sliders, both on movement and after a section update.
 */
#include "ui/pages/audio_levels_group.h"

#include "common/bytes.h"
#include "config/audio_config.h"
#include "config/nic_config.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace tempesta::ui {

namespace {

using config::Section;
namespace audio = config::audio_info;
namespace nic = config::network_board;

// Volumes 0-31 on a slider running -31 (bottom) to 0 (top).
constexpr int kVolumeBias = 31;
// The step counts are the distance from the bottom to 0, so a slider has one position more than
// its count. With a bias of 31, a stored volume of 20 sits at 20 - 31 = -11.
constexpr int kVolumeSteps = 31;
// The AES/EBU amplitude: -16 to 0 stands for 16-32.
constexpr int kAesBias = 32;
constexpr int kAesSteps = 16;
constexpr int kToneSteps = 127;
constexpr int kDigitalSteps = 512;

// Both arrays run parallel to the items of their combo boxes: the item index picks the value, so a
// new item needs an entry at the same position here.
constexpr uint32_t kSampleSizes[] = {1, 2};        // "8 bits", "16 bits"
constexpr uint32_t kSampleRates[] = {5500, 8000};  // "5500 Hz", "8000 Hz"

// Range is -steps to 0, with 0 at the top, since Qt puts a vertical slider's maximum there. The
// page step is an eighth of the range but at least 1: 31 steps give 3, 512 give 64.
QSlider* makeSlider(const char* name, int steps, QWidget* parent)
{
    auto* s = new QSlider(Qt::Vertical, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(-steps, 0);
    s->setPageStep(std::max(1, steps / 8));
    s->setMinimumHeight(90);
    return s;
}

QComboBox* makeCombo(const char* name, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    return l;
}

// The sample rate item a stored rate shows as: the nearer one.
int rateItem(uint32_t hz) { return hz >= (kSampleRates[0] + kSampleRates[1]) / 2 ? 1 : 0; }

}  // namespace

AudioLevelsGroup::AudioLevelsGroup(ConfigPageContext context, QWidget* parent)
    : QGroupBox(QStringLiteral("Audio Settings"), parent), c_(context)
{
    setObjectName("grp_audio_levels");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);

    // Left: where the speaker and the output take their audio, and the
    // format of the digital audio files.
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    // The order of the items matters: bindAudio lists the stored codes in the same order.
    const QStringList channels = {"CH 1", "CH 2", "CH 3", "CH 4", "CH 5", "CH 6"};
    speakerSource_ = makeCombo("cboSpkrSrc", channels + QStringList{"Telco", "DSP"}, this);
    outputSource_ = makeCombo("cboAudioSrc", channels + QStringList{"Mic", "Telco", "DSP"}, this);
    sampleSize_ = makeCombo("cbxWavSampleSize", {"8 bits", "16 bits"}, this);
    sampleRate_ = makeCombo("cbxWavSampleRate", {"5500 Hz", "8000 Hz"}, this);
    left->addWidget(new QLabel(QStringLiteral("Speaker Source"), this));
    left->addWidget(speakerSource_);
    left->addWidget(new QLabel(QStringLiteral("Audio Output Source"), this));
    left->addWidget(outputSource_);
    left->addSpacing(4);
    left->addWidget(new QLabel(QStringLiteral("Digital Audio Files"), this));
    auto* format = new QGridLayout;
    format->setHorizontalSpacing(4);
    format->setVerticalSpacing(2);
    format->addWidget(new QLabel(QStringLiteral("Size"), this), 0, 0);
    format->addWidget(sampleSize_, 0, 1);
    format->addWidget(new QLabel(QStringLiteral("Rate"), this), 1, 0);
    format->addWidget(sampleRate_, 1, 1);
    left->addLayout(format);
    left->addStretch(1);
    grid->addLayout(left, 0, 0, 3, 1);

    speaker_ = makeSlider("volSpkr", kVolumeSteps, this);
    output_ = makeSlider("volAudio", kVolumeSteps, this);
    telephone_ = makeSlider("volume_telephone", kVolumeSteps, this);
    aes_ = makeSlider("volume_aes", kAesSteps, this);
    // Index i means the same tone in these names, in the columns below and in the offsets of
    // bindAudio; reordering one alone would tie a slider to the wrong level.
    const char* toneNames[] = {"vol853", "vol960", "vol1562", "vol2083"};
    const char* toneLabelNames[] = {"lblVol853", "lblVol960", "lblVol1562", "lblVol2083"};
    for (size_t i = 0; i < tones_.size(); ++i) {
        tones_[i] = makeSlider(toneNames[i], kToneSteps, this);
        toneLabels_[i] = new QLabel(QStringLiteral("0"), this);
        toneLabels_[i]->setObjectName(QString::fromLatin1(toneLabelNames[i]));
        toneLabels_[i]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Room for "127" whatever the value.
        toneLabels_[i]->setMinimumWidth(toneLabels_[i]->fontMetrics().horizontalAdvance(QStringLiteral("127")) + 4);
        // The sliders run negative, so the label negates the position: -100 reads 100. The label
        // is the connection's context object, so the connection ends with it and the captured
        // pointer cannot dangle.
        connect(tones_[i], &QSlider::valueChanged, toneLabels_[i], [l = toneLabels_[i]](int v) { l->setNum(-v); });
    }
    digital_ = makeSlider("volDIG", kDigitalSteps, this);

    struct Column {
        const char* text;
        QSlider* slider;
        QLabel* value;
    };
    // The table copies the pointers, so it has to come after the widgets are created. A null value
    // leaves the cell under the slider empty.
    const Column columns[] = {
        {"Speaker", speaker_, nullptr},
        {"Audio\nOutput", output_, nullptr},
        {"Telephone", telephone_, nullptr},
        {"AES/EBU", aes_, nullptr},
        {"853 Hz\nTone", tones_[0], toneLabels_[0]},
        {"960 Hz\nTone", tones_[1], toneLabels_[1]},
        {"1562.5 Hz\nFSK", tones_[2], toneLabels_[2]},
        {"2083.3 Hz\nFSK", tones_[3], toneLabels_[3]},
        {"Digital\nFiles", digital_, nullptr},
    };
    int col = 1;
    for (const Column& c : columns) {
        grid->addWidget(caption(QString::fromLatin1(c.text), this), 0, col, Qt::AlignHCenter | Qt::AlignBottom);
        grid->addWidget(c.slider, 1, col, Qt::AlignHCenter);
        if (c.value)
            grid->addWidget(c.value, 2, col, Qt::AlignHCenter);
        grid->setColumnStretch(col, 1);
        ++col;
    }
    grid->setRowStretch(1, 1);
    grid->setRowMinimumHeight(2, fontMetrics().height());

    // Binding needs the finished widgets, because the closures copy their pointers.
    bindAudio();
    bindDigitalAudio();

    // The binder's hook is shared by every page: keep what was there.
    c_.binder.followUpdates(this, [this](Section s) { updateLabels(s); });
    updateLabels(Section::AudioConfig);
}

void AudioLevelsGroup::bindAudio()
{
    ViewBinder& b = c_.binder;
    const Section s = Section::AudioConfig;
    // Seven follows 5 here because the speaker list has no "Mic" item; in the output list below,
    // Mic takes 6 and Telco is 7 in both.
    b.combo(speakerSource_, s, audio::kSpeakerSource, 1, {0, 1, 2, 3, 4, 5, 7, audio::kSourceDsp});
    b.combo(outputSource_, s, audio::kOutputSource, 1, {0, 1, 2, 3, 4, 5, 6, 7, audio::kSourceDsp});
    b.slider(speaker_, s, audio::kSpeakerVolume, 1, kVolumeBias);
    b.slider(output_, s, audio::kBalancedVolume, 1, kVolumeBias);
    b.slider(telephone_, s, audio::kTelephoneVolume, 1, kVolumeBias);
    const size_t toneOffsets[] = {audio::kTone853Level, audio::kTone960Level, audio::kFskSpaceLevel,
                                  audio::kFskMarkLevel};
    for (size_t i = 0; i < tones_.size(); ++i)
        b.slider(tones_[i], s, toneOffsets[i], 1, 0, true);
    // The slider reaches 16-32 of the stored 0-48: another stored amplitude
    // stays until the slider moves.
    QSlider* aes = aes_;
    // Stored 28 shows as -4. Stored 40 would be 8 and is clamped to 0; stored 10 would be -22 and
    // is clamped to -16.
    auto aesShown = [](std::span<const uint8_t> r) {
        return std::clamp(int(r[audio::kAesEbuAmplitude]) - kAesBias, -kAesSteps, 0);
    };
    b.add({aes, s, [=](std::span<const uint8_t> r, QWidget*) { aes->setValue(aesShown(r)); },
           [=](QWidget*, std::span<uint8_t> r) {
               // Comparing with the clamped position, not the raw byte, is what keeps an
               // out-of-range amplitude: a stored 40 shows as 0, and a slider still at 0 writes
               // nothing.
               if (aes->value() != aesShown(r))
                   r[audio::kAesEbuAmplitude] = uint8_t(aes->value() + kAesBias);
           }});
}

void AudioLevelsGroup::bindDigitalAudio()
{
    ViewBinder& b = c_.binder;
    const Section s = Section::NetworkBoardConfig;
    // A level of up to 512 does not fit in one byte, unlike the tone levels.
    b.slider(digital_, s, nic::kVolume, 4, 0, true);
    b.combo(sampleSize_, s, nic::kSampleSize, 4, {kSampleSizes[0], kSampleSizes[1]});
    // A stored rate between the two items shows as the nearer one and stays
    // until the list changes.
    QComboBox* rate = sampleRate_;
    b.add({rate, s,
           [=](std::span<const uint8_t> r, QWidget*) {
               // The halfway point is (5500 + 8000) / 2 = 6750, and 6750 itself goes to the 8000
               // Hz item.
               rate->setCurrentIndex(rateItem(bytes::le32(r, nic::kSampleRate)));
           },
           [=](QWidget*, std::span<uint8_t> r) {
               // An index of -1, no selection, leaves the record alone. A stored 6000 shows as
               // 5500 Hz and stays 6000 until 8000 Hz is chosen.
               const int item = rate->currentIndex();
               if (item >= 0 && item != rateItem(bytes::le32(r, nic::kSampleRate)))
                   bytes::setLe32(r, nic::kSampleRate, kSampleRates[item]);
           }});
}

// Rereads the slider positions rather than relying on valueChanged, which Qt emits only when a
// value differs from the previous one. Other sections hold no tone levels and are ignored.
void AudioLevelsGroup::updateLabels(Section s)
{
    if (s != Section::AudioConfig)
        return;
    for (size_t i = 0; i < tones_.size(); ++i)
        toneLabels_[i]->setNum(-tones_[i]->value());
}

}  // namespace tempesta::ui
