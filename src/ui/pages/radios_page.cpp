#include "ui/pages/radios_page.h"

#include "config/audio_config.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tempesta::ui {

namespace radios_view {

bool Tuning::sameAs(const Tuning& o) const
{
    if (band != o.band)
        return false;
    switch (band) {
    case kAm:
        return wide == o.wide;
    case kFm:
        return wide == o.wide && tenth == o.tenth;
    default:
        return channel == o.channel;
    }
}

Tuning tuningOf(uint8_t band, uint8_t station)
{
    Tuning t;
    t.band = band <= kNoaa ? int(band) : int(kAm);
    switch (t.band) {
    case kAm:
        t.wide = std::clamp(kAmLowKhz + kAmStepKhz * station, kAmLowKhz, kAmHighKhz);
        break;
    case kFm: {
        const int tenths = std::clamp(kFmBaseTenths + station, kFmBaseTenths, kFmHighMhz * 10 + 9);
        t.wide = tenths / 10;
        t.tenth = tenths % 10;
        break;
    }
    default:
        t.channel = std::clamp(int(station), 0, kNoaaChannels - 1);
        break;
    }
    return t;
}

uint8_t stationOf(const Tuning& t)
{
    switch (t.band) {
    case kAm:
        return uint8_t((t.wide - kAmLowKhz) / kAmStepKhz);
    case kFm:
        return uint8_t(t.wide * 10 + t.tenth - kFmBaseTenths);
    default:
        return uint8_t(t.channel);
    }
}

Tuning firstStation(int band) { return tuningOf(uint8_t(band), 0); }

}  // namespace radios_view

namespace {

using config::Section;
namespace audio = config::audio_info;
using namespace radios_view;

constexpr size_t kEntry(int receiver) { return audio::kReceivers + size_t(receiver) * audio::kReceiverBytes; }

const char* const kBoardNames[] = {"Not Installed", "Baseband Audio Input Board", "Radio Receiver Board"};
constexpr int kRadioBoard = 2;
const char* const kBandNames[] = {"AM", "FM", "NOAA"};
const char* const kBandPrefixes[] = {"spdAM", "spdFM", "spdNOAA"};

QString numbered(const char* prefix, int n) { return QString::fromLatin1(prefix) + QString::number(n); }

}  // namespace

RadiosPage::RadiosPage(ConfigPageContext context, QWidget* parent) : QWidget(parent), c_(context)
{
    setObjectName("tab_radio_cfg");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    for (int e = 0; e < 2; ++e) {
        grid->addWidget(buildExpansion(e), 0, e);
        grid->addWidget(buildReceiver(2 * e), 1, e);
        grid->addWidget(buildReceiver(2 * e + 1), 2, e);
        grid->setColumnStretch(e, 1);
    }
    program_ = new QPushButton(QStringLiteral("Program Expansion Audio"), this);
    program_->setObjectName("btn_program_radio_config");
    connect(program_, &QPushButton::clicked, this, [this] {
        if (programRadios)
            programRadios();
    });
    grid->addWidget(program_, 3, 0, 1, 2, Qt::AlignLeft);
    grid->setRowStretch(4, 1);

    for (int e = 0; e < 2; ++e)
        bindExpansion(e);
    for (int i = 0; i < 4; ++i)
        bindReceiver(i);

    // The binder's hook is shared by every page: keep what was there.
    c_.binder.followUpdates(this, [this](Section s) { updateStates(s); });
    updateStates(Section::AudioConfig);
}

QGroupBox* RadiosPage::buildExpansion(int expansion)
{
    auto* g = new QGroupBox(QStringLiteral("Audio Expansion %1").arg(expansion + 1), this);
    g->setObjectName(numbered("radAudio", expansion + 1));
    auto* l = new QVBoxLayout(g);
    l->setContentsMargins(6, 4, 6, 4);
    l->setSpacing(2);
    auto* group = new QButtonGroup(g);
    for (int kind = 0; kind < 3; ++kind) {
        auto* r = new QRadioButton(QString::fromLatin1(kBoardNames[kind]), g);
        r->setObjectName(QStringLiteral("radAudio%1_%2").arg(expansion + 1).arg(kind));
        group->addButton(r, kind);
        l->addWidget(r);
    }
    group->button(0)->setChecked(true);
    connect(group, &QButtonGroup::idToggled, this, [this, g](int, bool checked) {
        if (checked)
            edited(g);
    });
    expansions_[size_t(expansion)] = g;
    boards_[size_t(expansion)] = group;
    return g;
}

QGroupBox* RadiosPage::buildReceiver(int index)
{
    Receiver& rx = receivers_[size_t(index)];
    const int n = index + 1;
    rx.box = new QGroupBox(QStringLiteral("Radio Receiver %1").arg(n), this);
    rx.box->setObjectName(numbered("grp_receiver", n));
    auto* l = new QGridLayout(rx.box);
    l->setContentsMargins(6, 4, 6, 4);
    l->setHorizontalSpacing(4);
    l->setVerticalSpacing(4);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    rx.bands = new QButtonGroup(rx.box);
    for (int band = 0; band < 3; ++band) {
        auto* b = new QToolButton(rx.box);
        b->setObjectName(numbered(kBandPrefixes[band], n));
        b->setText(QString::fromLatin1(kBandNames[band]));
        b->setCheckable(true);
        b->setMinimumWidth(52);
        rx.bands->addButton(b, band);
        rx.bandButtons[size_t(band)] = b;
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    rx.bandButtons[0]->setChecked(true);
    l->addLayout(buttons, 0, 0, 1, 5);

    rx.wide = new QSpinBox(rx.box);
    rx.wide->setObjectName(numbered("spnAM", n));
    rx.wide->setMinimumWidth(70);
    rx.point = new QLabel(QStringLiteral("."), rx.box);
    rx.point->setObjectName(numbered("lblPoint", n));
    rx.tenth = new QSpinBox(rx.box);
    rx.tenth->setObjectName(numbered("spnFM", n));
    rx.tenth->setRange(0, 9);
    rx.unit = new QLabel(QString::fromLatin1(kKhzLabel), rx.box);
    rx.unit->setObjectName(numbered("lblUnit", n));
    rx.unit->setContentsMargins(2, 0, 0, 0);
    rx.noaa = new QComboBox(rx.box);
    rx.noaa->setObjectName(numbered("cbxNOAA", n));
    for (int ch = 0; ch < kNoaaChannels; ++ch)
        rx.noaa->addItem(QStringLiteral("162.%1 MHz").arg(400 + 25 * ch));
    l->addWidget(rx.wide, 1, 0);
    l->addWidget(rx.point, 1, 1);
    l->addWidget(rx.tenth, 1, 2);
    l->addWidget(rx.unit, 1, 3);
    l->addWidget(rx.noaa, 1, 0, 1, 4);
    l->setColumnStretch(4, 1);
    // One row's height whichever band shows.
    l->setRowMinimumHeight(1, std::max(rx.wide->sizeHint().height(), rx.noaa->sizeHint().height()));

    connect(rx.bands, &QButtonGroup::idToggled, this, [this, index](int band, bool checked) {
        if (checked)
            bandPressed(index, band);
    });
    connect(rx.wide, &QSpinBox::valueChanged, this, [this, &rx] { edited(rx.wide); });
    connect(rx.tenth, &QSpinBox::valueChanged, this, [this, &rx] { edited(rx.tenth); });
    connect(rx.noaa, &QComboBox::currentIndexChanged, this, [this, &rx] { edited(rx.noaa); });
    shape(rx, kAm);
    return rx.box;
}

void RadiosPage::bindExpansion(int expansion)
{
    QButtonGroup* group = boards_[size_t(expansion)];
    const size_t first = kEntry(2 * expansion), second = kEntry(2 * expansion + 1);
    c_.binder.add({expansions_[size_t(expansion)], Section::AudioConfig,
                   [=](std::span<const uint8_t> r, QWidget*) {
                       // The buttons are not the row's control: silence them here.
                       const int kind = std::min<int>(r[first + audio::kReceiverBoard], kRadioBoard);
                       const QSignalBlocker block(group);
                       group->button(kind)->setChecked(true);
                   },
                   [=](QWidget*, std::span<uint8_t> r) {
                       // Both receivers of an expansion sit on its one board.
                       if (const int kind = group->checkedId(); kind >= 0) {
                           r[first + audio::kReceiverBoard] = uint8_t(kind);
                           r[second + audio::kReceiverBoard] = uint8_t(kind);
                       }
                   }});
}

void RadiosPage::bindReceiver(int index)
{
    Receiver& rx = receivers_[size_t(index)];
    const size_t entry = kEntry(index);
    auto stored = [entry](std::span<const uint8_t> r) {
        return tuningOf(r[entry + audio::kReceiverBand], r[entry + audio::kReceiverStation]);
    };
    c_.binder.add({rx.box, Section::AudioConfig,
                   [=, this, &rx](std::span<const uint8_t> r, QWidget*) { display(rx, stored(r)); },
                   [=, this, &rx](QWidget*, std::span<uint8_t> r) {
                       const Tuning t = tuning(rx);
                       if (t.sameAs(stored(r)))
                           return;
                       r[entry + audio::kReceiverBand] = uint8_t(t.band);
                       r[entry + audio::kReceiverStation] = stationOf(t);
                   }});
}

void RadiosPage::shape(Receiver& rx, int band)
{
    const QSignalBlocker b1(rx.wide), b2(rx.tenth), b3(rx.noaa);
    const bool tuned = band != kNoaa;
    if (band == kAm) {
        rx.wide->setRange(kAmLowKhz, kAmHighKhz);
        rx.wide->setSingleStep(kAmStepKhz);
    } else if (band == kFm) {
        rx.wide->setRange(kFmLowMhz, kFmHighMhz);
        rx.wide->setSingleStep(1);
    }
    rx.unit->setText(QString::fromLatin1(band == kAm ? kKhzLabel : kMhzLabel));
    rx.wide->setVisible(tuned);
    rx.unit->setVisible(tuned);
    rx.point->setVisible(band == kFm);
    rx.tenth->setVisible(band == kFm);
    rx.noaa->setVisible(!tuned);
}

void RadiosPage::display(Receiver& rx, const Tuning& t)
{
    {
        const QSignalBlocker block(rx.bands);
        rx.bandButtons[size_t(t.band)]->setChecked(true);
    }
    shape(rx, t.band);
    const QSignalBlocker b1(rx.wide), b2(rx.tenth), b3(rx.noaa);
    if (t.band == kNoaa) {
        rx.noaa->setCurrentIndex(t.channel);
    } else {
        rx.wide->setValue(t.wide);
        if (t.band == kFm)
            rx.tenth->setValue(t.tenth);
    }
}

Tuning RadiosPage::tuning(const Receiver& rx) const
{
    Tuning t;
    t.band = std::max(0, rx.bands->checkedId());
    t.wide = rx.wide->value();
    t.tenth = rx.tenth->value();
    t.channel = std::max(0, rx.noaa->currentIndex());
    return t;
}

void RadiosPage::bandPressed(int index, int band)
{
    const ViewBinder& b = c_.binder;
    if (b.filling() || (b.startingUp && b.startingUp()))
        return;
    Receiver& rx = receivers_[size_t(index)];
    // Another band's station number means nothing here: start at its first.
    display(rx, firstStation(band));
    edited(rx.bandButtons[size_t(band)]);
}

void RadiosPage::edited(QWidget* control)
{
    ViewBinder& b = c_.binder;
    if (b.filling() || (b.startingUp && b.startingUp()))
        return;
    if (b.beforeApply)
        b.beforeApply(control);
    b.apply(Section::AudioConfig);
}

void RadiosPage::updateStates(Section s)
{
    if (s != Section::AudioConfig)
        return;
    // A receiver is tuned only on a radio receiver board.
    for (int i = 0; i < 4; ++i)
        receivers_[size_t(i)].box->setEnabled(boards_[size_t(i / 2)]->checkedId() == kRadioBoard);
}

}  // namespace tempesta::ui
