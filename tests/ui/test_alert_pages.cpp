// The Audio, Utilities and Debug pages' alert controls against the simulated
// unit over loopback TCP: what each control sends, the toggles' looks and
// interlocks, and that nothing keeps playing once the window closes or
// another site is chosen.
#include "common/bytes.h"
#include "config/county_config.h"
#include "config/main_config.h"
#include "config/nic_config.h"
#include "config/record_fields.h"
#include "config/system_config.h"
#include "link/coms.h"
#include "link/device_link.h"
#include "sim_unit.h"
#include "ui/main_window.h"
#include "ui/pages/audio_page.h"
#include "ui/pages/audio_test_panel.h"
#include "ui/pages/cap_panel.h"
#include "ui/pages/debug_controls.h"
#include "ui/pages/encoder_panel.h"
#include "ui/pages/logs_page.h"
#include "ui/pages/utilities_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tempesta;
namespace cmd = link::cmd;
using Answer = link::OperatorHost::Answer;

namespace {

// Drives the real main window with button presses and checks both ends of the link: the widgets,
// and the request log and state of the simulated unit. Dialogs never reach a person: the scripted
// host supplies the answers and file names and keeps the messages in `host.shown`. The request log
// and the shown messages pile up during a test, so a test clears them just before the press it
// wants to measure. The unit must be listening before the window is set up, because its port
// number goes into the connection fields.
class AlertPagesTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the window goes first, while the unit, the host
    // it holds a pointer to and its workspace directory still exist. Keep `w` last.
    QTemporaryDir dir;
    link::ScriptedHost host;
    sim::SimUnit unit;
    std::unique_ptr<ui::TTempestaWnd> w;

    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so no test goes on to use a
        // null window.
        ASSERT_TRUE(unit.listenTcp());
        openWindow();
    }

    // Also called in the middle of a test, after `w` was reset. The new window then works on the
    // same workspace directory, host and unit as the one before.
    void openWindow()
    {
        w = std::make_unique<ui::TTempestaWnd>(app::Workspace::at(dir.path()), &host);
        w->show();
        w->editCommIp()->setText("127.0.0.1");
        w->spinCommTcpPort()->setValue(unit.tcpPort());
        w->editCommPassword()->setText("1234");
        setDevice("Ethernet TCP Port");
    }

    // Writes the device text both into the MainInfo record and into the link, so that the
    // configuration and the live connection name the same device.
    void setDevice(const char* text)
    {
        config::main_info::setDeviceText(w->tool().image().record(config::Section::MainInfo), text);
        w->deviceLink().ApplyDeviceText(QString::fromLatin1(text));
    }

    // The assertion leaves this helper and not the calling test, so after a failure the test runs
    // on with the counties stored so far. A negative result of `put` means the county was not
    // stored.
    void configureCounties(std::initializer_list<uint32_t> numbers)
    {
        auto table = w->tool().image().record(config::Section::CountyTable);
        for (uint32_t n : numbers)
            ASSERT_GE(config::county_table::put(table, n, config::county_table::kAllParts), 0) << n;
    }

    // The page accessors go through `w` on each call, so they follow a newly opened window. They
    // must not be called while `w` is null.
    ui::AudioPage& audio() { return *w->audioPage(); }
    ui::UtilitiesPage& utilities() { return *w->utilitiesPage(); }
    ui::EncoderPanel& encoder() { return *utilities().encoderPanel(); }

    std::vector<uint32_t> commandsSent() const
    {
        std::vector<uint32_t> out;
        for (const auto& r : unit.requestLog())
            out.push_back(r.command);
        return out;
    }
    // Looks through the whole log since it was last cleared. A check that something was not sent
    // therefore needs `clearRequestLog()` before the press, or an earlier request would count.
    bool sent(link::CommandId id) const
    {
        const auto c = commandsSent();
        return std::find(c.begin(), c.end(), id.value) != c.end();
    }
    // Keeps overwriting `found`, so the latest match wins; null means the command was not sent.
    // The result points at a log entry, so read it before the log is cleared.
    const sim::ReceivedRequest* lastOf(link::CommandId id) const
    {
        const sim::ReceivedRequest* found = nullptr;
        for (const auto& r : unit.requestLog())
            if (r.command == id.value)
                found = &r;
        return found;
    }

    // The county list's row of a location number.
    int countyRow(uint32_t number)
    {
        // Pads the number to five digits, so 1001 would be looked up as "(01001)" and 18097 as
        // "(18097)". Matching the end of the text leaves the county name in front of it free.
        const QString tag = QStringLiteral("(%1)").arg(number, 5, 10, QLatin1Char('0'));
        for (int i = 0; i < encoder().counties()->count(); ++i)
            if (encoder().counties()->item(i)->text().endsWith(tag))
                return i;
        // QListWidget::item(-1) is null, so a caller that uses the row unchecked needs the county
        // to have been configured first.
        return -1;
    }
};

TEST_F(AlertPagesTest, EncoderRefusesAHeaderWithoutCountiesAndSendsTheShownHeader)
{
    // Given in descending order, and 18097 is also checked before 18011 below, so the header can
    // show list order only if the panel does not follow the order of entry or of clicks.
    configureCounties({18097, 18057, 18011});
    w->findChild<QPushButton*>("btnEncoder")->click();
    ASSERT_FALSE(encoder().isHidden());
    EXPECT_EQ(encoder().eventList()->currentText(), "RWT - Required Weekly Test");
    EXPECT_EQ(encoder().eventList()->itemText(0), "RMT - Required Monthly Test") << "EAN and EAT are not offered";
    EXPECT_EQ(encoder().counties()->count(), 3);

    encoder().sendButton()->click();
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_TRUE(host.shown[0].text.contains("No County Selected")) << host.shown[0].text.toStdString();
    EXPECT_TRUE(unit.requestLog().empty()) << "a refused header never connects";

    // 18057 stays unchecked and must be absent from the header. A checked number appears there
    // with a leading zero: 18011 becomes 018011.
    encoder().counties()->item(countyRow(18097))->setCheckState(Qt::Checked);
    encoder().counties()->item(countyRow(18011))->setCheckState(Qt::Checked);
    const QString shown = encoder().headerView()->text();
    EXPECT_EQ(shown, "RWT-018011-018097+0015-") << "list order, which is alphabetical";
    // Drops the earlier refusal, so the empty list after the next press speaks for that press
    // alone.
    host.shown.clear();
    encoder().sendButton()->click();
    EXPECT_TRUE(host.shown.empty()) << host.shown.front().text.toStdString();
    EXPECT_EQ(QString::fromStdString(unit.alertState().lastEncoded), shown);
    EXPECT_EQ(unit.alertState().encodes, 1);
    EXPECT_TRUE(w->pgcMain()->isEnabled());

    // Another site's counties replace the list of an open panel.
    ASSERT_TRUE(w->tool().SwitchSite("No Counties"));
    EXPECT_EQ(encoder().counties()->count(), 0);
    EXPECT_EQ(encoder().headerView()->text(), "RWT+0015-");
}

TEST_F(AlertPagesTest, EncoderShowsTheOriginatorTheUnitSendsAndOffersNoOther)
{
    w->findChild<QPushButton*>("btnEncoder")->click();
    QLineEdit* originator = encoder().originatorView();
    ASSERT_EQ(encoder().findChild<QLineEdit*>("edEncOriginator"), originator);
    EXPECT_TRUE(originator->isReadOnly());
    EXPECT_EQ(encoder().findChild<QComboBox*>("cbxEncOriginator"), nullptr) << "no choice that changes nothing";
    // `sc` gives access to the image's own record: what is written through it in the loop below is
    // what the panel shows when it next opens.
    const auto sc = w->tool().image().record(config::Section::SystemConfig);
    // The record holds just the three-letter code, while the field shows the code and a
    // description, hence the comparison of the first three characters.
    EXPECT_EQ(originator->text().left(3).toStdString(), config::system_info::originator(sc));

    // The site's setting, not a default of the panel's, whenever it opens.
    const struct {
        const char* code;
        const char* shown;
    } cases[] = {{"WXR", "WXR - National Weather Service"}, {"CIV", "CIV - Civil Authorities"}};
    for (const auto& c : cases) {
        config::record_fields::setShortString(sc, config::system_info::kOriginator, config::system_info::kOriginatorMax,
                                              c.code);
        // The panel is still open from the previous round, so it is closed and opened again to
        // make it take up the changed record.
        encoder().closeButton()->click();
        w->findChild<QPushButton*>("btnEncoder")->click();
        EXPECT_EQ(originator->text(), QString::fromLatin1(c.shown));
    }
    EXPECT_TRUE(unit.requestLog().empty());
}

TEST_F(AlertPagesTest, TheThirtySecondCountyIsRefusedAndUnchecked)
{
    // 32 configured counties: the odd numbers 18001 ... 18063.
    auto table = w->tool().image().record(config::Section::CountyTable);
    for (uint32_t n = 18001; n <= 18063; n += 2)
        ASSERT_GE(config::county_table::put(table, n, config::county_table::kAllParts), 0);
    w->findChild<QPushButton*>("btnEncoder")->click();
    QListWidget* list = encoder().counties();
    ASSERT_EQ(list->count(), 32);
    // Rows 0 to 30 are the 31 allowed counties and raise no message; row 31 is the one too many.
    for (int i = 0; i < 31; ++i)
        list->item(i)->setCheckState(Qt::Checked);
    EXPECT_TRUE(host.shown.empty());
    list->item(31)->setCheckState(Qt::Checked);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Maximum Counties");
    EXPECT_EQ(host.shown[0].text, "A Maximum of 31 Counties are Allowed.");
    EXPECT_EQ(list->item(31)->checkState(), Qt::Unchecked) << "the county just checked is the one refused";
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    // Each location starts with "-0", as in "-018001", so this counts locations. The duration
    // "+0015-" adds nothing, since its zero follows a plus sign.
    EXPECT_EQ(encoder().headerView()->text().count("-0"), 31);
}

TEST_F(AlertPagesTest, ToneToggleStopsTheToneItStartedAndLocksPlaybackAndRecord)
{
    w->pgcMain()->setCurrentWidget(&audio());
    audio().toneList()->setCurrentText("Attention Tone");
    audio().toneButton()->click();
    ASSERT_TRUE(sent(cmd::kAudioAttentionPlay));
    EXPECT_EQ(unit.alertControls().tone, "attention");
    EXPECT_EQ(audio().toneButton()->text(), "STOP");
    EXPECT_TRUE(audio().toneButton()->isChecked());
    EXPECT_TRUE(audio().toneButton()->font().bold());
    EXPECT_FALSE(audio().playbackButton()->isEnabled());
    EXPECT_FALSE(audio().recordButton()->isEnabled());

    // Another tone chosen meanwhile: the stop still belongs to the attention tone.
    audio().toneList()->setCurrentText("ATT 853Hz");
    // Without this, the start command of the first press would stay in the log beside the commands
    // of the second.
    unit.clearRequestLog();
    audio().toneButton()->click();
    // The attention tone is ended by its own command, not by the stop command of the other tones,
    // so the page has to remember which tone it started rather than read the list again.
    EXPECT_TRUE(sent(cmd::kAudioSilent));
    EXPECT_FALSE(sent(cmd::kStopTone));
    EXPECT_FALSE(sent(cmd::kPlayTone853)) << "the second press only stops";
    EXPECT_EQ(unit.alertControls().tone, "");
    EXPECT_EQ(audio().toneButton()->text(), "Play Tone");
    EXPECT_FALSE(audio().toneButton()->font().bold());
    EXPECT_TRUE(audio().playbackButton()->isEnabled());
    EXPECT_TRUE(audio().recordButton()->isEnabled());

    // Playback and record lock each other.
    audio().playbackButton()->click();
    EXPECT_EQ(unit.alertControls().playbackSection, 1);
    EXPECT_EQ(audio().playbackButton()->text(), "STOP");
    EXPECT_FALSE(audio().recordButton()->isEnabled());
    // The lock works one way here: a running tone disables playback and record, but a running
    // playback leaves the tone button usable.
    EXPECT_TRUE(audio().toneButton()->isEnabled());
    audio().playbackButton()->click();
    EXPECT_EQ(unit.alertControls().playbackSection, 0);
    // "Ch 3" arrives as source 3, but "User 2" arrives as section 3, so the digit in a section's
    // name is not its number. Zero means that nothing is being recorded.
    audio().recordSource()->setCurrentText("Ch 3");
    audio().sectionList()->setCurrentText("User 2");
    audio().recordButton()->click();
    EXPECT_EQ(unit.alertControls().recordingSection, 3);
    EXPECT_EQ(unit.alertControls().recordingSource, 3);
    EXPECT_FALSE(audio().playbackButton()->isEnabled());
    audio().recordButton()->click();
    EXPECT_EQ(unit.alertControls().recordingSection, 0);
    EXPECT_TRUE(audio().playbackButton()->isEnabled());
}

// Closing the window and choosing another site both stop a running
// playback before the link goes.
TEST_F(AlertPagesTest, PlaybackStopsWhenTheWindowClosesOrTheSiteChanges)
{
    // Each case is a way to leave a running playback. The assertion inside the second lambda ends
    // just that lambda, and the checks after `leave` still run.
    const std::pair<const char*, std::function<void(ui::TTempestaWnd&)>> cases[] = {
        {"close", [](ui::TTempestaWnd& win) { win.close(); }},
        {"site switch", [](ui::TTempestaWnd& win) { ASSERT_TRUE(win.tool().SwitchSite("Other Site")); }},
    };
    for (const auto& [name, leave] : cases) {
        SCOPED_TRACE(name);
        // The first round uses the window from SetUp; the second finds `w` reset by the end of the
        // first and opens a new one.
        if (!w)
            openWindow();
        audio().playbackButton()->click();
        ASSERT_EQ(unit.alertControls().playbackSection, 1);
        unit.clearRequestLog();
        leave(*w);
        EXPECT_TRUE(sent(cmd::kAudioPlaybackStop));
        // The unit's own state is checked as well as the log: the stop has to arrive while the
        // link is still up, and the link must be down by the time `leave` returns.
        EXPECT_EQ(unit.alertControls().playbackSection, 0);
        EXPECT_FALSE(w->audioControls().anyRunning());
        EXPECT_EQ(audio().playbackButton()->text(), "Playback");
        EXPECT_FALSE(w->deviceLink().connected());
        // The window object outlives its closing because `w` owns it, which is why the checks
        // above can still read its widgets.
        w.reset();
    }
}

TEST_F(AlertPagesTest, ClosingTheAudioTestPanelStopsTheTest)
{
    utilities().findChild<QPushButton*>("btnUtilA")->click();
    ui::AudioTestPanel& panel = *utilities().audioTestPanel();
    ASSERT_FALSE(panel.isHidden());
    EXPECT_EQ(panel.items()->checkedId(), 0) << "the first item is selected on open";
    // Button ids count from 0 and the items sent to the unit from 1, so id 2 goes out as 3.
    panel.items()->button(2)->setChecked(true);
    panel.outputs()->item(0)->setCheckState(Qt::Checked);
    // The checked outputs travel as a bit mask, low byte first: rows 0 and 11 give 0x001 + 0x800 =
    // 0x801, sent as 0x01, 0x08.
    panel.outputs()->item(11)->setCheckState(Qt::Checked);
    panel.testButton()->click();
    const sim::ReceivedRequest* start = lastOf(cmd::kAudioTest);
    ASSERT_NE(start, nullptr);
    ASSERT_GE(start->payload.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(start->payload.begin(), start->payload.begin() + 4),
              (std::vector<uint8_t>{3, 0x01, 0x08, 0}));
    EXPECT_EQ(panel.testButton()->text(), "Stop Test");

    unit.clearRequestLog();
    panel.closeButton()->click();
    // Stopping has no command of its own: the same command is sent with four zero bytes, item 0
    // standing for no test.
    const sim::ReceivedRequest* stop = lastOf(cmd::kAudioTest);
    ASSERT_NE(stop, nullptr);
    ASSERT_GE(stop->payload.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(stop->payload.begin(), stop->payload.begin() + 4), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(unit.alertControls().audioTestItem, 0);
    EXPECT_TRUE(panel.isHidden());
    EXPECT_FALSE(w->audioControls().anyRunning());

    // Closing an idle panel sends nothing.
    utilities().openPanel(&panel);
    unit.clearRequestLog();
    panel.closeButton()->click();
    EXPECT_TRUE(unit.requestLog().empty());
}

TEST_F(AlertPagesTest, DebugModeShowsAndHidesItsControlsTogether)
{
    auto* eom = encoder().eomButton();
    auto* cap = utilities().findChild<QPushButton*>("btn_open_cap_debug");
    ASSERT_NE(cap, nullptr);
    const int debugTab = w->pgcMain()->indexOf(w->findChild<QWidget*>("tab_debug"));
    // Uses `isHidden()` instead of `isVisible()`, because a widget on a tab that is not current is
    // not visible even when it has not been hidden itself.
    auto shown = [&] {
        return std::vector<bool>{w->pgcMain()->isTabVisible(debugTab), !eom->isHidden(),
                                 !w->logsPage()->showComRxLog()->isHidden(), !utilities().gpiGroup()->isHidden(),
                                 !cap->isHidden()};
    };
    // The starting state depends on the build setting, so the test takes it from the macro and
    // holds in both kinds of build.
    const bool startOn = TEMPESTA_DEBUG_MODE != 0;
    EXPECT_EQ(shown(), std::vector<bool>(5, startOn));
    // Starting on gives off, on, on, off; starting off gives on, off, on, off. Setting a box to
    // the state it already has emits no signal, and the controls must then stay as they are.
    for (bool on : {!startOn, startOn, true, false}) {
        w->cbDebug()->setChecked(on);
        EXPECT_EQ(shown(), std::vector<bool>(5, on)) << on;
    }
    // The CAP panel goes with its button.
    w->cbDebug()->setChecked(true);
    cap->click();
    EXPECT_FALSE(utilities().capPanel()->isHidden());
    w->cbDebug()->setChecked(false);
    EXPECT_TRUE(utilities().capPanel()->isHidden());
}

// Buttons that change the unit for good ask first; No sends nothing.
TEST_F(AlertPagesTest, IrreversibleButtonsAskFirst)
{
    struct Case {
        const char* name;
        std::function<void()> press;
        std::function<int()> count;
    };
    // The cases capture `debug` by reference and fetch the other widgets when pressed. `count`
    // reads a counter of the unit that starts at 0, so one confirmed press must bring it to
    // exactly 1.
    ui::DebugControls& debug = *w->debugControls();
    const Case cases[] = {
        {"trigger", [&] { utilities().findChild<QPushButton*>("btn_trigger_alert")->click(); },
         [&] { return unit.alertState().triggers; }},
        {"init cfg file",
         [&] {
             debug.testList()->setCurrentText("INIT CFG FILE");
             debug.testButton()->click();
         },
         [&] { return unit.alertControls().configInits; }},
        // Last: the unit then waits in its boot loader.
        {"boot loader", [&] { debug.bootLoaderButton()->click(); },
         [&] { return unit.alertControls().bootLoaderEntries; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit.clearRequestLog();
        host.shown.clear();
        // One answer for one question: the size check on `host.shown` below also catches a second
        // dialog.
        host.answers = {Answer::No};
        c.press();
        EXPECT_EQ(host.shown.size(), 1u);
        EXPECT_TRUE(unit.requestLog().empty());
        EXPECT_EQ(c.count(), 0);
        host.answers = {Answer::Yes};
        c.press();
        EXPECT_EQ(c.count(), 1);
    }
}

TEST_F(AlertPagesTest, AudioSendsRefuseASerialLinkBeforeTheFileDialog)
{
    setDevice("Direct to COM9");
    const struct {
        const char* button;
        const char* refusal;
    } cases[] = {{"btn_upload_audio", "Audio can only be uploaded from the Ethernet Port"},
                 {"BitBtn1", "CAP Alerts can only be uploaded from the Ethernet Port"}};
    for (const auto& c : cases) {
        host.shown.clear();
        // A file dialog would use up this name, so finding it still in the list afterwards shows
        // that the refusal came first.
        host.fileNames = {dir.path() + "/never-asked.wav"};
        auto* b = w->findChild<QPushButton*>(c.button);
        ASSERT_NE(b, nullptr) << c.button;
        b->click();
        ASSERT_EQ(host.shown.size(), 1u) << c.button;
        EXPECT_TRUE(host.shown[0].text.startsWith(c.refusal)) << c.button;
        EXPECT_EQ(host.fileNames.size(), 1u) << c.button << ": no file was asked for";
        EXPECT_TRUE(unit.requestLog().empty()) << c.button;
    }
}

TEST_F(AlertPagesTest, GpiQueryFillsTheLabels)
{
    unit.options().gpiVersion = "3.07";
    // 0x9 is binary 1001: the first and last inputs are on and the two between them off.
    unit.options().gpiInputs = 0x9;
    w->findChild<QPushButton*>("btn_query_gpi")->click();
    EXPECT_EQ(utilities().gpiVersionLabel()->text(), "Firmware Version 3.07");
    EXPECT_EQ(utilities().gpiStatesLabel()->text(), "GPI States: 1, 0, 0, 1");
}

// A mono 16-bit PCM WAV of `seconds` seconds at 8000 samples per second.
QByteArray PcmWav(int seconds)
{
    // Writes the low `n` bytes of `v`, lowest first, as WAV files need: le(8000, 4) gives 40 1F 00
    // 00.
    auto le = [](uint32_t v, int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    };
    QByteArray data;
    for (int i = 0; i < seconds * 8000; ++i) {
        // A sawtooth that climbs from -16000 to 39 * 800 - 16000 = 15200 and so stays within 16
        // bits. It repeats every 40 samples, which is 200 Hz at this rate.
        const int16_t sample = int16_t((i % 40) * 800 - 16000);
        data.append(le(uint16_t(sample), 2));
    }
    // PCM format, one channel, the sample rate, 8000 * 2 = 16000 bytes per second, 2 bytes per
    // frame and 16 bits per sample: together the 16 bytes announced as the chunk's length.
    const QByteArray fmt = le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2);
    const QByteArray chunks = "fmt " + le(16, 4) + fmt + "data" + le(uint32_t(data.size()), 4) + data;
    // The RIFF length covers "WAVE" and the chunks but not its own eight bytes. For 3 seconds that
    // is 4 + 48032 = 48036.
    return "RIFF" + le(uint32_t(4 + chunks.size()), 4) + "WAVE" + chunks;
}

TEST_F(AlertPagesTest, CapPanelConvertsTheChosenAudioAndSendsTheAlert)
{
    if (QStandardPaths::findExecutable(w->tool().workspace().audioConverter()).isEmpty())
        GTEST_SKIP() << "the audio converter is not installed";
    // The audio goes to a port of its own, read from the network board record, so the record is
    // pointed at the simulated unit's audio port.
    bytes::setLe32(w->tool().image().record(config::Section::NetworkBoardConfig), config::network_board::kAudioTcpPort,
                   unit.audioPort());
    const QString wav = dir.path() + "/tone.wav";
    const QString notWav = dir.path() + "/notes.wav";
    {
        // Both files are closed at the end of this block, so their contents are flushed before the
        // panel opens them.
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PcmWav(3));
        QFile g(notWav);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("plain text, not audio");
    }
    w->cbDebug()->setChecked(true);
    // Any choice other than "EAS" will do; it makes the switch to "EAS" after the audio is chosen
    // visible.
    audio().sectionList()->setCurrentText("User 2");
    utilities().findChild<QPushButton*>("btn_open_cap_debug")->click();
    ui::CapPanel& cap = *utilities().capPanel();
    ASSERT_FALSE(cap.isHidden());
    EXPECT_TRUE(cap.englishAudio()->text().isEmpty());

    host.fileNames = {wav};
    QTest::mouseDClick(cap.englishAudio(), Qt::LeftButton);
    EXPECT_EQ(audio().sectionList()->currentText(), "EAS");
    EXPECT_EQ(cap.englishAudio()->text(), "tone.wav");
    const QString raw = w->tool().workspace().root + "cap_eng_audio.raw";
    // 3 * 8000 * 2 = 48000 bytes, with 64 bytes, or 32 samples, of slack for the converter.
    EXPECT_NEAR(QFileInfo(raw).size(), 48000, 64) << "3 s of 16-bit audio at 8000 per second";

    host.fileNames = {notWav};
    QTest::mouseDClick(cap.spanishAudio(), Qt::LeftButton);
    EXPECT_TRUE(cap.spanishAudio()->text().isEmpty());
    EXPECT_FALSE(host.shown.empty()) << "the failure was shown";

    // A double-click restores the sample text.
    cap.englishText()->setPlainText("edited");
    // A text edit receives its mouse events on the viewport, so the double-click has to be sent
    // there and not to the edit itself.
    QTest::mouseDClick(cap.englishText()->viewport(), Qt::LeftButton);
    EXPECT_EQ(cap.englishText()->toPlainText(), QString::fromLatin1(ui::CapPanel::kEnglishText));

    cap.callSign()->setText("WXYZ-FM");
    // The conversion failure above left a message; clearing it lets the assertion below print what
    // this send reported.
    host.shown.clear();
    cap.sendButton()->click();
    ASSERT_TRUE(unit.alertControls().cap.has_value())
        << (host.shown.empty() ? "" : host.shown.back().text.toStdString());
    const sim::CapMessage& m = *unit.alertControls().cap;
    EXPECT_EQ(QString::fromStdString(m.header), cap.header()->text());
    EXPECT_EQ(m.callLetters, "WXYZ-FM");
    EXPECT_EQ(QString::fromStdString(m.english), cap.englishText()->toPlainText());
    EXPECT_EQ(qint64(m.englishAudioBytes), QFileInfo(raw).size());
    // The Spanish file could not be converted, so the alert still goes out, with no Spanish audio.
    EXPECT_EQ(m.spanishAudioBytes, 0u);
    EXPECT_EQ(unit.alertControls().capStarts, 1);
    EXPECT_TRUE(w->pgcMain()->isEnabled());
}

}  // namespace
