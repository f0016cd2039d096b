#pragma once
// The utilities page's CAP panel (debug mode): an alert record built from a
// header, call letters, English and Spanish texts and audio, sent through
// SendCapAlert. The audio boxes name the WAV files whose converted copies
// wait in the program folder.
#include "ui/pages/alert_context.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tempesta::ui {

class CapPanel : public QWidget {
    Q_OBJECT
public:
    struct Context {
        AlertContext alerts;
        // The audio page's section list goes to "EAS": CAP audio is
        // converted as for that section.
        std::function<void()> selectEasSection;
    };

    static const char kEnglishText[];
    static const char kSpanishText[];

    CapPanel(Context context, QWidget* parent = nullptr);

    QLineEdit* header() const { return edit_cap_header_; }
    QLineEdit* callSign() const { return edit_cap_call_sign_; }
    QPlainTextEdit* englishText() const { return memo_cap_text_; }
    QPlainTextEdit* spanishText() const { return memo_cap_spanish_text_; }
    QLineEdit* englishAudio() const { return edit_cap_audio_; }
    QLineEdit* spanishAudio() const { return edit_cap_spanish_audio_; }
    QCheckBox* mustCarry() const { return cb_cap_must_carry_; }
    QCheckBox* loopEanAudio() const { return cb_loop_ean_audio_; }
    QPushButton* sendButton() const { return btn_send_cap_msg_; }
    QPushButton* closeButton() const { return btn_close_cap_debug_; }

    // Shows the panel with both audio boxes empty: the converted copies may
    // belong to another run.
    void open();
    // The double-click on an audio box: asks for a WAV and converts it.
    void chooseAudio(bool spanish);
    void send();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Context c_;
    QLineEdit* edit_cap_header_;
    QLineEdit* edit_cap_call_sign_;
    QPlainTextEdit* memo_cap_text_;
    QPlainTextEdit* memo_cap_spanish_text_;
    QLineEdit* edit_cap_audio_;
    QLineEdit* edit_cap_spanish_audio_;
    QCheckBox* cb_cap_must_carry_;
    QCheckBox* cb_loop_ean_audio_;
    QPushButton* btn_send_cap_msg_;
    QPushButton* btn_close_cap_debug_;
};

}  // namespace tempesta::ui
