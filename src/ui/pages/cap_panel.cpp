#include "ui/pages/cap_panel.h"

#include "alerts/eas_header.h"
#include "alerts/ops/cap_send.h"
#include "app/core/tool.h"
#include "link/device_link.h"
#include "link/operator_host.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace tempesta::ui {

namespace {

using link::OperatorHost;

constexpr int kHeaderMaxChars = 255;
constexpr int kCallSignMaxChars = 8;
constexpr int kAlertTextMaxChars = 2048;
constexpr char kStartHeader[] = "ZCZC-EAS-RMT-018000-018097+0015-3231902-CAP SOFT-";

// A memo keeps at most `limit` characters, as a line edit's maximum length does.
void LimitText(QPlainTextEdit* memo, int limit)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, limit] {
        const QString t = memo->toPlainText();
        if (t.size() <= limit)
            return;
        memo->setPlainText(t.left(limit));
        memo->moveCursor(QTextCursor::End);
    });
}

QLabel* SmallLabel(const char* text, QWidget* parent) { return new QLabel(QString::fromLatin1(text), parent); }

}  // namespace

const char CapPanel::kEnglishText[] =
    "English Alert Text ... CAP-EAS Alert Text derived from the elements of a CAP message. "
    "The Wrenfield County Sheriff's Office has issued a Child Abduction Emergency. A seven-year-old boy was taken "
    "from the Maple Street playground in Eastbrook at about 3:40 this afternoon. He is four feet tall with short "
    "brown hair and was last seen wearing a red jacket and blue jeans. The suspect drove north on State Route 12 "
    "in a silver four-door sedan. If you see the child or the car, do not approach; call 911 at once.";

const char CapPanel::kSpanishText[] =
    "No Hablo Ingles ... This is the Spanish alert text derived from the CAP info block marked as Spanish language. "
    "La Oficina del Alguacil del Condado de Wrenfield ha emitido una Emergencia por Secuestro de Menor. Un nino de "
    "siete anos fue llevado del parque de la calle Maple en Eastbrook alrededor de las 3:40 de esta tarde. Mide "
    "cuatro pies, tiene el cabello castano corto y vestia una chaqueta roja y pantalones azules. El sospechoso huyo "
    "hacia el norte por la Ruta Estatal 12 en un sedan plateado de cuatro puertas. Si ve al nino o al auto, no se "
    "acerque; llame al 911 de inmediato.";

CapPanel::CapPanel(Context context, QWidget* parent) : QWidget(parent), c_(std::move(context))
{
    setObjectName("panel_cap_debug");
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(3);

    auto* title = new QLabel(QStringLiteral("CAP Alert Interface Debug"), this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    grid->addWidget(title, 0, 0, 1, 2);

    edit_cap_header_ = new QLineEdit(this);
    edit_cap_header_->setObjectName("edit_cap_header");
    edit_cap_header_->setMaxLength(kHeaderMaxChars);
    edit_cap_header_->setText(QString::fromLatin1(kStartHeader));
    edit_cap_header_->setToolTip(QStringLiteral("Double-click for a test header with the current time"));
    grid->addWidget(SmallLabel("EAS Header", this), 1, 0, 1, 2);
    grid->addWidget(edit_cap_header_, 2, 0, 1, 2);

    edit_cap_call_sign_ = new QLineEdit(this);
    edit_cap_call_sign_->setObjectName("edit_cap_call_sign");
    edit_cap_call_sign_->setMaxLength(kCallSignMaxChars);
    edit_cap_call_sign_->setMaximumWidth(90);
    cb_cap_must_carry_ = new QCheckBox(QStringLiteral("Set Governor's must-carry flag"), this);
    cb_cap_must_carry_->setObjectName("cb_cap_must_carry");
    auto* callRow = new QHBoxLayout;
    callRow->addWidget(SmallLabel("Call Sign", this));
    callRow->addWidget(edit_cap_call_sign_);
    callRow->addStretch(1);
    callRow->addWidget(cb_cap_must_carry_);
    grid->addLayout(callRow, 3, 0, 1, 2);

    memo_cap_text_ = new QPlainTextEdit(this);
    memo_cap_text_->setObjectName("memo_cap_text");
    memo_cap_spanish_text_ = new QPlainTextEdit(this);
    memo_cap_spanish_text_->setObjectName("memo_cap_spanish_text");
    for (QPlainTextEdit* m : {memo_cap_text_, memo_cap_spanish_text_}) {
        LimitText(m, kAlertTextMaxChars);
        m->setToolTip(QStringLiteral("Double-click to restore the sample text"));
        m->viewport()->installEventFilter(this);
    }
    memo_cap_text_->setPlainText(QString::fromLatin1(kEnglishText));
    memo_cap_spanish_text_->setPlainText(QString::fromLatin1(kSpanishText));
    grid->addWidget(SmallLabel("English Alert Text", this), 4, 0);
    grid->addWidget(SmallLabel("Spanish Alert Text", this), 4, 1);
    grid->addWidget(memo_cap_text_, 5, 0);
    grid->addWidget(memo_cap_spanish_text_, 5, 1);
    grid->setRowStretch(5, 1);

    edit_cap_audio_ = new QLineEdit(this);
    edit_cap_audio_->setObjectName("edit_cap_audio");
    edit_cap_spanish_audio_ = new QLineEdit(this);
    edit_cap_spanish_audio_->setObjectName("edit_cap_spanish_audio");
    for (QLineEdit* e : {edit_cap_audio_, edit_cap_spanish_audio_}) {
        e->setReadOnly(true);
        e->setToolTip(QStringLiteral("Double-click to choose a WAV file"));
    }
    for (QLineEdit* e : {edit_cap_header_, edit_cap_audio_, edit_cap_spanish_audio_})
        e->installEventFilter(this);
    grid->addWidget(SmallLabel("English Audio", this), 6, 0);
    grid->addWidget(SmallLabel("Spanish Audio", this), 6, 1);
    grid->addWidget(edit_cap_audio_, 7, 0);
    grid->addWidget(edit_cap_spanish_audio_, 7, 1);

    cb_loop_ean_audio_ = new QCheckBox(QStringLiteral("EAN - loop English audio"), this);
    cb_loop_ean_audio_->setObjectName("cb_loop_ean_audio");
    btn_send_cap_msg_ = MakeButton("btn_send_cap_msg", "Send CAP Alert", this);
    btn_close_cap_debug_ = MakeButton("btn_close_cap_debug", "Close", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cb_loop_ean_audio_);
    buttons->addStretch(1);
    buttons->addWidget(btn_send_cap_msg_);
    buttons->addWidget(btn_close_cap_debug_);
    grid->addLayout(buttons, 8, 0, 1, 2);

    connect(btn_send_cap_msg_, &QPushButton::clicked, this, &CapPanel::send);
    connect(btn_close_cap_debug_, &QPushButton::clicked, this, &QWidget::hide);
}

void CapPanel::open()
{
    edit_cap_audio_->clear();
    edit_cap_spanish_audio_->clear();
    show();
    raise();
}

bool CapPanel::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, e);
    if (watched == edit_cap_header_) {
        edit_cap_header_->setText(QString::fromStdString(alerts::CapTestHeader()));
        return true;
    }
    if (watched == memo_cap_text_->viewport()) {
        memo_cap_text_->setPlainText(QString::fromLatin1(kEnglishText));
        return true;
    }
    if (watched == memo_cap_spanish_text_->viewport()) {
        memo_cap_spanish_text_->setPlainText(QString::fromLatin1(kSpanishText));
        return true;
    }
    if (watched == edit_cap_audio_ || watched == edit_cap_spanish_audio_) {
        chooseAudio(watched == edit_cap_spanish_audio_);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void CapPanel::chooseAudio(bool spanish)
{
    if (c_.selectEasSection)
        c_.selectEasSection();
    QLineEdit* box = spanish ? edit_cap_spanish_audio_ : edit_cap_audio_;
    OperatorHost& host = c_.alerts.link().host();
    const app::Workspace& ws = c_.alerts.tool.workspace();
    const QString wav =
        host.openFileName(QStringLiteral("Alert Audio File"), QStringLiteral("WAV Audio Files (*.wav)"), QString());
    if (wav.isEmpty())
        return;
    QDir().mkpath(ws.tempDir());
    QTemporaryDir scratch(ws.tempDir() + QStringLiteral("cap-audio-XXXXXX"));
    alerts::ConvertOptions options;
    options.converterProgram = ws.audioConverter();
    options.outputFolder = scratch.isValid() ? scratch.path() : QString();
    QString error;
    bool ok = false;
    if (options.outputFolder.isEmpty()) {
        error = QStringLiteral("Cannot create a folder for the converted audio in %1").arg(ws.tempDir());
    } else {
        const QString copy = ws.root + QString::fromLatin1(spanish ? alerts::capsend::kSpanishRawName
                                                                   : alerts::capsend::kEnglishRawName);
        // The conversion pumps events while the converter runs: no second
        // operation may start meanwhile.
        const bool pagesWere = host.pagesEnabled();
        host.setPagesEnabled(false);
        ok = alerts::ConvertCapAudio(wav, copy, host, options, &error);
        host.setPagesEnabled(pagesWere);
    }
    box->setText(ok ? QFileInfo(wav).fileName() : QString());
    if (!ok && !error.isEmpty())
        host.message(QString(), error, OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
}

void CapPanel::send()
{
    if (c_.alerts.beforeOperation)
        c_.alerts.beforeOperation();
    const app::Workspace& ws = c_.alerts.tool.workspace();
    alerts::CapSendRequest rq;
    rq.header = edit_cap_header_->text();
    rq.callLetters = edit_cap_call_sign_->text();
    rq.english = memo_cap_text_->toPlainText();
    rq.spanish = memo_cap_spanish_text_->toPlainText();
    rq.mustCarry = cb_cap_must_carry_->isChecked();
    rq.eanMode = cb_loop_ean_audio_->isChecked();
    rq.englishAudioBox = edit_cap_audio_->text();
    rq.spanishAudioBox = edit_cap_spanish_audio_->text();
    rq.englishRawPath = ws.root + QString::fromLatin1(alerts::capsend::kEnglishRawName);
    rq.spanishRawPath = ws.root + QString::fromLatin1(alerts::capsend::kSpanishRawName);
    rq.password = c_.alerts.password();
    rq.audioPort = alerts::UnitAudioPort(c_.alerts.tool.image());
    alerts::SendCapAlert(c_.alerts.link(), rq);
}

}  // namespace tempesta::ui
