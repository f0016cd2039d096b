#pragma once
// The Audio page: the tone, playback and record toggles, the upload of a WAV
// file into one of the unit's audio sections, and the audio part of the
// configuration upload. The toggles' states, captions and interlocks are the
// shared AudioControls'; the operations are core's.
#include "ui/pages/alert_context.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tempesta::ui {

class AudioPage : public QWidget {
    Q_OBJECT
public:
    struct Context {
        AlertContext alerts;
        // "Upload Audio Configuration".
        std::function<void()> programAudioConfig;
        // The page's configuration controls (sources, levels, digital audio),
        // made by the window with its view binder.
        std::function<QWidget*(QWidget* parent)> levels;
    };

    AudioPage(Context context, QWidget* parent = nullptr);

    QComboBox* toneList() const { return cbxAudioTone_; }
    QPushButton* toneButton() const { return spdPlayTone_; }
    QCheckBox* activateSwitches() const { return cbActivateAudioSwitch_; }
    QComboBox* sectionList() const { return cboAudioSection_; }
    QPushButton* playbackButton() const { return spdPlayAudio_; }
    QPushButton* recordButton() const { return spdRecordAudio_; }
    QComboBox* recordSource() const { return cboRECsrc_; }
    QCheckBox* playbackSwitches() const { return cbPlaybackSwitches_; }
    QPushButton* uploadButton() const { return btnUploadAudio_; }

    // The page's part of what the controls hold.
    void fillValues(alerts::ControlValues& v) const;
    // The three toggles as the controls say (after any press or stop).
    void refreshToggles();
    // The CAP panel takes its audio as for the "EAS" section.
    void selectEasSection();

    void pressToggle(alerts::AudioControls::Toggle t);
    void uploadAudioFile();

private:
    Context c_;
    QComboBox* cbxAudioTone_;
    QPushButton* spdPlayTone_;
    QCheckBox* cbActivateAudioSwitch_;
    QComboBox* cboAudioSection_;
    QPushButton* spdPlayAudio_;
    QPushButton* spdRecordAudio_;
    QComboBox* cboRECsrc_;
    QCheckBox* cbPlaybackSwitches_;
    QPushButton* btnUploadAudio_;
};

}  // namespace tempesta::ui
