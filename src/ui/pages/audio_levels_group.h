#pragma once
// The audio routing and levels (AudioConfig, bytes 0-10) and the digital
// audio file settings of the network board (NetworkBoardConfig, bytes
// 424-435), as one group for the Audio page. Every control is a row of the
// window's ViewBinder; this class lays them out and keeps the number beside
// each tone slider in step with it.
//
// The AES/EBU slider covers 16-32 of the stored 0-48 and the sample rate list
// two of the stored 5500-8000 Hz: a stored value outside what the control
// shows stays as it is until that control is changed.
#include "ui/pages/config_page_context.h"

#include <QGroupBox>

#include <array>

class QComboBox;
class QLabel;
class QSlider;

namespace tempesta::ui {

class AudioLevelsGroup : public QGroupBox {
    Q_OBJECT
public:
    AudioLevelsGroup(ConfigPageContext context, QWidget* parent = nullptr);

private:
    void bindAudio();
    void bindDigitalAudio();
    void updateLabels(config::Section s);

    ConfigPageContext c_;
    QComboBox* speakerSource_ = nullptr;  // cboSpkrSrc
    QComboBox* outputSource_ = nullptr;   // cboAudioSrc
    QSlider* speaker_ = nullptr;          // volSpkr
    QSlider* output_ = nullptr;           // volAudio
    QSlider* telephone_ = nullptr;        // volume_telephone
    QSlider* aes_ = nullptr;              // volume_aes
    // vol853, vol960, vol1562, vol2083 and the numbers beside them.
    std::array<QSlider*, 4> tones_{};
    std::array<QLabel*, 4> toneLabels_{};
    QSlider* digital_ = nullptr;       // volDIG
    QComboBox* sampleSize_ = nullptr;  // cbxWavSampleSize
    QComboBox* sampleRate_ = nullptr;  // cbxWavSampleRate
};

}  // namespace tempesta::ui
