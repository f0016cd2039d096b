#include "ui/pages/encoder_panel.h"

#include "alerts/eas_events.h"
#include "alerts/eas_header.h"
#include "app/core/tool.h"
#include "config/county_config.h"
#include "config/system_config.h"
#include "link/operator_host.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

namespace tempesta::ui {

namespace {

using link::OperatorHost;

// The encoder offers the standard events without EAN, EAT and the local
// access events: rows 2 up to the first local access row.
constexpr int kFirstEncoderEvent = 2;
constexpr int kMinuteStep = 15;

QString Latin1(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

}  // namespace

EncoderPanel::EncoderPanel(AlertContext context, QWidget* parent) : QWidget(parent), c_(std::move(context))
{
    setObjectName("pnlEncoder");
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(4);

    auto* title = new QLabel(QStringLiteral("EAS Encoder"), this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    grid->addWidget(title, 0, 0, 1, 4);

    events_ = new QComboBox(this);
    events_->setObjectName("cbxEncEvent");
    for (int i = kFirstEncoderEvent; i < alerts::kFirstLocalAccessEvent; ++i) {
        const alerts::EventRow& row = alerts::kEventTable[size_t(i)];
        events_->addItem(Latin1(row.code) + QStringLiteral(" - ") + Latin1(row.name));
    }
    events_->setCurrentIndex(alerts::findEvent("RWT") - kFirstEncoderEvent);
    grid->addWidget(new QLabel(QStringLiteral("Event"), this), 1, 0);
    grid->addWidget(events_, 1, 1, 1, 3);

    // Read-only: the unit puts its own configured originator into the header,
    // so a choice here would change nothing that goes on air.
    originator_ = new QLineEdit(this);
    originator_->setObjectName("edEncOriginator");
    originator_->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("Originator"), this), 2, 0);
    grid->addWidget(originator_, 2, 1, 1, 3);

    hours_ = new QSpinBox(this);
    hours_->setObjectName("spnEncHours");
    hours_->setRange(0, alerts::kMaxDurationHours);
    minutes_ = new QComboBox(this);
    minutes_->setObjectName("cbxEncMinutes");
    minutes_->addItems({"00", "15", "30", "45"});
    minutes_->setCurrentIndex(1);
    auto* duration = new QHBoxLayout;
    duration->addWidget(hours_);
    duration->addWidget(new QLabel(QStringLiteral("Hours"), this));
    duration->addWidget(minutes_);
    duration->addWidget(new QLabel(QStringLiteral("Minutes"), this));
    duration->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("Duration"), this), 3, 0);
    grid->addLayout(duration, 3, 1, 1, 3);

    counties_ = new QListWidget(this);
    counties_->setObjectName("cbsEncCounties");
    grid->addWidget(new QLabel(QStringLiteral("Counties"), this), 4, 0, Qt::AlignTop);
    grid->addWidget(counties_, 4, 1, 1, 3);
    grid->setRowStretch(4, 1);

    header_ = new QLineEdit(this);
    header_->setObjectName("edEncHeader");
    header_->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("Header"), this), 5, 0);
    grid->addWidget(header_, 5, 1, 1, 3);

    btnEncUp_ = MakeButton("btnEncUp", "Send Event to\r\nthe Encoder", this);
    btnEOMencode_ = MakeButton("btnEOMencode", "Send EOM", this);
    btnEOMencode_->hide();
    close_ = MakeButton("btnEncClose", "Close", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnEncUp_);
    buttons->addWidget(btnEOMencode_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    grid->addLayout(buttons, 6, 0, 1, 4);

    connect(events_, &QComboBox::currentIndexChanged, this, &EncoderPanel::compose);
    connect(hours_, &QSpinBox::valueChanged, this, &EncoderPanel::compose);
    connect(minutes_, &QComboBox::currentIndexChanged, this, &EncoderPanel::compose);
    connect(counties_, &QListWidget::itemChanged, this, &EncoderPanel::countyChanged);
    connect(btnEncUp_, &QPushButton::clicked, this, &EncoderPanel::sendEvent);
    connect(btnEOMencode_, &QPushButton::clicked, this, &EncoderPanel::sendEom);
    connect(close_, &QPushButton::clicked, this, &QWidget::hide);
    showOriginator();
    compose();
}

void EncoderPanel::open()
{
    loadCounties();
    show();
    raise();
}

void EncoderPanel::setDebugMode(bool on) { btnEOMencode_->setVisible(on); }

void EncoderPanel::showOriginator()
{
    const std::string code = config::system_info::originator(c_.tool.image().record(config::Section::SystemConfig));
    const alerts::OriginatorRow* row = alerts::findOriginator(code);
    originator_->setText(row ? Latin1(row->code) + QStringLiteral(" - ") + Latin1(row->name) : Latin1(code));
}

void EncoderPanel::loadCounties()
{
    showOriginator();
    const auto table = c_.tool.image().record(config::Section::CountyTable);
    std::vector<uint32_t> numbers;
    for (size_t i = 0; i < config::county_table::kEntryCount; ++i)
        if (config::county_table::inUse(table, i))
            numbers.push_back(config::county_table::locationNumber(table, i));
    std::vector<std::string> items = alerts::EncoderLocationItems(numbers);

    std::vector<std::string> wasChecked = alerts::CheckedItems(items_, checkedStates());
    applyingLimit_ = true;
    counties_->clear();
    for (const std::string& item : items) {
        auto* li = new QListWidgetItem(QString::fromStdString(item), counties_);
        li->setFlags(li->flags() | Qt::ItemIsUserCheckable);
        const bool keep = std::find(wasChecked.begin(), wasChecked.end(), item) != wasChecked.end();
        li->setCheckState(keep ? Qt::Checked : Qt::Unchecked);
    }
    applyingLimit_ = false;
    items_ = std::move(items);
    compose();
}

std::vector<bool> EncoderPanel::checkedStates() const
{
    std::vector<bool> checked(size_t(counties_->count()));
    for (int i = 0; i < counties_->count(); ++i)
        checked[size_t(i)] = counties_->item(i)->checkState() == Qt::Checked;
    return checked;
}

void EncoderPanel::countyChanged(QListWidgetItem* item)
{
    if (applyingLimit_)
        return;
    const int row = counties_->row(item);
    const auto limit = alerts::ApplyLocationLimit(checkedStates(), item->checkState() == Qt::Checked ? row : -1);
    applyingLimit_ = true;
    for (const int i : limit.uncheck)
        counties_->item(i)->setCheckState(Qt::Unchecked);
    applyingLimit_ = false;
    compose();
    if (limit.showMaximum)
        c_.host.message(Latin1(alerts::kMaxCountiesTitle), Latin1(alerts::kMaxCountiesMessage),
                        OperatorHost::Buttons::Ok, OperatorHost::Icon::Warning);
}

int EncoderPanel::minutesValue() const { return std::max(0, minutes_->currentIndex()) * kMinuteStep; }

std::string EncoderPanel::header() const
{
    const std::string event = events_->currentText().toStdString();
    return alerts::ComposeEncoderHeader(event, alerts::CheckedItems(items_, checkedStates()), hours_->value(),
                                        minutesValue());
}

void EncoderPanel::compose() { header_->setText(QString::fromStdString(header())); }

void EncoderPanel::sendEvent()
{
    const std::string h = header();
    const std::string problem = alerts::ValidateEncoderHeader(h, hours_->value(), minutesValue());
    if (!problem.empty()) {
        c_.host.message(QStringLiteral("Invalid EAS Message"), QString::fromStdString(problem),
                        OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
        return;
    }
    if (c_.beforeOperation)
        c_.beforeOperation();
    alerts::SendAlert(c_.link(), c_.password(), h, {c_.values().sendSwitches});
}

void EncoderPanel::sendEom()
{
    if (c_.beforeOperation)
        c_.beforeOperation();
    alerts::SendEom(c_.link(), c_.password(), {c_.values().sendSwitches});
}

}  // namespace tempesta::ui
