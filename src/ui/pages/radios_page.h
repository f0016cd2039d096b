#pragma once
// The Radios page: the board kind of each audio expansion and the band and
// station of its two radio receivers (AudioConfig, bytes 32-63). Every
// expansion and every receiver is one row of the window's ViewBinder; this
// class lays the controls out, re-shapes a receiver's panel for its band and
// keeps the receiver panels enabled only on a radio receiver board.
//
// A receiver's controls cannot show every stored station exactly (FM above
// 107.9 MHz): the stored band and station stay as they are until one of that
// receiver's controls is changed.
#include "ui/pages/config_page_context.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <span>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tempesta::ui {

// The receiver conversions, without a window.
namespace radios_view {

enum Band : int { kAm = 0, kFm = 1, kNoaa = 2 };

constexpr int kAmLowKhz = 520;
constexpr int kAmHighKhz = 1720;
constexpr int kAmStepKhz = 10;
constexpr int kFmLowMhz = 87;
constexpr int kFmHighMhz = 107;
// Station 0 of the FM band is 87.5 MHz, in tenths.
constexpr int kFmBaseTenths = 875;
constexpr int kNoaaChannels = 7;
inline constexpr const char* kKhzLabel = "KHz";
inline constexpr const char* kMhzLabel = "MHz";

// What a receiver's panel shows for a stored band and station: the AM box
// in kHz, or the whole MHz and the tenth, or the NOAA list's item.
struct Tuning {
    int band = kAm;
    int wide = kAmLowKhz;  // spnAM: kHz (AM) or whole MHz (FM)
    int tenth = 0;         // spnFM (FM)
    int channel = 0;       // cbxNOAA (NOAA)
    // Equal in what the band shows.
    bool sameAs(const Tuning& o) const;
};
Tuning tuningOf(uint8_t band, uint8_t station);
// The station byte of a tuning, FM taken as a byte (below 87.5 MHz it wraps,
// and the record's sanitize puts it back to station 0).
uint8_t stationOf(const Tuning& t);
// Station 0 of a band.
Tuning firstStation(int band);

}  // namespace radios_view

class RadiosPage : public QWidget {
    Q_OBJECT
public:
    RadiosPage(ConfigPageContext context, QWidget* parent = nullptr);

    // "Program Expansion Audio": the window sets what it does.
    std::function<void()> programRadios;

private:
    struct Receiver {
        QGroupBox* box = nullptr;
        QButtonGroup* bands = nullptr;
        std::array<QToolButton*, 3> bandButtons{};
        QSpinBox* wide = nullptr;   // spnAM
        QLabel* point = nullptr;    // between the MHz and the tenth
        QSpinBox* tenth = nullptr;  // spnFM
        QLabel* unit = nullptr;
        QComboBox* noaa = nullptr;  // cbxNOAA
    };

    QGroupBox* buildExpansion(int expansion);
    QGroupBox* buildReceiver(int index);
    void bindExpansion(int expansion);
    void bindReceiver(int index);

    // The panel's controls for a band, their values left to the caller;
    // change handlers silenced.
    void shape(Receiver& rx, int band);
    void display(Receiver& rx, const radios_view::Tuning& t);
    radios_view::Tuning tuning(const Receiver& rx) const;
    // A band button pressed: the panel takes the band's first station.
    void bandPressed(int index, int band);
    // A change of one of this page's own controls (the binder connects only
    // its boxes, lists and sliders).
    void edited(QWidget* control);
    void updateStates(config::Section s);

    ConfigPageContext c_;
    std::array<QGroupBox*, 2> expansions_{};
    std::array<QButtonGroup*, 2> boards_{};
    std::array<Receiver, 4> receivers_{};
    QPushButton* program_ = nullptr;
};

}  // namespace tempesta::ui
