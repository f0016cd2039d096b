// The Radios page and the audio levels group through the window's binder:
// record bytes shown in the controls, control edits written back byte for
// byte (sources, slider positions, tone numbers, the digital audio format,
// board kinds, AM/FM/NOAA stations and the receiver panels' shapes), a
// refresh and apply that leaves every byte alone, and the shared hooks kept.
#include "app/core/tool.h"
#include "config/audio_config.h"
#include "config/nic_config.h"
#include "link/operator_host.h"
#include "ui/pages/audio_levels_group.h"
#include "ui/pages/config_page_context.h"
#include "ui/pages/radios_page.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

#include "ui/page_layout_checks.h"

#include <functional>
#include <memory>
#include <vector>

using namespace tempesta;
using config::Section;
namespace audio = config::audio_info;
namespace nic = config::network_board;

namespace {

using Record = std::span<uint8_t>;
using Bytes = std::vector<uint8_t>;

// Stores v at byte offset off, lowest byte first, whatever the byte order of the host. 5500 is
// 0x157C, so it goes in as 7C 15 00 00, the same four bytes the edit cases below expect for that
// rate.
void put32(Record r, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[off + size_t(i)] = uint8_t(v >> (8 * i));
}

// Receiver entries start at byte 32, 8 bytes each: board, band, station.
constexpr size_t entry(int receiver) { return 32 + 8 * size_t(receiver - 1); }
// Writes the kind into the board byte of both receivers of one expansion. Expansion 1 holds
// receivers 1 and 2, at bytes 32 and 40; expansion 2 holds receivers 3 and 4, at bytes 48 and 56.
// Both must agree, because the page offers one choice for the pair. In the cases below 0 is no
// board, 1 a baseband board and 2 a radio receiver board.
void board(Record r, int expansion, uint8_t kind)
{
    r[entry(2 * expansion - 1)] = kind;
    r[entry(2 * expansion)] = kind;
}
// Sets band and station and leaves the board byte alone, so it can run before or after board().
// Band 0 is AM, 1 is FM and 2 is NOAA. The station counts steps from the bottom of its band: AM is
// 520 kHz plus 10 kHz a step, so 48 is 1000 kHz; FM is 87.5 MHz plus 0.1 MHz a step, so 140 is
// 101.5 MHz; for NOAA it is the index in the list.
void tune(Record r, int receiver, uint8_t band, uint8_t station)
{
    r[entry(receiver) + 1] = band;
    r[entry(receiver) + 2] = station;
}

// Bytes expected at an offset once an edit is done. A case lists one Patch for each stretch that
// changes, and whatever it leaves out must stay as it was.
struct Patch {
    size_t offset;
    Bytes bytes;
};
// "name" is the control's value, "name.visible" / ".enabled" / ".min" /
// ".max" its state.
using States = std::vector<std::pair<const char*, QVariant>>;

// Holds a tool over a temporary folder, the binder on the tool's image, and the page and group
// under test, without the main window. Member order matters: the binder is built from the tool's
// image, and the page and group come last so that they are destroyed before the binder, tool and
// host they were given.
class RadiosPageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    link::ScriptedHost host;
    app::Tool tool{app::Workspace::at(dir.path())};
    ui::ViewBinder binder{tool.image()};
    std::unique_ptr<ui::RadiosPage> page;
    std::unique_ptr<ui::AudioLevelsGroup> group;
    // Hooks another page installed first; these must keep calling them.
    int earlierBefore = 0, earlierAfter = 0;

    // The counting hooks go in before the page and the group are built, since these take over the
    // binder's hooks in their constructors and have to pass calls on to what they found. Assigned
    // afterwards, the counters would replace the hooks of the page and the group instead of
    // sitting behind them.
    void SetUp() override
    {
        binder.beforeApply = [this](QWidget*) { ++earlierBefore; };
        binder.afterUpdate = [this](Section) { ++earlierAfter; };
        const ui::ConfigPageContext c{tool, binder, host};
        page = std::make_unique<ui::RadiosPage>(c, nullptr);
        group = std::make_unique<ui::AudioLevelsGroup>(c, nullptr);
    }

    // Gives a view into the image, not a copy. Writing through it changes the record directly,
    // without any control and without setting a changed mark, which is what lets the tests prepare
    // records unnoticed.
    Record rec(Section s) { return tool.image().record(s); }
    // Takes a copy, so that it keeps the old bytes while edits go on changing the live record.
    Bytes bytesOf(Section s) { return Bytes(rec(s).begin(), rec(s).end()); }

    // Looks in the page first and then in the audio levels group, so tests can name a control
    // without knowing which of the two owns it. A missing name, or a control of another type than
    // T, is reported with the name; EXPECT is used because ASSERT cannot return from a function
    // that yields a value.
    template <class T = QWidget>
    T* control(const QString& name)
    {
        T* w = page->findChild<T*>(name);
        if (!w)
            w = group->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    // Turns a key from a States list into the value to compare. "spnAM1" reads the box's number
    // and "spnAM1.max" its upper limit. A missing control, or a limit asked of something that is
    // not a spin box, gives an invalid QVariant, which matches none of the expected values.
    QVariant state(const QString& key)
    {
        const QStringList parts = key.split('.');
        QWidget* w = control(parts[0]);
        if (!w)
            return {};
        if (parts.size() > 1) {
            // isVisible() would be false for everything here, since the page is not shown in these
            // tests. isHidden() tells whether the control itself was hidden, whatever its parents
            // do.
            if (parts[1] == "visible")
                return !w->isHidden();
            // Counts the parents in: a control inside a disabled group box reads as disabled too.
            if (parts[1] == "enabled")
                return w->isEnabled();
            auto* b = qobject_cast<QSpinBox*>(w);
            if (!b)
                return {};
            // Any suffix other than those tested above and "min" is read as the maximum, so a
            // misspelt one would compare against the upper limit.
            return parts[1] == "min" ? b->minimum() : b->maximum();
        }
        if (auto* b = qobject_cast<QSpinBox*>(w))
            return b->value();
        if (auto* c = qobject_cast<QComboBox*>(w))
            return c->currentIndex();
        if (auto* x = qobject_cast<QAbstractButton*>(w))
            return x->isChecked();
        if (auto* s = qobject_cast<QSlider*>(w))
            return s->value();
        // Labels come back as text, so their expected values are written as strings, "100" and not
        // 100. A QVariant made from a string literal holds a QString, and the two compare equal.
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        return {};
    }

    // Goes on after a mismatch, and names both the case and the key, so one run shows every
    // control that is off.
    void expectStates(const States& expected, const char* what)
    {
        for (const auto& [key, value] : expected)
            EXPECT_EQ(state(key), value) << what << ": " << key;
    }

    // Prepares a section as if it had just been read: bytes first, then the controls from the
    // bytes, then the changed mark dropped. The mark goes last so that one found later comes from
    // what the test did after loading.
    void load(Section s, const std::function<void(Record)>& prep)
    {
        // An empty function means the defaults are shown as they are.
        if (prep)
            prep(rec(s));
        binder.refresh(s);
        tool.image().clearChanged(s);
    }

    // Qt emits valueChanged for a value set from code just as for a dragged handle, but not when
    // the value is the one already there. An edit case therefore has to start from another value
    // than the one it sets.
    void slide(const char* n, int v) { control<QSlider>(n)->setValue(v); }
    // QSpinBox pulls the number into its current range first, so the band has to fit the number:
    // 101 can be entered in spnAM1 while the panel shows FM (87 to 107), not while it shows AM
    // (520 to 1720).
    void spin(const char* n, int v) { control<QSpinBox>(n)->setValue(v); }
    void item(const char* n, int i) { control<QComboBox>(n)->setCurrentIndex(i); }
    // click() does nothing on a disabled button. Cases that press a band button need a radio
    // receiver board on that expansion first, or the press would go nowhere.
    void press(const char* n) { control<QAbstractButton>(n)->click(); }
};

// Both expansions on radio receiver boards, so that every receiver panel
// takes edits.
void radioBoards(Record r)
{
    // Bands and stations are left at their defaults. The AM cases that use this alone rely on the
    // default band being AM, since they expect the station byte and no band byte to change.
    board(r, 1, 2);
    board(r, 2, 2);
}

// Runs from record to controls. Each case starts again from the defaults, so what it does not set
// cannot come from the case before it.
TEST_F(RadiosPageTest, RecordsShowInTheControls)
{
    struct Case {
        const char* what;
        Section section;
        std::function<void(Record)> prep;
        States expect;
    };
    const Case cases[] = {
        {"telephone to the speaker, microphone to the output",
         Section::AudioConfig,
         [](Record r) {
             // The two source lists differ. Both start with six channels, codes 0 to 5 at the same
             // indexes. The speaker list then has the telephone (code 7) at 6 and DSP (code 15) at
             // 7; the output list has the microphone (code 6) at 6, the telephone at 7 and DSP at
             // 8. Index 6 therefore means a different source in each.
             r[audio::kSpeakerSource] = 7;
             r[audio::kOutputSource] = 6;
         },
         {{"cboSpkrSrc", 6}, {"cboAudioSrc", 6}}},
        {"DSP to both",
         Section::AudioConfig,
         [](Record r) {
             r[audio::kSpeakerSource] = 15;
             r[audio::kOutputSource] = 15;
         },
         {{"cboSpkrSrc", 7}, {"cboAudioSrc", 8}}},
        {"channel 3 and telephone",
         Section::AudioConfig,
         [](Record r) {
             r[audio::kSpeakerSource] = 2;
             r[audio::kOutputSource] = 7;
         },
         {{"cboSpkrSrc", 2}, {"cboAudioSrc", 7}}},
        {"volumes at their ends and between",
         Section::AudioConfig,
         [](Record r) {
             // Slider positions run from a negative bottom up to 0. These three volumes show as
             // byte minus 31, so 20 gives -11. The AES/EBU amplitude shows as byte minus 32 and
             // its slider ends at 0, so 32 gives 0, 16 gives -16, and 48 would give 16 but stops
             // at 0.
             r[audio::kSpeakerVolume] = 31;
             r[audio::kBalancedVolume] = 0;
             r[audio::kTelephoneVolume] = 20;
             r[audio::kAesEbuAmplitude] = 32;
         },
         {{"volSpkr", 0}, {"volAudio", -31}, {"volume_telephone", -11}, {"volume_aes", 0}}},
        {"AES/EBU at 16, 24 and out of the slider's reach",
         Section::AudioConfig,
         [](Record r) { r[audio::kAesEbuAmplitude] = 16; },
         {{"volume_aes", -16}}},
        {"AES/EBU 24", Section::AudioConfig, [](Record r) { r[audio::kAesEbuAmplitude] = 24; }, {{"volume_aes", -8}}},
        {"AES/EBU 48 shows at the top",
         Section::AudioConfig,
         [](Record r) { r[audio::kAesEbuAmplitude] = 48; },
         {{"volume_aes", 0}}},
        {"tone levels and their numbers",
         Section::AudioConfig,
         [](Record r) {
             // Tone levels are negated, not shifted: byte 100 puts the slider at -100 and byte 0
             // puts it at the top. The label beside it shows the byte itself, without the sign.
             r[audio::kTone853Level] = 100;
             r[audio::kTone960Level] = 0;
             r[audio::kFskSpaceLevel] = 127;
             r[audio::kFskMarkLevel] = 5;
         },
         {{"vol853", -100},
          {"lblVol853", "100"},
          {"vol960", 0},
          {"lblVol960", "0"},
          {"vol1562", -127},
          {"lblVol1562", "127"},
          {"vol2083", -5},
          {"lblVol2083", "5"}}},
        {"digital audio: 8 bits, 5500 Hz, full volume",
         Section::NetworkBoardConfig,
         [](Record r) {
             // The sample size is stored as 1 or 2 and listed at index 0 or 1. The digital volume
             // is negated like the tone levels, so 512 is the slider's bottom and 0 its top.
             put32(r, nic::kSampleSize, 1);
             put32(r, nic::kSampleRate, 5500);
             put32(r, nic::kVolume, 512);
         },
         {{"cbxWavSampleSize", 0}, {"cbxWavSampleRate", 0}, {"volDIG", -512}}},
        {"digital audio: 16 bits, 8000 Hz, silent",
         Section::NetworkBoardConfig,
         [](Record r) {
             // The rate list has two entries, 5500 Hz and 8000 Hz. The two cases after this one
             // show where rates in between go: 6000 still counts as 5500 and 7000 already as 8000.
             put32(r, nic::kSampleSize, 2);
             put32(r, nic::kSampleRate, 8000);
             put32(r, nic::kVolume, 0);
         },
         {{"cbxWavSampleSize", 1}, {"cbxWavSampleRate", 1}, {"volDIG", 0}}},
        {"6000 Hz shows as 5500, 7000 Hz as 8000",
         Section::NetworkBoardConfig,
         [](Record r) { put32(r, nic::kSampleRate, 6000); },
         {{"cbxWavSampleRate", 0}}},
        {"7000 Hz",
         Section::NetworkBoardConfig,
         [](Record r) { put32(r, nic::kSampleRate, 7000); },
         {{"cbxWavSampleRate", 1}}},
        {"AM 1000 kHz and FM 87.5 MHz on expansion 1",
         Section::AudioConfig,
         [](Record r) {
             // AM station 48 is 520 + 480 = 1000 kHz. An FM frequency is split over two boxes,
             // whole MHz in spnAM and tenths in spnFM, so 87.5 shows as 87 and 5. That is why the
             // limits of spnAM depend on the band. Expansion 2 is left without a board, which
             // keeps receiver 3 disabled.
             board(r, 1, 2);
             tune(r, 1, 0, 48);
             tune(r, 2, 1, 0);
         },
         {{"radAudio1_2", true},
          {"radAudio2_0", true},
          {"grp_receiver1.enabled", true},
          {"grp_receiver2.enabled", true},
          {"grp_receiver3.enabled", false},
          {"spdAM1", true},
          {"spdFM1", false},
          {"spnAM1", 1000},
          {"spnAM1.min", 520},
          {"spnAM1.max", 1720},
          {"spnAM1.visible", true},
          {"spnFM1.visible", false},
          {"cbxNOAA1.visible", false},
          {"lblUnit1", "KHz"},
          {"spdFM2", true},
          {"spnAM2", 87},
          {"spnFM2", 5},
          {"spnAM2.min", 87},
          {"spnAM2.max", 107},
          {"spnFM2.visible", true},
          {"lblUnit2", "MHz"},
          {"cbxNOAA2.visible", false}}},
        {"NOAA 162.550 and FM 107.9 on a baseband board",
         Section::AudioConfig,
         [](Record r) {
             // A baseband board has no receivers to tune, so both panels are disabled, yet they
             // still show the band and station held in the record. FM station 204 is 87.5 + 20.4 =
             // 107.9 MHz. NOAA needs neither number boxes nor a unit, so these are hidden.
             board(r, 2, 1);
             tune(r, 3, 2, 6);
             tune(r, 4, 1, 204);
         },
         {{"radAudio2_1", true},
          {"grp_receiver3.enabled", false},
          {"grp_receiver4.enabled", false},
          {"spdNOAA3", true},
          {"cbxNOAA3", 6},
          {"cbxNOAA3.visible", true},
          {"spnAM3.visible", false},
          {"spnFM3.visible", false},
          {"lblUnit3.visible", false},
          {"spnAM4", 107},
          {"spnFM4", 9}}},
        {"AM 1720 kHz, FM 97.5 and 108.0 MHz",
         Section::AudioConfig,
         [](Record r) {
             // Station 120 is 520 + 1200 = 1720 kHz, the top of AM, and 100 is 87.5 + 10 = 97.5
             // MHz. Station 205 would be 108.0 MHz, one step past what the boxes reach, so it
             // shows as 107.9.
             tune(r, 1, 0, 120);
             tune(r, 2, 1, 100);
             tune(r, 3, 1, 205);
         },
         {{"spnAM1", 1720}, {"spnAM2", 97}, {"spnFM2", 5}, {"spnAM3", 107}, {"spnFM3", 9}}},
    };
    for (const Case& c : cases) {
        tool.image().setAllDefaults();
        load(c.section, c.prep);
        expectStates(c.expect, c.what);
        EXPECT_FALSE(tool.image().changed(c.section)) << c.what;
    }
}

// Runs from controls to record. Comparing the whole record, not just the edited field, also
// catches an edit that disturbs a neighbouring byte.
TEST_F(RadiosPageTest, EditsWriteTheRecord)
{
    struct Case {
        const char* what;
        Section section;
        std::function<void(Record)> prep;
        std::function<void()> edit;
        std::vector<Patch> bytes;  // the record after the edit: as before, these bytes changed
        // Controls to check after the edit; cases without an entry here check the bytes and the
        // mark alone.
        States after = {};
    };
    const Case cases[] = {
        // Sources (both 15 by default).
        {"speaker from the telephone",
         Section::AudioConfig,
         {},
         [&] { item("cboSpkrSrc", 6); },
         {{audio::kSpeakerSource, {7}}}},
        {"speaker from channel 6",
         Section::AudioConfig,
         {},
         [&] { item("cboSpkrSrc", 5); },
         {{audio::kSpeakerSource, {5}}}},
        {"speaker back to DSP",
         Section::AudioConfig,
         [](Record r) { r[audio::kSpeakerSource] = 0; },
         [&] { item("cboSpkrSrc", 7); },
         {{audio::kSpeakerSource, {15}}}},
        {"output from the microphone",
         Section::AudioConfig,
         {},
         [&] { item("cboAudioSrc", 6); },
         {{audio::kOutputSource, {6}}}},
        {"output from the telephone",
         Section::AudioConfig,
         {},
         [&] { item("cboAudioSrc", 7); },
         {{audio::kOutputSource, {7}}}},
        {"output back to DSP",
         Section::AudioConfig,
         [](Record r) { r[audio::kOutputSource] = 1; },
         [&] { item("cboAudioSrc", 8); },
         {{audio::kOutputSource, {15}}}},
        // Volumes: the slider's top is 31, its bottom 0.
        {"speaker slider at the top",
         Section::AudioConfig,
         {},
         [&] { slide("volSpkr", 0); },
         {{audio::kSpeakerVolume, {31}}}},
        {"speaker slider at the bottom",
         Section::AudioConfig,
         {},
         [&] { slide("volSpkr", -31); },
         {{audio::kSpeakerVolume, {0}}}},
        {"output volume", Section::AudioConfig, {}, [&] { slide("volAudio", -10); }, {{audio::kBalancedVolume, {21}}}},
        {"telephone volume",
         Section::AudioConfig,
         {},
         [&] { slide("volume_telephone", -1); },
         {{audio::kTelephoneVolume, {30}}}},
        {"AES/EBU at the top",
         Section::AudioConfig,
         {},
         [&] { slide("volume_aes", 0); },
         {{audio::kAesEbuAmplitude, {32}}}},
        {"AES/EBU at the bottom",
         Section::AudioConfig,
         {},
         [&] { slide("volume_aes", -16); },
         {{audio::kAesEbuAmplitude, {16}}}},
        {"AES/EBU moved from 40",
         Section::AudioConfig,
         [](Record r) { r[audio::kAesEbuAmplitude] = 40; },
         [&] { slide("volume_aes", -5); },
         {{audio::kAesEbuAmplitude, {27}}}},
        {"853 Hz at the bottom",
         Section::AudioConfig,
         {},
         [&] { slide("vol853", -127); },
         {{audio::kTone853Level, {127}}},
         {{"lblVol853", "127"}}},
        {"960 Hz at the top",
         Section::AudioConfig,
         {},
         [&] { slide("vol960", 0); },
         {{audio::kTone960Level, {0}}},
         {{"lblVol960", "0"}}},
        {"1562.5 Hz",
         Section::AudioConfig,
         {},
         [&] { slide("vol1562", -60); },
         {{audio::kFskSpaceLevel, {60}}},
         {{"lblVol1562", "60"}}},
        {"2083.3 Hz",
         Section::AudioConfig,
         {},
         [&] { slide("vol2083", -1); },
         {{audio::kFskMarkLevel, {1}}},
         {{"lblVol2083", "1"}}},
        {"values no control reaches stay when another moves",
         Section::AudioConfig,
         [](Record r) {
             // Neither value can be read back from its control: 40 shows at the slider's top,
             // which stands for 32, and station 205 shows as 107.9 MHz, which is 204. Moving the
             // speaker slider must write 31 - 1 = 30 and not carry those shown values into the
             // record along with it.
             r[audio::kAesEbuAmplitude] = 40;
             board(r, 1, 2);
             tune(r, 1, 1, 205);
         },
         [&] { slide("volSpkr", -1); },
         {{audio::kSpeakerVolume, {30}}}},
        // Digital audio files (defaults 8000 Hz, 16 bits).
        {"digital volume at the bottom",
         Section::NetworkBoardConfig,
         {},
         [&] { slide("volDIG", -512); },
         {{nic::kVolume, {0x00, 0x02, 0, 0}}}},
        {"digital volume 300",
         Section::NetworkBoardConfig,
         {},
         [&] { slide("volDIG", -300); },
         {{nic::kVolume, {0x2C, 0x01, 0, 0}}}},
        {"digital volume at the top",
         Section::NetworkBoardConfig,
         {},
         [&] { slide("volDIG", 0); },
         {{nic::kVolume, {0, 0, 0, 0}}}},
        {"8 bits",
         Section::NetworkBoardConfig,
         {},
         [&] { item("cbxWavSampleSize", 0); },
         {{nic::kSampleSize, {1, 0, 0, 0}}}},
        {"16 bits",
         Section::NetworkBoardConfig,
         [](Record r) { put32(r, nic::kSampleSize, 1); },
         [&] { item("cbxWavSampleSize", 1); },
         {{nic::kSampleSize, {2, 0, 0, 0}}}},
        {"5500 Hz",
         Section::NetworkBoardConfig,
         {},
         [&] { item("cbxWavSampleRate", 0); },
         {{nic::kSampleRate, {0x7C, 0x15, 0, 0}}}},
        {"8000 Hz from 6000",
         Section::NetworkBoardConfig,
         [](Record r) { put32(r, nic::kSampleRate, 6000); },
         [&] { item("cbxWavSampleRate", 1); },
         {{nic::kSampleRate, {0x40, 0x1F, 0, 0}}}},
        {"6000 Hz stays when the size changes",
         Section::NetworkBoardConfig,
         [](Record r) { put32(r, nic::kSampleRate, 6000); },
         [&] { item("cbxWavSampleSize", 0); },
         {{nic::kSampleSize, {1, 0, 0, 0}}}},
        // Board kinds: one choice for both receivers of an expansion.
        {"expansion 1 a radio receiver board",
         Section::AudioConfig,
         {},
         [&] { press("radAudio1_2"); },
         {{entry(1), {2}}, {entry(2), {2}}},
         {{"grp_receiver1.enabled", true}, {"grp_receiver3.enabled", false}}},
        {"expansion 2 a baseband board",
         Section::AudioConfig,
         {},
         [&] { press("radAudio2_1"); },
         {{entry(3), {1}}, {entry(4), {1}}},
         {{"grp_receiver4.enabled", false}}},
        {"expansion 1 removed",
         Section::AudioConfig,
         radioBoards,
         [&] { press("radAudio1_0"); },
         {{entry(1), {0}}, {entry(2), {0}}},
         {{"grp_receiver2.enabled", false}, {"grp_receiver3.enabled", true}}},
        // Bands re-shape the panel and start at their first station.
        {"FM pressed",
         Section::AudioConfig,
         [](Record r) {
             // The board has to be there for the button to take the press. The band byte becomes 1
             // and the station byte goes from 48 to 0 in the same edit, because 48 steps in AM
             // mean nothing in FM. The boxes then show 87 and 5 for the first FM station.
             radioBoards(r);
             tune(r, 1, 0, 48);
         },
         [&] { press("spdFM1"); },
         {{entry(1) + 1, {1, 0}}},
         {{"spnAM1", 87},
          {"spnFM1", 5},
          {"spnAM1.min", 87},
          {"spnAM1.max", 107},
          {"spnFM1.visible", true},
          {"lblUnit1", "MHz"},
          {"cbxNOAA1.visible", false}}},
        {"NOAA pressed",
         Section::AudioConfig,
         [](Record r) {
             // Station 100 is beyond the NOAA list, so a station kept across the band change would
             // have no entry to show. The press puts 2 and 0 into bytes 41 and 42.
             radioBoards(r);
             tune(r, 2, 1, 100);
         },
         [&] { press("spdNOAA2"); },
         {{entry(2) + 1, {2, 0}}},
         {{"cbxNOAA2", 0},
          {"cbxNOAA2.visible", true},
          {"spnAM2.visible", false},
          {"spnFM2.visible", false},
          {"lblUnit2.visible", false}}},
        {"AM pressed",
         Section::AudioConfig,
         [](Record r) {
             // Starting from NOAA checks that the number box and the unit come back after being
             // hidden, with the AM limits of 520 to 1720 in place.
             radioBoards(r);
             tune(r, 3, 2, 5);
         },
         [&] { press("spdAM3"); },
         {{entry(3) + 1, {0, 0}}},
         {{"spnAM3", 520},
          {"spnAM3.min", 520},
          {"spnAM3.max", 1720},
          {"spnAM3.visible", true},
          {"spnFM3.visible", false},
          {"lblUnit3", "KHz"},
          {"cbxNOAA3.visible", false}}},
        {"the band already pressed changes nothing",
         Section::AudioConfig,
         [](Record r) {
             // Pressing the checked band must not count as a band change, or station 48 would fall
             // back to 0 and 1000 kHz to 520. The empty patch list also makes the loop expect no
             // changed mark.
             radioBoards(r);
             tune(r, 4, 0, 48);
         },
         [&] { press("spdAM4"); },
         {},
         {{"spnAM4", 1000}}},
        // Stations.
        {"AM 1000 kHz", Section::AudioConfig, radioBoards, [&] { spin("spnAM1", 1000); }, {{entry(1) + 2, {48}}}},
        {"AM 1720 kHz", Section::AudioConfig, radioBoards, [&] { spin("spnAM4", 1720); }, {{entry(4) + 2, {120}}}},
        {"AM 1005 kHz is 1000",
         Section::AudioConfig,
         radioBoards,
         [&] { spin("spnAM2", 1005); },
         {{entry(2) + 2, {48}}},
         {{"spnAM2", 1000}}},
        {"FM 101.5 MHz",
         Section::AudioConfig,
         [](Record r) {
             // FM is set first so that the box accepts 101. The tenths stay at 5 from 87.5, and
             // (101.5 - 87.5) / 0.1 gives station 140.
             radioBoards(r);
             tune(r, 1, 1, 0);
         },
         [&] { spin("spnAM1", 101); },
         {{entry(1) + 2, {140}}}},
        {"FM 107.9 MHz",
         Section::AudioConfig,
         [](Record r) {
             radioBoards(r);
             tune(r, 2, 1, 0);
         },
         [&] {
             // Two edits, each written on its own: the first reaches 107.5 MHz, station 200, and
             // the second 107.9 MHz, station 204. The record is compared after both.
             spin("spnAM2", 107);
             spin("spnFM2", 9);
         },
         {{entry(2) + 2, {204}}}},
        {"FM 87.3 MHz is below the band: back to 87.5",
         Section::AudioConfig,
         [](Record r) {
             // With 87 in the whole box, tenths of 3 would be 87.3 MHz, station -2, which the byte
             // cannot hold. The box returns to 5, station 0 stays, and no change is marked.
             radioBoards(r);
             tune(r, 3, 1, 0);
         },
         [&] { spin("spnFM3", 3); },
         {},
         {{"spnAM3", 87}, {"spnFM3", 5}}},
        {"NOAA 162.500 MHz",
         Section::AudioConfig,
         [](Record r) {
             // The list index is the station number, so entry 4 goes unchanged into byte 58, the
             // third byte of receiver 4's entry.
             radioBoards(r);
             tune(r, 4, 2, 0);
         },
         [&] { item("cbxNOAA4", 4); },
         {{entry(4) + 2, {4}}}},
    };
    for (const Case& c : cases) {
        tool.image().setAllDefaults();
        // Both sections are loaded for every case, the one not under test with its defaults, so
        // that its controls do not keep positions from an earlier case.
        load(Section::AudioConfig, c.section == Section::AudioConfig ? c.prep : nullptr);
        load(Section::NetworkBoardConfig, c.section == Section::NetworkBoardConfig ? c.prep : nullptr);
        // Taken after the preparation and before the edit, so the patches below are laid over the
        // very bytes the edit starts from.
        Bytes expected = bytesOf(c.section);
        for (const Patch& p : c.bytes)
            std::copy(p.bytes.begin(), p.bytes.end(), expected.begin() + std::ptrdiff_t(p.offset));
        c.edit();
        EXPECT_EQ(bytesOf(c.section), expected) << c.what;
        // The mark follows the bytes: a case without patches must leave the section unmarked.
        EXPECT_EQ(tool.image().changed(c.section), !c.bytes.empty()) << c.what;
        expectStates(c.after, c.what);
    }
}

// Guards records holding values the controls can only approximate. If apply wrote back what the
// controls show, opening and applying a page would alter settings nobody touched.
TEST_F(RadiosPageTest, RefreshAndApplyWithoutAnEditChangeNothing)
{
    // Every shown field away from its default, including values the
    // controls cannot give back exactly.
    const std::function<void(Record)> audioRecords[] = {
        [](Record r) {
            // Fills bytes 0 to 10, well below the receiver entries at 32, so the board and tune
            // calls after it do not overlap this block.
            const uint8_t general[] = {7, 6, 0, 31, 127, 0, 1, 126, 13, 3, 10};
            std::copy(std::begin(general), std::end(general), r.begin());
            board(r, 1, 2);
            tune(r, 1, 1, 205);  // 108.0 MHz, beyond the boxes
            tune(r, 2, 0, 120);
            board(r, 2, 1);
            tune(r, 3, 2, 6);  // bands kept on a board without receivers
            tune(r, 4, 1, 17);
        },
        [](Record r) {
            // Amplitude 48 shows at the slider's top, so writing the slider back would turn it
            // into 32.
            r[audio::kSpeakerSource] = 3;
            r[audio::kOutputSource] = 15;
            r[audio::kAesEbuAmplitude] = 48;
            board(r, 2, 2);
            tune(r, 3, 0, 1);
            tune(r, 4, 2, 3);
        },
    };
    const std::function<void(Record)> boardRecords[] = {
        [](Record r) {
            // Shown as 5500 Hz in the list; writing the list entry back would lose the 6000.
            put32(r, nic::kSampleRate, 6000);
            put32(r, nic::kSampleSize, 1);
            put32(r, nic::kVolume, 7);
        },
        [](Record r) {
            // One below a listed rate, so even the smallest rounding on the way back would show.
            put32(r, nic::kSampleRate, 7999);
            put32(r, nic::kVolume, 512);
        },
    };
    // The two arrays are paired by index and the loop runs over the first, so a record added to
    // one needs a partner in the other.
    for (size_t i = 0; i < std::size(audioRecords); ++i) {
        tool.image().setAllDefaults();
        // Cleared before the records are written. Those writes go straight to the bytes and set no
        // flag, so one found at the end was set by the refresh or by an apply.
        tool.image().setUnsavedChanges(false);
        audioRecords[i](rec(Section::AudioConfig));
        boardRecords[i](rec(Section::NetworkBoardConfig));
        const Bytes audioBefore = bytesOf(Section::AudioConfig);
        const Bytes boardBefore = bytesOf(Section::NetworkBoardConfig);
        binder.refreshAll();
        // No control was touched, so nothing has triggered a write yet; apply is called by hand to
        // run the path from controls to record.
        binder.apply(Section::AudioConfig);
        binder.apply(Section::NetworkBoardConfig);
        EXPECT_EQ(bytesOf(Section::AudioConfig), audioBefore) << i;
        EXPECT_EQ(bytesOf(Section::NetworkBoardConfig), boardBefore) << i;
        EXPECT_FALSE(tool.image().changed(Section::AudioConfig)) << i;
        EXPECT_FALSE(tool.image().changed(Section::NetworkBoardConfig)) << i;
        EXPECT_FALSE(tool.image().unsavedChanges()) << i;
    }
}

TEST_F(RadiosPageTest, EditsKeepTheEarlierHooksAndShowTheStrip)
{
    struct Case {
        const char* what;
        std::function<void()> edit;
        Section marked;
    };
    // Edits from both the page and the group, over both sections, because each of the two hooks
    // into the same binder.
    const Case cases[] = {
        {"band button", [&] { press("spdFM1"); }, Section::AudioConfig},
        {"board kind", [&] { press("radAudio2_1"); }, Section::AudioConfig},
        {"station box", [&] { spin("spnAM1", 600); }, Section::AudioConfig},
        {"tone slider", [&] { slide("vol960", -3); }, Section::AudioConfig},
        {"digital volume", [&] { slide("volDIG", -3); }, Section::NetworkBoardConfig},
    };
    for (const Case& c : cases) {
        tool.image().setAllDefaults();
        // Makes the band button and the station box of receiver 1 usable. The band stays at its
        // default, AM, so pressing FM is a real change and 600 lies within the box's limits.
        radioBoards(rec(Section::AudioConfig));
        binder.refreshAll();
        tool.image().clearChanged(Section::AudioConfig);
        tool.image().clearChanged(Section::NetworkBoardConfig);
        tool.image().setUnsavedChanges(false);
        // The counters run on through the whole test and a refresh may move them too, so they are
        // read after the refresh and compared by difference.
        const int before = earlierBefore, after = earlierAfter;
        // Created after the refresh, so it records signals from the edit alone.
        QSignalSpy spy(&binder, &ui::ViewBinder::sectionChanged);
        c.edit();
        EXPECT_TRUE(tool.image().changed(c.marked)) << c.what;
        EXPECT_TRUE(tool.image().unsavedChanges()) << c.what;
        // One edit gives one signal, even for a band button that resets several boxes as it goes.
        // ASSERT stops here because the next lines read the first entry.
        ASSERT_EQ(spy.count(), 1) << c.what;
        EXPECT_EQ(spy.at(0).at(0).value<Section>(), c.marked) << c.what;
        EXPECT_TRUE(spy.at(0).at(1).toBool()) << c.what;
        // Exactly one more call: zero would mean the page or the group dropped the earlier hook,
        // two that both passed the same call on.
        EXPECT_EQ(earlierBefore, before + 1) << c.what;
        EXPECT_EQ(earlierAfter, after + 1) << c.what;
    }
}

// The function is assigned after the page was built, so the button has to look it up when clicked
// and not keep a copy from construction.
TEST_F(RadiosPageTest, ProgramButtonCallsTheWindowsFunction)
{
    int calls = 0;
    page->programRadios = [&] { ++calls; };
    auto* b = control<QPushButton>("btn_program_radio_config");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), "Program Expansion Audio");
    b->click();
    EXPECT_EQ(calls, 1);
}

TEST_F(RadiosPageTest, FitsWithoutClippingOrOverlap)
{
    // Every panel shape at once, the widest texts shown.
    tool.image().setAllDefaults();
    Record r = rec(Section::AudioConfig);
    radioBoards(r);
    // Gives AM at 1720 kHz, FM at 107.9 MHz, NOAA at its station 6 and FM at 87.5 MHz, so all
    // three band layouts are on the page together.
    tune(r, 1, 0, 120);
    tune(r, 2, 1, 204);
    tune(r, 3, 2, 6);
    tune(r, 4, 1, 0);
    r[audio::kTone853Level] = 127;
    binder.refreshAll();

    page->resize(727, 470);
    // Shown and then activated by hand, so that the positions are final at once and need no turn
    // of the event loop.
    page->show();
    page->layout()->activate();
    EXPECT_LE(page->minimumSizeHint().width(), 727);
    EXPECT_LE(page->minimumSizeHint().height(), 470);
    const QList<QGroupBox*> panels = page->findChildren<QGroupBox*>();
    pagechecks::expectNoClippingOrOverlap(page.get(), std::vector<QGroupBox*>(panels.begin(), panels.end()));
    // The program button below the panels, inside the page.
    auto* b = control<QPushButton>("btn_program_radio_config");
    ASSERT_NE(b, nullptr);
    // geometry() is relative to the button's parent, so this comparison holds as long as the
    // button sits directly on the page.
    EXPECT_TRUE(page->rect().contains(b->geometry()));

    // The group sits beside the Audio page's own groups: about 700 x 200.
    EXPECT_LE(group->minimumSizeHint().width(), 700);
    EXPECT_LE(group->sizeHint().height(), 220);
    group->resize(700, 200);
    group->show();
    group->layout()->activate();
    // The group is itself a group box, so it is passed both as the widget to check and as its one
    // panel.
    pagechecks::expectNoClippingOrOverlap(group.get(), {group.get()});

    // For looking at them: TEMPESTA_PAGE_SHOTS names a folder.
    if (const QString shots = qEnvironmentVariable("TEMPESTA_PAGE_SHOTS"); !shots.isEmpty()) {
        // The folder must already exist: saving does not create it, and a failed save fails the
        // test.
        EXPECT_TRUE(page->grab().save(QDir(shots).filePath("page_radios.png")));
        EXPECT_TRUE(group->grab().save(QDir(shots).filePath("group_audio_levels.png")));
    }
}

}  // namespace
