#include "ui/dialogs/station_message_panel.h"

#include "config/eas_config.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace tempesta::ui {

namespace sm = config::station_messages;

namespace {

constexpr int kCrawlDuration = 30;
constexpr int kLeft = 0;

}  // namespace

StationMessagePanel::StationMessagePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("panel_station_msg_gui");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    comboMode_ = new QComboBox(this);
    comboMode_->setObjectName("combo_station_msg_mode");
    comboMode_->addItems({"Disabled", "Display as a Caption", "Display as a Crawl"});
    form->addRow("Display Mode", comboMode_);

    comboColour_ = new QComboBox(this);
    comboColour_->setObjectName("combo_cg_color");
    comboColour_->addItems({"White Text, No Background", "Black Text, No Background", "Black Text, Gray Background",
                            "White Text, Black Background", "White Text, Gray Background"});
    form->addRow("Color", comboColour_);

    spinLine_ = new QSpinBox(this);
    spinLine_->setObjectName("spin_cg_line");
    spinLine_->setRange(1, 11);
    form->addRow("Position", spinLine_);

    comboJustify_ = new QComboBox(this);
    comboJustify_->setObjectName("combo_cg_justify");
    comboJustify_->addItems({"Left", "Center", "Right"});
    form->addRow("Justification", comboJustify_);

    spinDuration_ = new QSpinBox(this);
    spinDuration_->setObjectName("spin_cg_dur");
    spinDuration_->setRange(1, 240);
    form->addRow("Duration", spinDuration_);
    layout->addLayout(form);

    labelDescription_ = new QLabel(this);
    labelDescription_->setObjectName("label_station_msg_mode");
    layout->addWidget(labelDescription_);

    labelText_ = new QLabel(this);
    labelText_->setObjectName("label_station_msg_text");
    layout->addWidget(labelText_);
    memoText_ = new QPlainTextEdit(this);
    memoText_->setObjectName("memo_station_msg");
    layout->addWidget(memoText_, 1);

    auto* buttons = new QHBoxLayout;
    btnTest_ = new QPushButton("Test", this);
    btnTest_->setObjectName("btn_station_msg_test");
    buttons->addWidget(btnTest_);
    buttons->addStretch(1);
    btnAccept_ = new QPushButton("ACCEPT", this);
    btnAccept_->setObjectName("btn_station_msg_accept");
    btnCancel_ = new QPushButton("CANCEL", this);
    btnCancel_->setObjectName("btn_station_msg_cancel");
    for (QPushButton* b : {btnTest_, btnAccept_, btnCancel_})
        b->setMinimumWidth(90);
    buttons->addWidget(btnAccept_);
    buttons->addWidget(btnCancel_);
    layout->addLayout(buttons);

    connect(comboMode_, &QComboBox::currentIndexChanged, this, &StationMessagePanel::applyMode);
    connect(memoText_, &QPlainTextEdit::textChanged, this, &StationMessagePanel::enforceTextLimit);
    applyMode();
}

void StationMessagePanel::enforceTextLimit()
{
    // Text beyond a caption's limit that was typed for a crawl stays in the
    // box until OK cuts what is stored: toggling the mode to compare loses
    // nothing. It only may not grow there.
    const QString t = memoText_->toPlainText();
    const int allowed = std::max(textLimit_, keptLength_);
    if (t.size() > allowed) {
        const QSignalBlocker block(memoText_);
        memoText_->setPlainText(t.left(allowed));
        memoText_->moveCursor(QTextCursor::End);
    }
    keptLength_ = int(memoText_->toPlainText().size());
}

void StationMessagePanel::applyMode()
{
    const int mode = comboMode_->currentIndex();
    switch (mode) {
    case sm::kCaption:
        labelDescription_->setText(
            "The Station ID message will be displayed\nevery hour as a static caption on the "
            "internal CG");
        textLimit_ = int(sm::kCaptionTextMax);
        labelText_->setText("Text for the Station ID Message (25 characters max)");
        break;
    case sm::kCrawl:
        labelDescription_->setText(
            "The Station ID message will be displayed\nevery hour as a crawl on the internal "
            "CG");
        comboJustify_->setCurrentIndex(kLeft);
        spinDuration_->setValue(kCrawlDuration);
        textLimit_ = int(sm::kCrawlTextMax);
        labelText_->setText("Text for the Station ID Message (242 characters max)");
        break;
    default:
        labelDescription_->setText("The Station ID message will not be displayed");
        comboJustify_->setCurrentIndex(kLeft);
        spinDuration_->setValue(kCrawlDuration);
        memoText_->clear();
        textLimit_ = int(sm::kCaptionTextMax);
        labelText_->setText("Text for the Station ID Message");
        break;
    }
    const bool caption = mode == sm::kCaption, shown = mode == sm::kCaption || mode == sm::kCrawl;
    spinLine_->setEnabled(shown);
    comboJustify_->setEnabled(caption);
    spinDuration_->setEnabled(caption);
    memoText_->setEnabled(shown);
}

void StationMessagePanel::show(std::span<const uint8_t> record)
{
    std::vector<uint8_t> r(record.begin(), record.end());
    r.resize(sm::kLength, 0);
    sm::sanitize(r);
    {
        // The mode rules run once, after every field is in place; run
        // earlier they would clear a text that is about to be shown.
        const QSignalBlocker block(comboMode_);
        comboMode_->setCurrentIndex(std::min<int>(r[sm::kMode], 2));
    }
    comboColour_->setCurrentIndex(std::min<int>(r[sm::kColour], comboColour_->count() - 1));
    shownLine_ = r[sm::kLine];
    spinLine_->setValue(shownLine_);
    comboJustify_->setCurrentIndex(std::min<int>(r[sm::kJustification], 2));
    spinDuration_->setValue(r[sm::kDuration]);
    textLimit_ = int(sm::kCrawlTextMax);
    memoText_->setPlainText(QString::fromLatin1(sm::text(r).c_str()));
    applyMode();
}

void StationMessagePanel::read(std::span<uint8_t> record) const
{
    std::fill(record.begin(), record.end(), 0);
    if (record.size() < sm::kLength)
        return;
    const int mode = comboMode_->currentIndex();
    record[sm::kMode] = uint8_t(std::max(mode, 0));
    record[sm::kColour] = uint8_t(std::max(comboColour_->currentIndex(), 0));
    // A line the box cannot show stays as stored until the operator picks one.
    const bool lineUntouched = shownLine_ > spinLine_->maximum() && spinLine_->value() == spinLine_->maximum();
    record[sm::kLine] = uint8_t(lineUntouched ? shownLine_ : spinLine_->value());
    record[sm::kJustification] = uint8_t(std::max(comboJustify_->currentIndex(), 0));
    record[sm::kDuration] = uint8_t(spinDuration_->value());
    if (mode == sm::kCaption || mode == sm::kCrawl) {
        const size_t limit = mode == sm::kCaption ? sm::kCaptionTextMax : sm::kCrawlTextMax;
        std::string text = memoText_->toPlainText().toLatin1().toStdString();
        sm::setText(record, text.substr(0, limit));
    }
}

}  // namespace tempesta::ui
